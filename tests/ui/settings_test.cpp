/*
 * Tests how the program reads its settings file at start and writes it back at close. The cases
 * cover defaults with no file, a restart that restores every field, memo lines stored as keys, and
 * values that are out of range, unknown or malformed. They also check one field set through both
 * the settings file and a .pem file, and a write that fails. writeIni places raw text and then
 * starts the program. closeAndRestart closes the window, which writes the file, then starts again
 * so the new window reads it. fields and setFields share one fixed order of the twelve measurement
 * fields.
 */
#include "testmain.h"

#include "data/inifile.h"
#include "print/reportdialog.h"
#include "support/windowtest.h"
#include "ui/calibrationdialog.h"
#include "ui/hardwaresetupdialog.h"
#include "ui/graphcolorsdialog.h"
#include "ui/mainwindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

// The settings file as the program reads it at start and writes it at close.
class SettingsTest : public WindowTest {
    Q_OBJECT

    QString iniPath() const { return fx->path("stepvane.ini"); }

    // Writes the text before fx->start() so that the start reads it. Callers use CRLF line ends.
    void writeIni(const QByteArray& text)
    {
        QFile f(iniPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        fx->start();
    }
    QByteArray iniText()
    {
        QFile f(iniPath());
        // An absent or unreadable file gives an empty array rather than a failure.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The twelve measurement fields, named one by one (not through the
    // program's own table, which is what is checked).
    static QStringList fields(MainWindow& m)
    {
        // The order is potential min, max and unit, then time, period, damping and current.
        // setFields uses the same indexes 0 to 11.
        return {controls(m).potentialMinEdit->text(), controls(m).potentialMaxEdit->text(), controls(m).potentialUnitBox->currentText(),
                controls(m).timeMinEdit->text(), controls(m).timeMaxEdit->text(), controls(m).timeUnitBox->currentText(),
                controls(m).periodEdit->text(), controls(m).periodUnitBox->currentText(),
                controls(m).dampingEdit->text(), controls(m).dampingUnitBox->currentText(),
                controls(m).currentEdit->text(), controls(m).currentUnitBox->currentText()};
    }
    static void setFields(MainWindow& m, const QStringList& v)
    {
        // v must hold at least twelve entries, in the order fields() returns them.
        controls(m).potentialMinEdit->setText(v[0]);
        controls(m).potentialMaxEdit->setText(v[1]);
        // For a non-editable combo box, setCurrentText selects the matching item. A text that
        // matches no item leaves the selection unchanged.
        controls(m).potentialUnitBox->setCurrentText(v[2]);
        controls(m).timeMinEdit->setText(v[3]);
        controls(m).timeMaxEdit->setText(v[4]);
        controls(m).timeUnitBox->setCurrentText(v[5]);
        controls(m).periodEdit->setText(v[6]);
        controls(m).periodUnitBox->setCurrentText(v[7]);
        controls(m).dampingEdit->setText(v[8]);
        controls(m).dampingUnitBox->setCurrentText(v[9]);
        controls(m).currentEdit->setText(v[10]);
        controls(m).currentUnitBox->setCurrentText(v[11]);
    }
    void closeAndRestart()
    {
        // Closing the window writes the settings file.
        w().close();
        fx->start();
    }

private slots:

    void defaultsWithoutFile()
    {
        MainWindow& m = w();
        const QStringList texts{controls(m).potentialMinEdit->text(), controls(m).potentialMaxEdit->text(), controls(m).potentialUnitBox->currentText(),
                                controls(m).timeMinEdit->text(), controls(m).timeMaxEdit->text(), controls(m).timeUnitBox->currentText(),
                                controls(m).periodEdit->text(), controls(m).periodUnitBox->currentText(), controls(m).dampingEdit->text(),
                                controls(m).dampingUnitBox->currentText(), controls(m).currentEdit->text(), controls(m).currentUnitBox->currentText(),
                                controls(m).modeBox->currentText()};
        QCOMPARE(texts, (QStringList{"0", "200", "mV", "0", "100", "s", "100", "ms", "0", "%", "0",
                                     "nA", "2 electrodes"}));
        QVERIFY(!controls(m).stopAtAxisEndAction->isChecked());
        QVERIFY(controls(m).slopeAnalysisAction->isChecked() && !controls(m).conductanceGraphAction->isChecked());
        QVERIFY(controls(m).descriptionMemo->toPlainText().isEmpty() && controls(m).programMemo->toPlainText().isEmpty());
        // The default period "100" "ms" is kept in the document as 0.1 s.
        QCOMPARE(m.document().period(), 0.1);
        QVERIFY(m.document().saved());
        QCOMPARE(m.graphColors().colorCLine, 16711680);
        QCOMPARE(fx->program->hardwareSetup().timerSelection(), 0);

        // The first close creates the file with the four sections; "Info"
        // and "Program" only once they have lines.
        m.close();
        // The file read here is the one the close above just created.
        const IniFile ini(iniPath());
        for (const char* section : {"Graph setup", "Setup", "Hardware setup", "Page setup"})
            QVERIFY2(ini.sectionExists(section), section);
        QVERIFY(!ini.sectionExists("Info") && !ini.sectionExists("Program"));
        // The key is present but empty. The "x" fallback would come back only if the key were
        // missing.
        QCOMPARE(ini.readString("Setup", "Initial dir", "x"), QString());
        QCOMPARE(ini.readString("Page setup", "Font name", ""), QStringLiteral("Arial"));
        QCOMPARE(ini.readInteger("Page setup", "Font size", 0), 12);
        // Calibration is not written while it is untouched.
        QVERIFY(!ini.sectionExists("Current calibration"));
    }

    void restartRestoresEverything()
    {
        MainWindow& m = w();
        controls(m).potentialMinEdit->setText("-1");
        controls(m).potentialMaxEdit->setText("1.5");
        // Each index differs from its default: potential 1 reads back as V, time 2 as min, period
        // 1 as s, damping 2 as s, current 3 as mA and mode 2 as 4 electrodes.
        controls(m).potentialUnitBox->setCurrentIndex(1);
        controls(m).timeMinEdit->setText("2");
        controls(m).timeMaxEdit->setText("30");
        controls(m).timeUnitBox->setCurrentIndex(2);
        controls(m).periodEdit->setText("2");
        controls(m).periodUnitBox->setCurrentIndex(1);
        controls(m).dampingEdit->setText("5");
        controls(m).dampingUnitBox->setCurrentIndex(2);
        // An empty current is stored as empty, not as 0. It also leaves the program memo enabled,
        // as checked after the restart.
        controls(m).currentEdit->setText("");
        controls(m).currentUnitBox->setCurrentIndex(3);
        controls(m).modeBox->setCurrentIndex(2);
        controls(m).stopAtAxisEndAction->setChecked(true);
        m.chooseConductanceGraph();
        controls(m).descriptionMemo->setPlainText("Pt electrode\n0.1 M KCl");
        controls(m).programMemo->setPlainText("Level 100,10\nOpen 5");
        // QColor takes red, green and blue. Written as 0x33, 0x22, 0x11, it is kept as the integer
        // 0x112233, with blue in the high byte.
        fx->prompts.colors = {QColor(0x33, 0x22, 0x11)}; // background 0x112233
        // This queued handler runs when the graph setup dialog opens. It clicks the background
        // button, which takes the queued colour, then accepts the dialog so the colour is applied.
        fx->prompts.dialogs.push_back([](QDialog& dialog) {
            controls(static_cast<GraphColorsDialog&>(dialog)).backgroundButton->click();
            return int(QDialog::Accepted);
        });
        controls(m).graphSetupAction->trigger();
        // The galvanostat is selected in the hardware setup dialog's own box, so the restart
        // checks that dialog's part of the file.
        controls(fx->program->hardwareSetup()).galvanostatBox->setCurrentIndex(1);
        closeAndRestart();
        MainWindow& r = w();
        const QStringList texts{controls(r).potentialMinEdit->text(), controls(r).potentialMaxEdit->text(), controls(r).potentialUnitBox->currentText(),
                                controls(r).timeMinEdit->text(), controls(r).timeMaxEdit->text(), controls(r).timeUnitBox->currentText(),
                                controls(r).periodEdit->text(), controls(r).periodUnitBox->currentText(), controls(r).dampingEdit->text(),
                                controls(r).dampingUnitBox->currentText(), controls(r).currentEdit->text(), controls(r).currentUnitBox->currentText(),
                                controls(r).modeBox->currentText()};
        QCOMPARE(texts, (QStringList{"-1", "1.5", "V", "2", "30", "min", "2", "s", "5", "s", "", "mA",
                                     "4 electrodes"}));
        QVERIFY(controls(r).stopAtAxisEndAction->isChecked());
        // Mode 2 is the conductance graph chosen above, which is why slope analysis is no longer
        // checked.
        QCOMPARE(r.analysisMode(), 2);
        QVERIFY(controls(r).conductanceGraphAction->isChecked() && !controls(r).slopeAnalysisAction->isChecked());
        QCOMPARE(controls(r).descriptionMemo->toPlainText(), QStringLiteral("Pt electrode\n0.1 M KCl"));
        QCOMPARE(controls(r).programMemo->toPlainText(), QStringLiteral("Level 100,10\nOpen 5"));
        QVERIFY(controls(r).programMemo->isEnabled()); // the current field is empty
        // "2" "s" gives a period of 2.0 s.
        QCOMPARE(r.document().period(), 2.0);
        QCOMPARE(r.graphColors().colorGBkg, 0x112233);
        QCOMPARE(fx->program->hardwareSetup().galvanostatSelection(), 1);
    }

    // Lines stored as keys: a repeated line is kept once, a "=" cuts the
    // line; every other line comes back, empty ones included.
    void descriptionLinesAsKeys_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("restored");
        // "a" appears twice and is kept once; "x=y" is cut at "=", leaving only the key x.
        QTest::newRow("repeated line, =") << "a\nb\na\nx=y" << "a\nb\nx";
        QTest::newRow("trailing empty line") << "%a\n" << "%a\n";
        QTest::newRow("empty line between") << "a\n\nb" << "a\n\nb";
    }
    void descriptionLinesAsKeys()
    {
        QFETCH(QString, text);
        ui().descriptionMemo->setPlainText(text);
        ui().currentEdit->clear(); // the program memo is editable
        ui().programMemo->setPlainText(text);
        closeAndRestart();
        // QTEST compares against this row's "restored" column.
        QTEST(ui().descriptionMemo->toPlainText(), "restored");
        QTEST(ui().programMemo->toPlainText(), "restored");
    }

    // Every measurement field with a value of its own, none the default,
    // through the settings file and through a .pem file: a field tied to
    // another field's key, header place or control shows up here.
    void everyFieldRoundTrips()
    {
        // Every value differs from its default, so a field that is lost or swapped cannot pass by
        // falling back to the default.
        const QStringList values{"-1.5", "2.5", "V", "3", "40", "min", "5", "s", "6", "ms", "7", "uA"};
        setFields(w(), values);
        QCOMPARE(fields(w()), values);
        const QString file = fx->path("fields.pem");
        fx->prompts.fileNames = {file};
        ui().saveAction->trigger();
        QFile pem(file);
        QVERIFY(pem.open(QIODevice::ReadOnly));
        // Splitting on '\n' leaves the '\r' of each CRLF line, so every expected line ends in
        // '\r'.
        const QList<QByteArray> header = pem.readAll().split('\n').mid(0, 7);
        // The header order differs from the field order: time comes before potential, and each
        // line joins a range or value with its unit.
        QCOMPARE(header, (QList<QByteArray>{"%[Setup]\r", "%Time: 3 .. 40 min\r",
                                            "%Potential: -1.5 .. 2.5 V\r", "%Period: 5 s\r",
                                            "%Damping: 6 ms\r", "%Current: 7 uA\r", "%[Info]\r"}));

        closeAndRestart();
        const IniFile ini(iniPath());
        QStringList stored;
        // The keys are in the same order as fields(), so the list compares directly with values.
        for (const char* key : {"Potential min", "Potential max", "Potential units", "Time min",
                                "Time max", "Time units", "Period", "Period units", "Damping",
                                "Damping units", "Current", "Current units"})
            stored << ini.readString("Setup", key, "<missing>");
        QCOMPARE(stored, values);
        QCOMPARE(fields(w()), values);

        // A separate fixture in another folder, with no settings file, starts every field at its
        // default.
        ProgramFixture fresh; // another folder: every field at its default
        QVERIFY(fields(fresh.main()) != values);
        fresh.prompts.fileNames = {file};
        controls(fresh.main()).openAction->trigger();
        QCOMPARE(fields(fresh.main()), values);
        QCOMPARE(fresh.main().document().period(), 5.0);
        // Current "7" in "uA" gives 7e-6 A.
        QCOMPARE(fresh.main().currentValue(), 7e-6);
        QVERIFY(fresh.prompts.unexpected.isEmpty());
    }

    void storedValues_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("written");
        // Orientation 2 is read as landscape and written back as 1.
        QTest::newRow("landscape 2 written as 1") << QByteArray("[Page setup]\r\nOrientation=2\r\n") << "Page setup" << "Orientation" << "1";
        // A working mode past the list is read as no selection (index -1) and written as -1.
        QTest::newRow("working mode out of range") << QByteArray("[Setup]\r\nWorking mode=7\r\n") << "Setup" << "Working mode" << "-1";
        // An analysis value out of range is written back unchanged, although no analysis item is
        // checked at start.
        QTest::newRow("analysis out of range kept") << QByteArray("[Setup]\r\nAnalysis=5\r\n") << "Setup" << "Analysis" << "5";
        QTest::newRow("timer out of range") << QByteArray("[Hardware setup]\r\nTimer=$3\r\n") << "Hardware setup" << "Timer" << "-1";
        // Written under "[setup]" and read back under "Setup". The unknown key is carried through
        // the close.
        QTest::newRow("unknown key survives") << QByteArray("[setup]\r\nMy key=kept\r\n") << "Setup" << "My key" << "kept";
        QTest::newRow("unknown section survives") << QByteArray("[Mine]\r\na=1\r\n") << "Mine" << "a" << "1";
        QTest::newRow("calibration untouched") << QByteArray("[Current calibration]\r\nZero 3=1.5\r\n") << "Current calibration" << "Zero 3" << "1.5";
        // A unit text that matches no item in the box is written back as "ms".
        QTest::newRow("unit matching no row") << QByteArray("[Setup]\r\nTime units=sec\r\n") << "Setup" << "Time units" << "ms";
        // 258 modulo 256 gives 2.
        QTest::newRow("character set modulo 256") << QByteArray("[Page setup]\r\nCharacter set=258\r\n") << "Page setup" << "Character set" << "2";
    }
    void storedValues()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, section);
        QFETCH(QString, key);
        writeIni(ini);
        // The close writes the file. The stored value is then compared with the row's "written"
        // column.
        w().close();
        QTEST(IniFile(iniPath()).readString(section, key, "<missing>"), "written");
    }

    void startUpSelections()
    {
        // Several odd values at once, checked on the controls right after start rather than in the
        // file.
        writeIni("[Setup]\r\nWorking mode=7\r\nAnalysis=5\r\nCurrent units=XY\r\n"
                 "[Page setup]\r\nOrientation=2\r\nFont style=Bold, Italic\r\nPrint grid=x\r\n"
                 "[Hardware setup]\r\nTimer=1\r\nGalvanostat=2\r\n"
                 "[Current calibration]\r\nFactor 6=1.02\r\n[Potential calibration]\r\nZero 1=-3\r\n");
        MainWindow& m = w();
        // Working mode 7 leaves the mode box with no selection.
        QCOMPARE(controls(m).modeBox->currentIndex(), -1);
        QVERIFY(!controls(m).slopeAnalysisAction->isChecked() && !controls(m).conductanceAnalysisAction->isChecked() &&
                !controls(m).conductanceGraphAction->isChecked());
        QCOMPARE(controls(m).currentUnitBox->currentIndex(), -1);
        // "XY" matches no current unit, so the box has index -1 and the current is 0.
        QCOMPARE(m.currentValue(), 0.0); // no unit, no current
        QVERIFY(fx->printer.isLandscape());
        // "x" is not an integer, so printing the grid keeps its default of checked.
        QVERIFY(controls(fx->program->printReport()).gridBox->isChecked()); // not an integer: the default
        QVERIFY(m.printFont().bold() && m.printFont().italic());
        QCOMPARE(fx->program->hardwareSetup().timerSelection(), 1);
        // Timer 1 is kept, while Galvanostat 2 is out of range and read as -1.
        QCOMPARE(fx->program->hardwareSetup().galvanostatSelection(), -1);
        // The number in a key indexes the text arrays: "Factor 6" fills CurrentFactorTexts[6] and
        // "Zero 1" fills PotentialZeroTexts[1].
        QCOMPARE(fx->program->calibration().CurrentFactorTexts[6], QStringLiteral("1.02"));
        QCOMPARE(fx->program->calibration().PotentialZeroTexts[1], QStringLiteral("-3"));
        // Entries not in the file read "0".
        QCOMPARE(fx->program->calibration().CurrentZeroTexts[7], QStringLiteral("0"));
    }

    // A file that cannot be written is reported; the program still ends.
    void failedWriteAtClose()
    {
        // A directory at the file's path makes the write at close fail.
        QVERIFY(QDir(fx->folder.path()).mkdir("stepvane.ini")); // a folder where the file should be
        fx->start();
        w().close();
        QCOMPARE(fx->prompts.count("error"), 1);
        QVERIFY(fx->prompts.texts("error").constFirst().startsWith("Unable to write to "));
        // Even after the failed write, the close goes on to the end: portDriver() returns null.
        QVERIFY(!w().portDriver());
    }
};

STEPVANE_TEST(SettingsTest)
#include "settings_test.moc"
