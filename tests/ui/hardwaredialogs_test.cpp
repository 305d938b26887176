/*
 * Exercises the hardware setup and calibration dialogs on a RecordingPortIo whose bus and port
 * answers come from attachModules, then drives both dialogs through the whole program with
 * ProgramFixture. The first two test classes rebuild their dialog in init and drop it in cleanup,
 * so no selection, typed text or recorded access carries into the next test. The checks reach
 * widgets through ::controls and feed user input through choose and type. Recorded accesses are
 * compared as trace strings, so any change in probe order or in a written byte shows up as a
 * different trace.
 */
#include "testmain.h"

#include "data/inifile.h"
#include "data/programsettings.h"
#include "support/directtrace.h"
#include "support/programfixture.h"
#include "support/recordingportio.h"
#include "ui/calibrationdialog.h"
#include "ui/hardwaresetupdialog.h"
#include "ui/mainwindow.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Modules that answer on the bus: CLK-510 (its count reads 0 until the
// probe's delay reads), QLM-640, GSX-310; and the converter's code 2458
// ready at once. `cards`: the old cards as well.
void attachModules(RecordingPortIo& io, bool cards)
{
    // Captured by value into a mutable lambda, so every call of attachModules installs a fresh
    // count starting at 0; attaching again in a test restarts the reads of address 0x84.
    int timerReads = 0;
    io.busAnswer = [timerReads](quint8 address) mutable -> quint8 {
        switch (address) {
        // The first read of 0x84 answers 0x00 and every later one 0x20, which keeps the module's
        // count at 0 until the probe's delay reads have happened.
        case 0x84: return ++timerReads > 1 ? 0x20 : 0x00;
        case 0x85:
        case 0x86:
        case 0x87: return 0x00;
        case 0x94: return 0x9A;
        case 0x95: return 0x09;
        case 0x96: return 0xF8;
        case 0xAE: return 0x4B;
        // Any other bus address answers 0xFF, the value nothingAttached uses everywhere to make
        // both probes report "not found".
        default: return 0xFF;
        }
    };
    // With cards false every port reads 0xFF, so the old cards look absent; switchingToItem1
    // relies on this to make port 0x102 fail.
    io.portAnswer = [cards](quint16 port) -> quint8 {
        if (!cards)
            return 0xFF;
        switch (port) {
        // The answers are written in decimal here and appear in hex in the traces: 185, 119 and 14
        // show as "P107>B9 P110>77 P114>0E" in noSelection.
        case 0x102: return 100;
        case 0x107: return 185;
        case 0x110: return 119;
        case 0x114: return 14;
        default: return 0xFF;
        }
    };
}

// A list row chosen as the user does: the row, then the list's report.
void choose(QComboBox* list, int row)
{
    list->setCurrentIndex(row);
    // setCurrentIndex alone does not emit activated, which Qt emits only on user interaction, so
    // the signal is emitted by hand to reach whatever the dialog connects to it.
    emit list->activated(row);
}

void type(QLineEdit* edit, const QString& text)
{
    // Selecting first makes the typed keys replace the whole text, e.g. typing "7" into an edit
    // showing "0" leaves "7", not "07".
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// The number before " mV" of the read-out.
double millivolts(const QLabel* panel)
{
    QString text = panel->text();
    // A read-out without the unit gives a value far from any expected potential, so the caller's
    // tolerance check fails instead of passing on a zero.
    if (!text.endsWith(QLatin1String(" mV")))
        return -1e9;
    // Removes the three characters " mV", so "1000.4 mV" becomes 1000.4.
    text.chop(3);
    return text.toDouble();
}

double meanPotential(const MainWindow& w)
{
    double sum = 0.0;
    for (qint32 i = 0; i < w.document().points().size(); ++i)
        sum += w.document().points()[qint32(i)].potential;
    // An empty document gives 0.0 rather than dividing by zero.
    return w.document().points().size() > 0 ? sum / w.document().points().size() : 0.0;
}

} // namespace

// The hardware setup dialog on a recording port.
class HardwareSetupTest : public QObject {
    Q_OBJECT

