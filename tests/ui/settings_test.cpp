#include "testmain.h"

#include "data/inifile.h"
#include "print/printwn.h"
#include "support/windowtest.h"
#include "ui/calibr.h"
#include "ui/detsetup.h"
#include "ui/colors.h"
#include "ui/sdimain.h"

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
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The twelve measurement fields, named one by one (not through the
    // program's own table, which is what is checked).
    static QStringList fields(MainWindow& m)
    {
        return {m.potentialMinEdit->text(), m.potentialMaxEdit->text(), m.potentialUnitBox->currentText(),
                m.timeMinEdit->text(), m.timeMaxEdit->text(), m.timeUnitBox->currentText(),
                m.periodEdit->text(), m.periodUnitBox->currentText(),
                m.dampingEdit->text(), m.dampingUnitBox->currentText(),
                m.currentEdit->text(), m.currentUnitBox->currentText()};
    }
    static void setFields(MainWindow& m, const QStringList& v)
    {
        m.potentialMinEdit->setText(v[0]);
        m.potentialMaxEdit->setText(v[1]);
        m.potentialUnitBox->setCurrentText(v[2]);
        m.timeMinEdit->setText(v[3]);
        m.timeMaxEdit->setText(v[4]);
        m.timeUnitBox->setCurrentText(v[5]);
        m.periodEdit->setText(v[6]);
        m.periodUnitBox->setCurrentText(v[7]);
        m.dampingEdit->setText(v[8]);
        m.dampingUnitBox->setCurrentText(v[9]);
        m.currentEdit->setText(v[10]);
        m.currentUnitBox->setCurrentText(v[11]);
    }
    void closeAndRestart()
    {
        w().close();
        fx->start();
    }

private slots:

    void defaultsWithoutFile()
    {
        MainWindow& m = w();
        const QStringList texts{m.potentialMinEdit->text(), m.potentialMaxEdit->text(), m.potentialUnitBox->currentText(),
                                m.timeMinEdit->text(), m.timeMaxEdit->text(), m.timeUnitBox->currentText(),
                                m.periodEdit->text(), m.periodUnitBox->currentText(), m.dampingEdit->text(),
                                m.dampingUnitBox->currentText(), m.currentEdit->text(), m.currentUnitBox->currentText(),
                                m.modeBox->currentText()};
        QCOMPARE(texts, (QStringList{"0", "200", "mV", "0", "100", "s", "100", "ms", "0", "%", "0",
                                     "nA", "2 electrodes"}));
        QVERIFY(!m.stopAtAxisEndAction->isChecked());
        QVERIFY(m.slopeAnalysisAction->isChecked() && !m.conductanceGraphAction->isChecked());
        QVERIFY(m.descriptionMemo->toPlainText().isEmpty() && m.programMemo->toPlainText().isEmpty());
        QCOMPARE(m.document().period(), 0.1);
        QVERIFY(m.document().saved());
        QCOMPARE(m.graphColors().colorCLine, 16711680);
        QCOMPARE(fx->program->hardwareSetup().timerSelection(), 0);

        // The first close creates the file with the four sections; "Info"
        // and "Program" only once they have lines.
        m.close();
        const IniFile ini(iniPath());
        for (const char* section : {"Graph setup", "Setup", "Hardware setup", "Page setup"})
            QVERIFY2(ini.sectionExists(section), section);
        QVERIFY(!ini.sectionExists("Info") && !ini.sectionExists("Program"));
        QCOMPARE(ini.readString("Setup", "Initial dir", "x"), QString());
        QCOMPARE(ini.readString("Page setup", "Font name", ""), QStringLiteral("Arial"));
        QCOMPARE(ini.readInteger("Page setup", "Font size", 0), 12);
        QVERIFY(!ini.sectionExists("Current calibration"));
    }

    void restartRestoresEverything()
    {
        MainWindow& m = w();
        m.potentialMinEdit->setText("-1");
        m.potentialMaxEdit->setText("1.5");
        m.potentialUnitBox->setCurrentIndex(1);
        m.timeMinEdit->setText("2");
        m.timeMaxEdit->setText("30");
        m.timeUnitBox->setCurrentIndex(2);
        m.periodEdit->setText("2");
        m.periodUnitBox->setCurrentIndex(1);
        m.dampingEdit->setText("5");
        m.dampingUnitBox->setCurrentIndex(2);
        m.currentEdit->setText("");
        m.currentUnitBox->setCurrentIndex(3);
        m.modeBox->setCurrentIndex(2);
        m.stopAtAxisEndAction->setChecked(true);
        m.chooseConductanceGraph();
        m.descriptionMemo->setPlainText("Pt electrode\n0.1 M KCl");
        m.programMemo->setPlainText("Level 100,10\nOpen 5");
        fx->prompts.colors = {QColor(0x33, 0x22, 0x11)}; // background 0x112233
        fx->prompts.dialogs.push_back([](QDialog& dialog) {
            static_cast<GraphColorsDialog&>(dialog).backgroundButton->click();
            return int(QDialog::Accepted);
        });
        m.graphSetupAction->trigger();
        fx->program->hardwareSetup().galvanostatBox->setCurrentIndex(1);
        closeAndRestart();
        MainWindow& r = w();
        const QStringList texts{r.potentialMinEdit->text(), r.potentialMaxEdit->text(), r.potentialUnitBox->currentText(),
                                r.timeMinEdit->text(), r.timeMaxEdit->text(), r.timeUnitBox->currentText(),
                                r.periodEdit->text(), r.periodUnitBox->currentText(), r.dampingEdit->text(),
                                r.dampingUnitBox->currentText(), r.currentEdit->text(), r.currentUnitBox->currentText(),
                                r.modeBox->currentText()};
        QCOMPARE(texts, (QStringList{"-1", "1.5", "V", "2", "30", "min", "2", "s", "5", "s", "", "mA",
                                     "4 electrodes"}));
        QVERIFY(r.stopAtAxisEndAction->isChecked());
        QCOMPARE(r.analysisMode(), 2);
        QVERIFY(r.conductanceGraphAction->isChecked() && !r.slopeAnalysisAction->isChecked());
        QCOMPARE(r.descriptionMemo->toPlainText(), QStringLiteral("Pt electrode\n0.1 M KCl"));
        QCOMPARE(r.programMemo->toPlainText(), QStringLiteral("Level 100,10\nOpen 5"));
        QVERIFY(r.programMemo->isEnabled()); // the current field is empty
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
        QTest::newRow("repeated line, =") << "a\nb\na\nx=y" << "a\nb\nx";
        QTest::newRow("trailing empty line") << "%a\n" << "%a\n";
        QTest::newRow("empty line between") << "a\n\nb" << "a\n\nb";
    }
    void descriptionLinesAsKeys()
    {
        QFETCH(QString, text);
        w().descriptionMemo->setPlainText(text);
        w().currentEdit->clear(); // the program memo is editable
        w().programMemo->setPlainText(text);
        closeAndRestart();
        QTEST(w().descriptionMemo->toPlainText(), "restored");
        QTEST(w().programMemo->toPlainText(), "restored");
    }

    // Every measurement field with a value of its own, none the default,
    // through the settings file and through a .pem file: a field tied to
    // another field's key, header place or control shows up here.
    void everyFieldRoundTrips()
    {
        const QStringList values{"-1.5", "2.5", "V", "3", "40", "min", "5", "s", "6", "ms", "7", "uA"};
        setFields(w(), values);
        QCOMPARE(fields(w()), values);
        const QString file = fx->path("fields.pem");
        fx->prompts.fileNames = {file};
        w().saveAction->trigger();
        QFile pem(file);
        QVERIFY(pem.open(QIODevice::ReadOnly));
        const QList<QByteArray> header = pem.readAll().split('\n').mid(0, 7);
        QCOMPARE(header, (QList<QByteArray>{"%[Setup]\r", "%Time: 3 .. 40 min\r",
                                            "%Potential: -1.5 .. 2.5 V\r", "%Period: 5 s\r",
                                            "%Damping: 6 ms\r", "%Current: 7 uA\r", "%[Info]\r"}));

        closeAndRestart();
        const IniFile ini(iniPath());
        QStringList stored;
        for (const char* key : {"Potential min", "Potential max", "Potential units", "Time min",
                                "Time max", "Time units", "Period", "Period units", "Damping",
                                "Damping units", "Current", "Current units"})
            stored << ini.readString("Setup", key, "<missing>");
        QCOMPARE(stored, values);
        QCOMPARE(fields(w()), values);

        ProgramFixture fresh; // another folder: every field at its default
        QVERIFY(fields(fresh.main()) != values);
        fresh.prompts.fileNames = {file};
        fresh.main().openAction->trigger();
        QCOMPARE(fields(fresh.main()), values);
        QCOMPARE(fresh.main().document().period(), 5.0);
        QCOMPARE(fresh.main().currentValue(), 7e-6);
        QVERIFY(fresh.prompts.unexpected.isEmpty());
    }

    void storedValues_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("written");
        QTest::newRow("landscape 2 written as 1") << QByteArray("[Page setup]\r\nOrientation=2\r\n") << "Page setup" << "Orientation" << "1";
        QTest::newRow("working mode out of range") << QByteArray("[Setup]\r\nWorking mode=7\r\n") << "Setup" << "Working mode" << "-1";
        QTest::newRow("analysis out of range kept") << QByteArray("[Setup]\r\nAnalysis=5\r\n") << "Setup" << "Analysis" << "5";
        QTest::newRow("timer out of range") << QByteArray("[Hardware setup]\r\nTimer=$3\r\n") << "Hardware setup" << "Timer" << "-1";
        QTest::newRow("unknown key survives") << QByteArray("[setup]\r\nMy key=kept\r\n") << "Setup" << "My key" << "kept";
        QTest::newRow("unknown section survives") << QByteArray("[Mine]\r\na=1\r\n") << "Mine" << "a" << "1";
        QTest::newRow("calibration untouched") << QByteArray("[Current calibration]\r\nZero 3=1.5\r\n") << "Current calibration" << "Zero 3" << "1.5";
        QTest::newRow("unit matching no row") << QByteArray("[Setup]\r\nTime units=sec\r\n") << "Setup" << "Time units" << "ms";
        QTest::newRow("character set modulo 256") << QByteArray("[Page setup]\r\nCharacter set=258\r\n") << "Page setup" << "Character set" << "2";
    }
    void storedValues()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, section);
        QFETCH(QString, key);
        writeIni(ini);
        w().close();
        QTEST(IniFile(iniPath()).readString(section, key, "<missing>"), "written");
    }

    void startUpSelections()
    {
        writeIni("[Setup]\r\nWorking mode=7\r\nAnalysis=5\r\nCurrent units=XY\r\n"
                 "[Page setup]\r\nOrientation=2\r\nFont style=Bold, Italic\r\nPrint grid=x\r\n"
                 "[Hardware setup]\r\nTimer=1\r\nGalvanostat=2\r\n"
                 "[Current calibration]\r\nFactor 6=1.02\r\n[Potential calibration]\r\nZero 1=-3\r\n");
        MainWindow& m = w();
        QCOMPARE(m.modeBox->currentIndex(), -1);
        QVERIFY(!m.slopeAnalysisAction->isChecked() && !m.conductanceAnalysisAction->isChecked() &&
                !m.conductanceGraphAction->isChecked());
        QCOMPARE(m.currentUnitBox->currentIndex(), -1);
        QCOMPARE(m.currentValue(), 0.0); // no unit, no current
        QVERIFY(fx->printer.isLandscape());
        QVERIFY(fx->program->printReport().gridBox->isChecked()); // not an integer: the default
        QVERIFY(m.printFont().bold() && m.printFont().italic());
        QCOMPARE(fx->program->hardwareSetup().timerSelection(), 1);
        QCOMPARE(fx->program->hardwareSetup().galvanostatSelection(), -1);
        QCOMPARE(fx->program->calibration().CurrentFactorTexts[6], QStringLiteral("1.02"));
        QCOMPARE(fx->program->calibration().PotentialZeroTexts[1], QStringLiteral("-3"));
        QCOMPARE(fx->program->calibration().CurrentZeroTexts[7], QStringLiteral("0"));
    }

    // A file that cannot be written is reported; the program still ends.
    void failedWriteAtClose()
    {
        QVERIFY(QDir(fx->folder.path()).mkdir("stepvane.ini")); // a folder where the file should be
        fx->start();
        w().close();
        QCOMPARE(fx->prompts.count("error"), 1);
        QVERIFY(fx->prompts.texts("error").constFirst().startsWith("Unable to write to "));
        QVERIFY(!w().portDriver());
    }
};

STEPVANE_TEST(SettingsTest)
#include "settings_test.moc"
