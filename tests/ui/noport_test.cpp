#include "testmain.h"

#include "data/inifile.h"
#include "data/programsettings.h"
#include "data/settingskeys.h"
#include "instrument/portio.h"
#include "instrument/sim/simulatedinstrument.h"
#include "support/imagereportprinter.h"
#include "support/scriptedprompts.h"
#include "support/windowtest.h"
#include "ui/application.h"
#include "ui/mainwindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A parallel port this user may not open: nothing answers on it.
class DeniedPort final : public PortIo {
public:
    static QString reason()
    {
        return QStringLiteral("cannot open /dev/parport0: Permission denied; add yourself to group lp "
                              "(sudo adduser $USER lp) and log in again");
    }
    bool open(QString* why) override
    {
        if (why)
            *why = QStringLiteral("stepvane: ") + reason();
        return false;
    }
    quint8 read(quint16) override { return 0xFF; }
    void write(quint16, quint8) override {}
};

// The program as a start from the desktop assembles it: settings in
// `folder`, the port given, the test's prompts, desktop and printer.
ApplicationSetup startSetup(const QString& folder, PortIo& port, ScriptedPrompts& prompts, FakePlatform& platform,
                            ReportPrinter& printer, bool simulated = false)
{
    ApplicationSetup setup;
    setup.settingsFolder = folder;
    setup.port = &port;
    setup.prompts = &prompts;
    setup.platform = &platform;
    setup.printer = &printer;
    setup.simulatedInstrument = simulated;
    return setup;
}

} // namespace

// Started without its port, the window says why and what to do: in the
// status bar from the start, and after "Device not ready" at Run.
class NoPortTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder;
    ScriptedPrompts prompts;
    FakePlatform platform;
    ImageReportPrinter printer;
    DeniedPort port;

private slots:
    void reasonAndFixInTheWindow()
    {
        const ApplicationSetup setup = startSetup(folder.path(), port, prompts, platform, printer);
        StepvaneApplication program(setup);
        MainWindow& w = program.mainWindow();

        const QLabel* label = w.statusBar()->findChild<QLabel*>(QStringLiteral("PortFailureLabel"));
        QVERIFY(label);
        QCOMPARE(label->text(), DeniedPort::reason());

        controls(w).currentEdit->setText("100");
        controls(w).runButton->click();
        QVERIFY(!w.runInProgress());
        QCOMPARE(prompts.texts("error"), QStringList{"Device not ready\n\n" + DeniedPort::reason()});
        QVERIFY(prompts.unexpected.isEmpty());
    }

    // Beside the reason, the simulated instrument in one click: the window
    // closes (asking about unsaved points as every close does) and the
    // program is to start again on the simulated instrument.
    void simulatorOffered_data()
    {
        QTest::addColumn<bool>("unsaved");
        QTest::addColumn<Prompts::Answer>("answer");
        QTest::addColumn<bool>("chosen");
        QTest::newRow("nothing to lose") << false << Prompts::Answer::Cancel << true;
        QTest::newRow("unsaved points, No") << true << Prompts::Answer::No << true;
        QTest::newRow("unsaved points, Cancel: the window stays") << true << Prompts::Answer::Cancel << false;
    }
    void simulatorOffered()
    {
        QFETCH(bool, unsaved);
        QFETCH(Prompts::Answer, answer);
        QFETCH(bool, chosen);
        QTemporaryDir here;
        const ApplicationSetup setup = startSetup(here.path(), port, prompts, platform, printer);
        StepvaneApplication program(setup);
        MainWindow& w = program.mainWindow();
        w.show();
        if (unsaved)
            w.loadPoints({{0.0, 0.0, 0.1}, {1.0, 0.0, 0.2}});
        prompts.asked.clear();
        prompts.answers = {answer};
        auto* offer = w.statusBar()->findChild<QPushButton*>(QStringLiteral("SimulatorOffer"));
        QVERIFY(offer);
        QVERIFY(offer->isVisible());
        QVERIFY(offer->toolTip().contains("--simulate"));
        // In a narrow window too: the reason gives way to the offer, and its
        // tooltip keeps it whole.
        w.resize(420, 525);
        QVERIFY(w.width() <= 480);
        QVERIFY(w.statusBar()->rect().contains(offer->geometry()));
        QCOMPARE(w.statusBar()->findChild<QLabel*>(QStringLiteral("PortFailureLabel"))->toolTip(), DeniedPort::reason());
        QVERIFY(!program.simulatorChosen());
        offer->click();
        QCOMPARE(program.simulatorChosen(), chosen);
        QCOMPARE(w.isVisible(), !chosen);
        QCOMPARE(prompts.count("warning"), unsaved ? 1 : 0);
        prompts.answers.clear();
        w.hide();
    }
};