    RecordingPortIo io;
    // Rebuilt in every init so each test starts from a dialog that has never been shown or ticked.
    std::unique_ptr<HardwareSetupDialog> dialog;

private slots:
    void init()
    {
        io.clear();
        attachModules(io, true);
        // The dialog is made after io is cleared and the answers installed, so its first probe
        // sees the attached modules and the trace holds only this test's accesses.
        dialog = std::make_unique<HardwareSetupDialog>(io);
    }
    // Dropping the dialog here keeps a shown, selected or ticked state of one test out of the
    // next.
    void cleanup() { dialog.reset(); }

    void controls()
    {
        HardwareSetupDialog& d = *dialog;
        QCOMPARE(d.windowTitle(), QStringLiteral("Hardware setup"));
        // The size and the object names below are the designed ones; QVERIFY2 names the first
        // object that is missing.
        QCOMPARE(d.size(), QSize(408, 179));
        for (const char* name : {"GroupBox1", "ComboBox1", "Label1", "GroupBox2", "ComboBox2",
                                 "Label2", "Button1", "Button2", "Timer1"})
            QVERIFY2(d.findChild<QObject*>(QLatin1String(name)), name);
        QCOMPARE(::controls(d).timerGroup->title(), QStringLiteral("Timer"));
        QCOMPARE(::controls(d).galvanostatGroup->title(), QStringLiteral("Galvanostat"));
        QCOMPARE(::controls(d).timerBox->itemText(0), QStringLiteral("Mobrix2 (LPT1): CLK-510 (address $84)"));
        QCOMPARE(::controls(d).timerBox->itemText(1), QStringLiteral("Mobrix: CLK-77 (address $100)"));
        QCOMPARE(::controls(d).galvanostatBox->itemText(0), QStringLiteral("Mobrix2 (LPT1): GSX-310 ($AE), QLM-640 ($F8)"));
        QCOMPARE(::controls(d).galvanostatBox->itemText(1),
                 QStringLiteral("Mobrix: GSX-520 ($114), WVF-330 ($110), QLM-350 ($106)"));
        QCOMPARE(::controls(d).okButton->text(), QStringLiteral("&OK"));
        QVERIFY(::controls(d).okButton->isDefault());
        QCOMPARE(::controls(d).cancelButton->text(), QStringLiteral("&Cancel"));
        QCOMPARE(::controls(d).probeTimer->interval(), 200);
    }

    // Probing only while shown; the design captions until the first tick.
    void probesWhileShown()
    {
        HardwareSetupDialog& d = *dialog;
        // The probe timer exists from construction but runs only between show and hide.
        QVERIFY(!::controls(d).probeTimer->isActive());
        d.show();
        QVERIFY(::controls(d).probeTimer->isActive());
        // Right after show no tick has run, so the status labels still carry their design captions
        // and the bus has not been touched.
        QCOMPARE(::controls(d).timerStatus->text(), QStringLiteral("Label1"));
        QCOMPARE(::controls(d).galvanostatStatus->text(), QStringLiteral("Label2"));
        QVERIFY(io.accesses.empty());
        ::controls(d).cancelButton->click();
        // Cancel both hides the dialog and stops the timer, so no probe runs while the dialog is
        // hidden.
        QVERIFY(!d.isVisible() && !::controls(d).probeTimer->isActive());
    }

    // Item 0: 1013 timer-probe cycles, then the galvanostat's $96 and $AE.
    void tickWithItem0()
    {
        HardwareSetupDialog& d = *dialog;
        // probeTick is called directly, so a probe runs without the dialog being shown.
        d.probeTick();
        // Trace entries are separated by spaces; 1013 entries from the timer probe on row 0 are
        // expected before the two galvanostat reads.
        const QStringList cycles = io.busTrace().split(QLatin1Char(' '));
        QCOMPARE(cycles.size(), 1013 + 2);
        // The last two entries read 0x96 and 0xAE and get the answers installed by attachModules.
        QCOMPARE(cycles.mid(1013).join(QLatin1Char(' ')), QStringLiteral("R96>F8 RAE>4B"));
        QCOMPARE(::controls(d).timerStatus->text(), QStringLiteral("OK"));
        QCOMPARE(::controls(d).galvanostatStatus->text(), QStringLiteral("OK"));
    }

    // A new row counts from the next tick; the label keeps the old result
    // until then.
    void switchingToItem1()
    {
        HardwareSetupDialog& d = *dialog;
        d.probeTick();
        // Removing the cards before choosing row 1 means the next tick finds no card timer, while
        // the bus modules of galvanostat row 0 still answer.
        attachModules(io, false);
        choose(::controls(d).timerBox, 1);
        QCOMPARE(d.timerSelection(), 1);
        // Choosing a row changes timerSelection at once but leaves the status label alone until a
        // tick probes again.
        QCOMPARE(::controls(d).timerStatus->text(), QStringLiteral("OK"));
        io.clear();
        d.probeTick();
        // Timer row 1 reads port 0x102 once, gets 0xFF and reports "not found"; the galvanostat
        // still reads 0x96 and 0xAE on row 0.
        QCOMPARE(io.busTrace(), QStringLiteral("P102>FF R96>F8 RAE>4B"));
        QCOMPARE(::controls(d).timerStatus->text(), QStringLiteral("not found"));
        QCOMPARE(::controls(d).galvanostatStatus->text(), QStringLiteral("OK"));
    }

    void nothingAttached()
    {
        // Every bus address answers 0xFF, so both default-row probes fail.
        io.busAnswer = [](quint8) { return quint8(0xFF); };
        dialog->probeTick();
        QCOMPARE(::controls(*dialog).timerStatus->text(), QStringLiteral("not found"));
        QCOMPARE(::controls(*dialog).galvanostatStatus->text(), QStringLiteral("not found"));
    }

    // A stored row other than 0 or 1: no selection, no probe, the caption stays.
    void noSelection()
    {
        // A timer row of -1 leaves the timer list without a current row, while galvanostat row 1
        // selects the cards.
        dialog->applySettings(HardwareSettings{-1, 1});
        QCOMPARE(::controls(*dialog).timerBox->currentIndex(), -1);
        dialog->probeTick();
        // With no timer row no timer access is made at all; the three port reads come from the
        // galvanostat cards.
        QCOMPARE(io.busTrace(), QStringLiteral("P107>B9 P110>77 P114>0E")); // the cards only
        QCOMPARE(::controls(*dialog).timerStatus->text(), QStringLiteral("Label1"));
        QCOMPARE(::controls(*dialog).galvanostatStatus->text(), QStringLiteral("OK"));
        // The out-of-range timer value is reported back as given rather than replaced by a valid
        // row.
        QCOMPARE(dialog->settings().timer, -1);
        QCOMPARE(dialog->settings().galvanostat, 1);
    }
};

// The calibration dialog on a recording port, with its settings and help
// files in a temporary folder.
class CalibrationDialogTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder;
    // The dialog keeps pointers to io, prompts and platform through its CalibrationContext; they
    // are declared before dialog, so they are destroyed after it.
    RecordingPortIo io;
    ScriptedPrompts prompts;
    FakePlatform platform;
    std::unique_ptr<CalibrationDialog> dialog;

    // The settings file lies in the temporary folder, so saves never touch a real settings file.
    QString iniPath() const { return folder.filePath(QStringLiteral("stepvane.ini")); }

    // Replaces any earlier dialog; saveFailureIsReported calls it again with a path inside a
    // folder that does not exist.
    void make(const QString& settingsFile)
    {
        CalibrationContext context;
        context.port = &io;
        context.prompts = &prompts;
        context.platform = &platform;
        context.settingsFile = settingsFile;
        dialog = std::make_unique<CalibrationDialog>(context);
    }