// With the port open nothing is said.
class PortOpenTest : public WindowTest {
    Q_OBJECT
private slots:
    void nothingSaid()
    {
        QVERIFY(!w().statusBar()->findChild<QLabel*>(QStringLiteral("PortFailureLabel")));
        QVERIFY(!w().statusBar()->findChild<QPushButton*>(QStringLiteral("SimulatorOffer")));
    }
};

// A start on the simulated instrument while it has no calibration says so,
// and how to calibrate it: its first numbers are a few per cent off.
class UncalibratedStartTest : public QObject {
    Q_OBJECT

private slots:
    void saidOnlyWhileUncalibrated_data()
    {
        QTest::addColumn<bool>("simulated");
        QTest::addColumn<QString>("potentialZero"); // of the first range; "" for none stored
        QTest::addColumn<bool>("said");
        QTest::newRow("simulated, never calibrated") << true << "" << true;
        QTest::newRow("simulated, defaults stored") << true << "0" << true;
        QTest::newRow("simulated, calibrated") << true << "4" << false;
        QTest::newRow("a real port") << false << "" << false;
    }
    void saidOnlyWhileUncalibrated()
    {
        QFETCH(bool, simulated);
        QFETCH(QString, potentialZero);
        QFETCH(bool, said);
        QTemporaryDir folder;
        if (!potentialZero.isEmpty()) {
            IniFile ini(folder.filePath(QString(settingskeys::FileName)));
            CalibrationSettings calibration;
            calibration.potentialZeros[0] = potentialZero;
            calibration.write(ini);
            QVERIFY(ini.save(nullptr));
        }
        ScriptedPrompts prompts;
        FakePlatform platform;
        ImageReportPrinter printer;
        SimulatedInstrument instrument;
        const ApplicationSetup setup = startSetup(folder.path(), instrument, prompts, platform, printer, simulated);
        StepvaneApplication program(setup);
        MainWindow& w = program.mainWindow();
        const auto* label = w.statusBar()->findChild<QLabel*>(QStringLiteral("UncalibratedLabel"));
        auto* how = w.statusBar()->findChild<QPushButton*>(QStringLiteral("CalibrationHelp"));
        QCOMPARE(bool(label), said);
        QCOMPARE(bool(how), said);
        if (!said)
            return;
        QVERIFY(label->text().contains("not calibrated"));
        how->click();
        QCOMPARE(platform.helpOpened, QStringList{"calibration.html"});
    }

    // The notice is read whole in the window at its designed size (759
    // pixels wide, the size a first start has on any common screen), beside
    // its link; in a narrower window it gives way, ends in "…" and keeps the
    // whole text in its tooltip.
    void readWholeAtTheDesignedSize()
    {
        QTemporaryDir folder;
        ScriptedPrompts prompts;
        FakePlatform platform;
        ImageReportPrinter printer;
        SimulatedInstrument instrument;
        const ApplicationSetup setup = startSetup(folder.path(), instrument, prompts, platform, printer, true);
        StepvaneApplication program(setup);
        MainWindow& w = program.mainWindow();
        auto* label = w.statusBar()->findChild<QLabel*>(QStringLiteral("UncalibratedLabel"));
        auto* how = w.statusBar()->findChild<QPushButton*>(QStringLiteral("CalibrationHelp"));
        QVERIFY(label && how);
        w.resize(759, 525);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.width(), 759);
        const int needed = label->fontMetrics().horizontalAdvance(label->text()) + 2 * label->margin();
        QVERIFY2(label->contentsRect().width() >= needed,
                 qPrintable(QStringLiteral("%1 of %2 pixels").arg(label->contentsRect().width()).arg(needed)));
        QVERIFY(how->isVisible());
        QVERIFY(w.statusBar()->rect().contains(how->geometry()));
        QVERIFY(label->geometry().right() < how->geometry().left());

        w.resize(420, 525);
        QVERIFY(w.width() <= 480); // the notice does not hold the window wide
        QVERIFY(label->toolTip().startsWith(label->text()));
        QVERIFY(label->toolTip().contains("Setup, Calibration"));
        QVERIFY(how->isVisible() && w.statusBar()->rect().contains(how->geometry()));
    }
};

STEPVANE_TEST(NoPortTest)
STEPVANE_TEST(UncalibratedStartTest)
STEPVANE_TEST(PortOpenTest)
#include "noport_test.moc"