private slots:
    void init()
    {
        // Removing the file gives every test a start with no settings file; the save tests rely on
        // its absence to tell whether anything was written.
        QFile::remove(iniPath());
        io.clear();
        attachModules(io, false);
        // Fresh prompts and platform drop the errors and help pages recorded by the previous test
        // before the new dialog is pointed at them.
        prompts = ScriptedPrompts();
        platform = FakePlatform();
        make(iniPath());
    }
    void cleanup() { dialog.reset(); }

    void controls()
    {
        CalibrationDialog& c = *dialog;
        QCOMPARE(c.windowTitle(), QStringLiteral("Calibration GSX-310, QLM-640"));
        for (const char* name : {"GroupBox1", "Label1", "Label2", "Label3", "ComboBox1", "Edit1", "Edit2",
                                 "Label7", "Panel1", "GroupBox2", "Label4", "Label5", "Label6",
                                 "ComboBox2", "Edit3", "Edit4", "Label8", "Edit5", "GroupBox3", "Label9",
                                 "GroupBox4", "Label10", "Button1", "Button2", "Button3", "Timer1"})
            QVERIFY2(c.findChild<QObject*>(QLatin1String(name)), name);
        QCOMPARE(::controls(c).potentialGroup->title(), QStringLiteral("Potential calibration"));
        QCOMPARE(::controls(c).currentGroup->title(), QStringLiteral("Current calibration"));
        QCOMPARE(::controls(c).readPotentialLabel->text(), QStringLiteral("Read potential"));
        QCOMPARE(::controls(c).outputCurrentLabel->text(), QStringLiteral("Output current"));
        // The hints give the accepted ranges: -50.0 to 50.0 for a Zero and 0.90 to 1.10 for a
        // Factor.
        QCOMPARE(::controls(c).zeroHint->text(), QStringLiteral("-50.0  ..  50.0"));
        QCOMPARE(::controls(c).factorHint->text(), QStringLiteral("0.90  ..  1.10"));
        // Four potential ranges, indexes 0 to 3, and seven current ranges, 0 to 6; the tests below
        // reach range texts by these indexes.
        QCOMPARE(::controls(c).potentialRangeBox->count(), 4);
        QCOMPARE(::controls(c).potentialRangeBox->itemText(3), QStringLiteral("0.2 V"));
        QCOMPARE(::controls(c).currentRangeBox->count(), 7);
        QCOMPARE(::controls(c).currentRangeBox->itemText(1), QStringLiteral("100 uA"));
        QCOMPARE(::controls(c).currentRangeBox->itemText(6), QStringLiteral("1 nA"));
        QCOMPARE(QStringList({::controls(c).exitButton->text(), ::controls(c).saveButton->text(), ::controls(c).helpButton->text()}),
                 QStringList({"&Exit", "&Save", "&Help"}));
        QVERIFY(::controls(c).potentialReadout->font().bold());
        QCOMPARE(::controls(c).potentialReadout->font().pixelSize(), 13);
        QCOMPARE(::controls(c).readoutTimer->interval(), 200);
        QVERIFY(!::controls(c).readoutTimer->isActive());
    }

    // Every showing starts at "5 V", "1 mA" and output "0"; closing stops the
    // read-out and switches the galvanostat off.
    void showingAndClosing()
    {
        CalibrationDialog& c = *dialog;
        // The text arrays are public and indexed by range; setting them before show checks that
        // show fills the edits of range 0 from them and keeps the other ranges' texts.
        c.PotentialZeroTexts[2] = QStringLiteral("6");
        c.CurrentFactorTexts[0] = QStringLiteral("0.98");
        c.show();
        QVERIFY(::controls(c).readoutTimer->isActive());
        QCOMPARE(::controls(c).potentialRangeBox->currentIndex(), 0);
        QCOMPARE(::controls(c).currentRangeBox->currentIndex(), 0);
        QCOMPARE(QStringList({::controls(c).potentialZeroEdit->text(), ::controls(c).potentialFactorEdit->text(), ::controls(c).currentZeroEdit->text(), ::controls(c).currentFactorEdit->text(),
                              ::controls(c).outputCurrentEdit->text()}),
                 QStringList({"0", "1", "0", "0.98", "0"}));
        // Choosing potential range 2 loads its stored Zero "6" into the edit.
        choose(::controls(c).potentialRangeBox, 2);
        QCOMPARE(::controls(c).potentialZeroEdit->text(), QStringLiteral("6"));
        type(::controls(c).outputCurrentEdit, QStringLiteral("7"));
        // The output typed on range 0 is dropped when current range 4 is chosen; the unit label
        // follows the range, nA for 4 and uA for 1.
        choose(::controls(c).currentRangeBox, 4);
        QCOMPARE(::controls(c).outputCurrentEdit->text(), QStringLiteral("0")); // a new range starts at zero current
        QCOMPARE(::controls(c).OutputCurrentUnit->text(), QStringLiteral("nA"));
        choose(::controls(c).currentRangeBox, 1);
        QCOMPARE(::controls(c).OutputCurrentUnit->text(), QStringLiteral("uA"));
        // Clearing here leaves in the trace only what closing writes: a single write of 00 to
        // 0xAE.
        io.clear();
        ::controls(c).exitButton->click();
        QCOMPARE(c.result(), int(QDialog::Accepted));
        QVERIFY(!::controls(c).readoutTimer->isActive());
        QCOMPARE(directBusTrace(io.accesses), QStringLiteral("WAE=00"));
        // Showing again resets both ranges to 0, the unit to mA and the output to "0", whatever
        // was chosen before Exit.
        c.show();
        QCOMPARE(::controls(c).potentialRangeBox->currentIndex(), 0);
        QCOMPARE(::controls(c).currentRangeBox->currentIndex(), 0);
        QCOMPARE(::controls(c).OutputCurrentUnit->text(), QStringLiteral("mA"));
        QCOMPARE(::controls(c).potentialZeroEdit->text(), QStringLiteral("0"));
        QCOMPARE(::controls(c).outputCurrentEdit->text(), QStringLiteral("0"));
        c.close();
    }

    // An edit stores its text for the selected range at once.
    void editsAreTheCalibration()
    {
        CalibrationDialog& c = *dialog;
        c.show();
        // Each edit writes into the text of the range selected at that moment, so potential range
        // 3 and current range 6 take the typed values.
        choose(::controls(c).potentialRangeBox, 3);
        type(::controls(c).potentialZeroEdit, QStringLiteral("-5"));
        type(::controls(c).potentialFactorEdit, QStringLiteral("0.98"));
        choose(::controls(c).currentRangeBox, 6);
        type(::controls(c).currentZeroEdit, QStringLiteral("2"));
        type(::controls(c).currentFactorEdit, QStringLiteral("0.99"));
        QCOMPARE(c.potentialZero(3), QStringLiteral("-5"));
        QCOMPARE(c.potentialFactor(3), QStringLiteral("0.98"));
        QCOMPARE(c.currentZero(6), QStringLiteral("2"));
        QCOMPARE(c.currentFactor(6), QStringLiteral("0.99"));
        // Range 0 was never selected, so its Zero stays "0".
        QCOMPARE(c.potentialZero(0), QStringLiteral("0"));
        c.close();
    }

    // A text that is not a number is red, its tooltip naming what the codec
    // uses; a number typed over it clears both.
    void notANumberIsShown_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("toolTip"); // empty: not marked
        QTest::newRow("potential Zero with a comma") << "Edit1" << "4,5" << "Not a number: the value in use is 0";
        QTest::newRow("potential Factor with a comma") << "Edit2" << "0,97" << "Not a number: the value in use is 0";
        QTest::newRow("potential Factor empty") << "Edit2" << "" << "Not a number: the value in use is 0";
        QTest::newRow("current Zero empty") << "Edit3" << "" << "Not a number: the value in use is 0";
        QTest::newRow("current Factor with a comma") << "Edit4" << "0,97" << "Not a number: the value in use is 1";
        QTest::newRow("current Factor empty: uncalibrated") << "Edit4" << "" << "";
        QTest::newRow("current Factor a number") << "Edit4" << "0.97" << "";
    }
    void notANumberIsShown()
    {
        QFETCH(QString, edit);
        QFETCH(QString, text);
        QFETCH(QString, toolTip);
        CalibrationDialog& c = *dialog;
        c.show();
        auto* e = c.findChild<QLineEdit*>(edit);
        // The normal text colour is taken before any change so the last check can see it restored.
        const QColor normal = e->palette().color(QPalette::Text);
        QVERIFY(normal != QColor(Qt::red));
        // The mark is expected from setText as well as from typing.
        e->setText(text);
        QCOMPARE(e->toolTip(), toolTip);
        // Red and a tooltip go together: a row with an empty expected tooltip must leave the
        // colour normal, as an empty current Factor does, counting as uncalibrated.
        QCOMPARE(e->palette().color(QPalette::Text) == QColor(Qt::red), !toolTip.isEmpty());
        // Typing a valid number must remove both marks.
        type(e, QStringLiteral("1"));
        QVERIFY(e->toolTip().isEmpty());
        QCOMPARE(e->palette().color(QPalette::Text), normal);
        c.close();
    }

    // Save stores nothing while a text of any range, shown or not, is not a
    // number, and names the range and the text.
    void saveRefusesTextsThatAreNotNumbers_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<int>("range");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("current Factor with a comma")
            << "current Factor" << 0 << "0,97"
            << "The calibration was not stored: the Factor of the current range \"1 mA\" is \"0,97\", "
               "which is not a number.";
        QTest::newRow("current Zero of a range not shown")
            << "current Zero" << 6 << "x"
            << "The calibration was not stored: the Zero of the current range \"1 nA\" is \"x\", "
               "which is not a number.";
        QTest::newRow("potential Zero empty")
            << "potential Zero" << 3 << ""
            << "The calibration was not stored: the Zero of the potential range \"0.2 V\" is empty, "
               "which is not a number.";
        QTest::newRow("potential Factor")
            << "potential Factor" << 1 << "1.o2"
            << "The calibration was not stored: the Factor of the potential range \"2 V\" is \"1.o2\", "
               "which is not a number.";
    }
    void saveRefusesTextsThatAreNotNumbers()
    {
        QFETCH(QString, which);
        QFETCH(int, range);
        QFETCH(QString, text);
        CalibrationDialog& c = *dialog;
        // The row's range indexes the text array directly; the dialog is never shown, so the check
        // covers stored texts of ranges not on screen.
        const auto r = std::size_t(range);
        if (which == QLatin1String("current Factor"))
            c.CurrentFactorTexts[r] = text;
        else if (which == QLatin1String("current Zero"))
            c.CurrentZeroTexts[r] = text;
        else if (which == QLatin1String("potential Zero"))
            c.PotentialZeroTexts[r] = text;
        else
            c.PotentialFactorTexts[r] = text;
        ::controls(c).saveButton->click();
        // init removed the file, so its absence proves the refusal came before anything was
        // written.
        QVERIFY(!QFile::exists(iniPath()));
        // QTEST compares the first recorded error text with the row's "message" column; exactly
        // one error and an empty status are expected.
        QTEST(prompts.texts("error").value(0), "message");
        QCOMPARE(prompts.count("error"), 1);
        QVERIFY(::controls(c).saveStatusLabel->text().isEmpty());
    }

    // "1 uA" with output "1": the code 3073 goes out; 100 readings of 2458
    // on "5 V" show 1000.4 mV.
    void tickThroughTheControls()
    {
        CalibrationDialog& c = *dialog;
        c.show();
        // Current range 3 is "1 uA"; typing "1" sets the output that the tick writes.
        choose(::controls(c).currentRangeBox, 3);
        type(::controls(c).outputCurrentEdit, QStringLiteral("1"));
        io.clear();
        c.readoutTick();
        // Only the start of the trace is compared, the writes that set range and output; the
        // converter reads follow them.
        QVERIFY(directBusTrace(io.accesses).startsWith(QStringLiteral("W96=08 WAE=71 W94=0C W95=01 W97=00")));
        // The read-out comes from the converter code 2458 that attachModules installs, read on the
        // "5 V" range.
        QCOMPARE(::controls(c).potentialReadout->text(), QStringLiteral("1000.4 mV"));
        c.close();
    }

    // Save with no settings file: "0" and "1" for every index, current
    // index 7 included, the current section first.
    void saveWithoutSettingsFile()
    {
        ::controls(*dialog).saveButton->click();
        QFile file(iniPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The raw bytes are read to check section order, which IniFile's key lookup does not
        // reveal.
        const QByteArray text = file.readAll();
        QVERIFY(text.indexOf("[Current calibration]") < text.indexOf("[Potential calibration]"));
        const IniFile ini(iniPath());
        // 16 current keys are Zero and Factor for indexes 0 to 7, one index more than the seven
        // listed ranges; 8 potential keys cover the four potential ranges.
        QCOMPARE(ini.readSectionKeys(QStringLiteral("Current calibration")).size(), 16);
        QCOMPARE(ini.readSectionKeys(QStringLiteral("Potential calibration")).size(), 8);
        for (int i = 0; i < 8; ++i) {
            QCOMPARE(ini.readString("Current calibration", QStringLiteral("Zero %1").arg(i), "?"), "0");
            QCOMPARE(ini.readString("Current calibration", QStringLiteral("Factor %1").arg(i), "?"), "1");
        }
        QCOMPARE(ini.readString("Potential calibration", "Factor 3", "?"), "1");
        QCOMPARE(prompts.count("error"), 0);
        // On success the status names the file with the platform's separators and no error is
        // prompted.
        QCOMPARE(::controls(*dialog).saveStatusLabel->text(),
                 QStringLiteral("Calibration stored in ") + QDir::toNativeSeparators(iniPath()));
    }

    void saveFailureIsReported()
    {
        // The missing folder makes the write fail; the failure is reported by one error prompt and
        // the status stays empty.
        make(folder.filePath(QStringLiteral("missing/stepvane.ini")));
        ::controls(*dialog).saveButton->click();
        QCOMPARE(prompts.count("error"), 1);
        QVERIFY(::controls(*dialog).saveStatusLabel->text().isEmpty());
    }

    void help()
    {
        ::controls(*dialog).helpButton->click();
        // The help request goes through the platform, which records the page asked for.
        QCOMPARE(platform.helpOpened, QStringList{QStringLiteral("calibration.html")});
    }
};

// The dialogs in the whole program on the simulated instrument.
class HardwareCommandsTest : public QObject {
    Q_OBJECT

private slots:
    // "&Cancel" puts back the rows the dialog opened with (the probes used
    // the changed row while it was shown); "&OK" keeps the change: the next
    // run uses it, the close stores it.
    void cancelRestoresOkKeeps_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("Cancel") << false;
        QTest::newRow("OK") << true;
    }
    void cancelRestoresOkKeeps()
    {
        QFETCH(bool, ok);
        ProgramFixture fx;
        int whileShown = -1;
        // The fixture's prompts run this callback in place of the modal dialog; its return value
        // stands for what exec would return.
        fx.prompts.dialogs.push_back([ok, &whileShown](QDialog& d) {
            auto& setup = static_cast<HardwareSetupDialog&>(d);
            setup.show();
            choose(::controls(setup).timerBox, 1);
            choose(::controls(setup).galvanostatBox, 1);
            // Read while the dialog is still shown, to confirm the chosen row is in force during
            // probing before OK or Cancel decides whether it stays.
            whileShown = setup.timerSelection();
            (ok ? ::controls(setup).okButton : ::controls(setup).cancelButton)->click();
            return setup.result();
        });
        ::controls(fx.main()).hardwareSetupAction->trigger();
        QCOMPARE(whileShown, 1); // in force while the dialog probes
        // The program asks for the dialog once, under the name "DetSet".
        QCOMPARE(fx.prompts.texts("dialog"), QStringList{"DetSet"});
        const int row = ok ? 1 : 0;
        // After Cancel both selections are back at 0; after OK both stay at 1.
        QCOMPARE(fx.program->hardwareSetup().timerSelection(), row);
        QCOMPARE(fx.program->hardwareSetup().galvanostatSelection(), row);
        ::controls(fx.main()).currentEdit->setText(QStringLiteral("100"));
        ::controls(fx.main()).runButton->click();
        QVERIFY(fx.main().runInProgress());
        // With timer row 0 the run starts the simulated instrument's timer; with row 1 it does
        // not.
        QCOMPARE(fx.instrument.timerRunning(), !ok); // the card timer starts no CLK-510
        fx.main().close();
        // Closing the main window writes the timer row to stepvane.ini in the fixture's folder.
        QCOMPARE(IniFile(fx.path("stepvane.ini")).readString("Hardware setup", "Timer", "?"), QString::number(row));
    }

    // Both commands wait until a measurement ends, and the status bar says why.
    void setupCommandsWaitForTheRun()
    {
        ProgramFixture fx;
        MainWindow& w = fx.main();
        // Before a run both commands are enabled and, as the end checks, carry no status tip.
        QVERIFY(::controls(w).hardwareSetupAction->isEnabled() && ::controls(w).calibrationAction->isEnabled());
        ::controls(w).runButton->click();
        QVERIFY(w.runInProgress());
        for (QAction* a : {::controls(w).hardwareSetupAction, ::controls(w).calibrationAction, ::controls(w).setupMenu->menuAction()}) {
            QVERIFY(a->statusTip().contains(QLatin1String("not available while a measurement runs")));
        }
        QVERIFY(!::controls(w).hardwareSetupAction->isEnabled() && !::controls(w).calibrationAction->isEnabled());
        ::controls(w).calibrationAction->trigger();
        // Triggering the disabled action opens no dialog.
        QCOMPARE(fx.prompts.count("dialog"), 0);
        ::controls(w).stopButton->click();
        // Stopping the run enables both commands again and clears their tips.
        QVERIFY(::controls(w).hardwareSetupAction->isEnabled() && ::controls(w).calibrationAction->isEnabled());
        QVERIFY(::controls(w).calibrationAction->statusTip().isEmpty() && ::controls(w).setupMenu->menuAction()->statusTip().isEmpty());
    }

    // On the calibration load (10 kΩ, 10 uA: 100 mV on "0.5 V" and "10 uA"):
    // uncalibrated, the run is off by the simulator's errors; after entering
    // the right Zero and Factor in the dialog, the read-out and the next run
    // agree with the load within one code; the saved calibration comes back
    // after a restart.
    void calibratingAgainstTheLoad()
    {
        SimulatedInstrument::Options options = SimulatedInstrument::realTimeOptions();
        options.timeMode = SimulatedInstrument::TimeMode::Virtual;
        // A 10e3 ohm load driven with 10 uA gives the 0.1 V that truth holds.
        options.cell.load = 10e3;
        ProgramFixture fx(options);
        MainWindow& w = fx.main();
        ::controls(w).currentUnitBox->setCurrentIndex(2); // uA
        ::controls(w).currentEdit->setText(QStringLiteral("10"));
        // 10e3 ohm times 10e-6 A is 0.1 V, the value both the dialog read-out and the calibrated
        // run must reach.
        const double truth = 0.1;
        // The tolerance of one code with the Factor 1.03 applied, about 0.000251 V; the
        // uncalibrated run must miss by more than five of them, about 1.26 mV.
        const double code = 0.000244 * 1.03;
        // Each run ticks 20 times, stops and returns the mean potential of the document's points
        // in volts.
        auto run = [&] {
            ::controls(w).runButton->click();
            for (int i = 0; i < 20; ++i)
                tickRun(w);
            ::controls(w).stopButton->click();
            return meanPotential(w);
        };
        const double uncalibrated = run();
        QVERIFY2(qAbs(uncalibrated - truth) > 5 * code, qPrintable(QString::number(uncalibrated)));

        double readout = 0.0;
        fx.prompts.dialogs.push_back([&](QDialog& d) {
            auto& c = static_cast<CalibrationDialog&>(d);
            c.show();
            choose(::controls(c).potentialRangeBox, 2); // "0.5 V"
            type(::controls(c).potentialZeroEdit, QStringLiteral("6"));
            type(::controls(c).potentialFactorEdit, QStringLiteral("1.03"));
            choose(::controls(c).currentRangeBox, 2); // "10 uA"
            type(::controls(c).currentZeroEdit, QStringLiteral("5"));
            type(::controls(c).currentFactorEdit, QStringLiteral("0.97"));
            type(::controls(c).outputCurrentEdit, QStringLiteral("10"));
            c.readoutTick();
            // The read-out is in mV, so dividing by 1000 compares it with truth in volts; a
            // read-out without " mV" makes the check fail.
            readout = millivolts(::controls(c).potentialReadout) / 1000.0;
            ::controls(c).saveButton->click();
            ::controls(c).exitButton->click();
            return c.result();
        });
        ::controls(w).calibrationAction->trigger();
        QVERIFY2(qAbs(readout - truth) <= code, qPrintable(QString::number(readout)));
        // Leaving through Exit also switched the galvanostat off in the simulated instrument.
        QVERIFY(!fx.instrument.galvanostatOn());

        // The next run asks about the first run's unsaved points; the answer No is queued before
        // it starts.
        fx.prompts.answers.push_back(Prompts::Answer::No); // the first run's points
        const double calibrated = run();
        QVERIFY2(qAbs(calibrated - truth) <= code, qPrintable(QString::number(calibrated)));

        fx.prompts.answers.push_back(Prompts::Answer::No); // "Data not saved. Save?": the calibrated run's points
        QVERIFY(w.close());
        // start builds the program again on the same folder, so the calibration is read back from
        // the saved file.
        fx.start();
        const CalibrationDialog& back = fx.program->calibration();
        QCOMPARE(back.PotentialZeroTexts[2], QStringLiteral("6"));
        QCOMPARE(back.PotentialFactorTexts[2], QStringLiteral("1.03"));
        QCOMPARE(back.CurrentZeroTexts[2], QStringLiteral("5"));
        QCOMPARE(back.CurrentFactorTexts[2], QStringLiteral("0.97"));
        // Ranges that were not edited keep "0" after the restart.
        QCOMPARE(back.PotentialZeroTexts[0], QStringLiteral("0"));
    }
};

STEPVANE_TEST(HardwareSetupTest)
STEPVANE_TEST(CalibrationDialogTest)
STEPVANE_TEST(HardwareCommandsTest)
#include "hardwaredialogs_test.moc"
