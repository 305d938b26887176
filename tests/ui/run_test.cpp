#include "testmain.h"

#include "data/programsettings.h"
#include "graph/plotcanvas.h"
#include "support/windowtest.h"
#include "ui/hardwaresetupdialog.h"
#include "ui/mainwindow.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QElapsedTimer>
#include <QRegularExpression>

#include <cstring>

// A measurement on the simulated instrument, driven tick by tick through the
// main window as its acquisition timer would.
class RunTest : public WindowTest {
    Q_OBJECT



    // Runs ticks until the run stops or `maxTicks` have passed.
    int tickUntilStopped(int maxTicks)
    {
        int ticks = 0;
        while (w().runInProgress() && ticks < maxTicks) {
            tickRun(w());
            ++ticks;
        }
        return ticks;
    }

    double instrumentTime() { return fx->instrument.seconds(); }

    void startRun()
    {
        ui().currentEdit->setText(QStringLiteral("100"));
        ui().runButton->click();
        QVERIFY(w().runInProgress());
    }

private slots:

    // The acquisition reads from the run's start: its first tick holds the
    // points of 0 and 0.1 s, each from readings of its own period.
    void firstTickReadsFromTheStart()
    {
        startRun();
        QVERIFY(w().document().points().empty());
        QVERIFY(ui().refreshTimer->isActive()); // the refresh that draws what was measured
        tickRun(w());
        QVERIFY(w().runInProgress());
        QCOMPARE(w().document().points().size(), 2); // 0 and 0.1 s of the tick's 0.11 s
        QCOMPARE(w().document().points()[1].time, 0.1);
    }

    // 100 ms over 100 s plans 1000 points; with "Stop if max time" the run
    // ends after point 999 at 99.9 s and beeps.
    void stopsAtPlannedEnd()
    {
        ui().stopAtAxisEndAction->setChecked(true);
        startRun();
        QCOMPARE(w().windowTitle(), QStringLiteral("Stepvane"));
        QCOMPARE(ui().runStatusPanel->text(), QStringLiteral("Measuring"));
        QCOMPARE(ui().currentPanel->text(), QStringLiteral("100 nA"));
        QVERIFY(!ui().runAction->isEnabled() && ui().stopAction->isEnabled() && ui().refreshTimer->isActive());
        QVERIFY(w().document().saved()); // no point to lose yet
        QCOMPARE(w().document().points().capacity(), 1000);
        tickUntilStopped(1200);
        QVERIFY(!w().runInProgress());
        QVERIFY(!w().document().saved());
        QCOMPARE(w().document().points().size(), 1000);
        QVERIFY(qFuzzyCompare(w().document().points().back().time, 99.9));
        QCOMPARE(w().document().points().back().current, 1e-7);
        QCOMPARE(fx->platform.beeps, 1);
        QVERIFY(!ui().refreshTimer->isActive() && !ui().stopAction->isEnabled());
        QCOMPARE(ui().timeMaxEdit->text(), QStringLiteral("100")); // the axis stays
        for (QLabel* p : {ui().pointCountPanel, ui().runStatusPanel, ui().timePanel, ui().currentPanel, ui().potentialPanel})
            QVERIFY(p->text().isEmpty());
        QVERIFY(!fx->instrument.galvanostatOn());
        // The simulated cell answers with a real curve: the potential rises.
        const std::span<const DataPoint> pts = w().document().points().span();
        QVERIFY(pts[900].potential > pts[10].potential + 0.02);
    }

    void growsWithoutStopOption()
    {
        startRun();
        for (int i = 0; i < 20000 && w().document().points().size() <= 1000; ++i)
            tickRun(w());
        QVERIFY(w().document().points().size() > 1000);
        QVERIFY(w().runInProgress());
        QCOMPARE(w().document().points().capacity(), 2000);
        // A point at 100 s is still on the axis; past its end the axis
        // doubles, like a chart recorder's next page.
        if (w().document().points().back().time <= 100) {
            QCOMPARE(ui().timeMaxEdit->text(), QStringLiteral("100"));
            tickRun(w());
        }
        QCOMPARE(ui().timeMaxEdit->text(), QStringLiteral("200"));
        QCOMPARE(ui().timeMaxLabel->text(), QStringLiteral("200"));
        QCOMPARE(w().axes().timeMax, 200.0);
        // The panels show the last point: time in the axis unit, potential, index.
        const qint32 last = w().document().points().size() - 1;
        QCOMPARE(ui().pointCountPanel->text(), QString::number(last));
        QVERIFY(ui().timePanel->text().endsWith(QStringLiteral(" s")));
        QVERIFY(ui().potentialPanel->text().endsWith(QStringLiteral(" mV")));
        // Live points are drawn in the curve colour.
        const QImage& image = ui().plotCanvas->image();
        bool curve = false;
        for (int x = 0; x < image.width() && !curve; ++x)
            for (int y = 0; y < image.height() && !curve; ++y)
                curve = image.pixelColor(x, y) == QColor(0, 0, 255);
        QVERIFY(curve);
        ui().stopButton->click();
        QVERIFY(!w().runInProgress());
        QVERIFY(!w().document().saved());
    }

    void shortPeriodLeavesPanelsAlone()
    {
        ui().periodEdit->setText(QStringLiteral("5"));
        startRun();
        for (int i = 0; i < 5; ++i)
            tickRun(w());
        QVERIFY(w().document().points().size() > 50);
        QVERIFY(ui().timePanel->text().isEmpty() && ui().potentialPanel->text().isEmpty() &&
                ui().pointCountPanel->text().isEmpty());
        QCOMPARE(ui().runStatusPanel->text(), QStringLiteral("Measuring"));
        QCOMPARE(ui().currentPanel->text(), QStringLiteral("100 nA"));
    }

    // An instrument that stops answering as it should ends the run and says
    // which module, keeping the points measured: a clock that stands still
    // (oscillator stopped) ends every tick by the real-time bound, and after
    // a few such ticks the run stops; a conversion still busy after its
    // polls stops it at once (its status bits are no potential).
    void faultStopsTheRun_data()
    {
        QTest::addColumn<bool>("clockFrozen");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<QString>("message");
        QTest::newRow("clock frozen") << true << StalledTickLimit << "Timer module error: the instrument clock stopped";
        QTest::newRow("converter stuck busy") << false << 1 << "Converter module error: the QLM-640 did not finish";
    }
    void faultStopsTheRun()
    {
        QFETCH(bool, clockFrozen);
        QFETCH(int, ticks);
        QFETCH(QString, message);
        startRun();
        tickUntilStopped(3);
        const qint32 stored = w().document().points().size();
        QVERIFY(stored > 0);
        const DataPoint last = w().document().points().back();
        SimulatedInstrument::Faults faults;
        faults.clockFrozen = clockFrozen;
        faults.converterStuckBusy = !clockFrozen;
        fx->instrument.setFaults(faults);
        QCOMPARE(tickUntilStopped(10), ticks);
        QVERIFY(!w().runInProgress());
        QCOMPARE(w().document().points().size(), stored);
        QCOMPARE(w().document().points().back().potential, last.potential);
        const QStringList errors = fx->prompts.texts("error");
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].startsWith(message), qPrintable(errors[0]));
        QVERIFY(errors[0].endsWith(QStringLiteral("stopped after %1 points. The points measured are kept.").arg(stored)));
        QVERIFY(!w().document().saved());
        QCOMPARE(fx->platform.beeps, 1);
    }

    // A port that fails during a run (device unplugged) stops it at once:
    // nothing read from it is stored, and the message names the cause.
    void lostPortStopsTheRun()
    {
        startRun();
        tickUntilStopped(3);
        const qint32 stored = w().document().points().size();
        const DataPoint last = w().document().points().back();
        SimulatedInstrument::Faults faults;
        faults.portLost = true;
        fx->instrument.setFaults(faults);
        QCOMPARE(tickUntilStopped(10), 1);
        QVERIFY(!w().runInProgress());
        QCOMPARE(w().document().points().size(), stored);
        QCOMPARE(w().document().points().back().potential, last.potential);
        const QStringList errors = fx->prompts.texts("error");
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains(QStringLiteral("simulated instrument: port access failed")),
                 qPrintable(errors[0]));
        // With the port back, the next run starts afresh.
        fx->instrument.setFaults({});
        fx->prompts.answers = {Prompts::Answer::No}; // the unsaved points
        ui().runButton->click();
        QVERIFY(w().runInProgress());
        QVERIFY(fx->prompts.unexpected.isEmpty());
    }

    // A run of more than 6 hours crosses 2^31 counts of the timer (21474.8 s)
    // and keeps storing points on its grid. The instrument's time is moved on
    // 100 s at a time between ticks (as if the acquisition had been held up):
    // the periods in between had no reading and get no point, and the end of
    // the run says how many there were.
    void sixHourRunKeepsItsGrid()
    {
        ui().timeMinEdit->setText(QStringLiteral("0"));
        ui().timeMaxEdit->setText(QStringLiteral("7"));
        ui().timeUnitBox->setCurrentIndex(3); // h
        ui().periodEdit->setText(QStringLiteral("10"));
        ui().periodUnitBox->setCurrentIndex(1); // s
        w().applyPeriodField();
        startRun();
        QCOMPARE(w().document().points().capacity(), 2520);
        while (fx->instrument.seconds() < 21600.0) {
            fx->instrument.advanceTime(100.0);
            tickRun(w());
        }
        QVERIFY(w().runInProgress());
        const std::span<const DataPoint> points = w().document().points().span();
        QVERIFY2(points.back().time > 21474.84 + 10, qPrintable(QString::number(points.back().time)));
        QVERIFY(qAbs(points.back().time - instrumentTime()) < 100.0 + 20.0); // the last hold-up and a period
        for (std::size_t i = 0; i < points.size(); ++i) {
            QCOMPARE(points[i].time, std::nearbyint(points[i].time / 10.0) * 10.0);
            QVERIFY(i == 0 || points[i].time > points[i - 1].time);
        }
        QVERIFY(points.size() < 300); // not one point per period: the held-up ones have none
        QCOMPARE(ui().timePanel->text(), QStringLiteral("%1 h").arg(points.back().time / 3600.0, 0, 'f', w().axes().timeDecimals));
        ui().stopButton->click();
        const QStringList errors = fx->prompts.texts("error");
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains(QStringLiteral("passed without a reading")), qPrintable(errors[0]));
    }

    void stopWhenIdleChangesNothing()
    {
        ui().analysisPanel->setText(QStringLiteral("x"));
        w().onStopClicked();
        QCOMPARE(fx->platform.beeps, 0);
        QCOMPARE(ui().analysisPanel->text(), QStringLiteral("x"));
        QVERIFY(ui().runButton->isEnabled());
    }

    // A module that is absent, or not selected in the hardware setup (a run
    // without a timer stores nothing, one without a galvanostat forces no
    // current), refuses the run.
    void instrumentNotReady_data()
    {
        QTest::addColumn<bool>("timer");
        QTest::addColumn<bool>("galvanostat");
        QTest::addColumn<int>("timerSelection");
        QTest::addColumn<int>("galvanostatSelection");
        QTest::addColumn<QString>("message");
        QTest::newRow("timer") << true << false << 0 << 0 << "Timer module error";
        QTest::newRow("galvanostat") << false << true << 0 << 0 << "Galvanostat module error";
        QTest::newRow("both") << true << true << 0 << 0 << "Device not ready";
        QTest::newRow("no timer selected") << false << false << -1 << 0 << "Timer module error";
        QTest::newRow("no galvanostat selected")
            << false << false << 0 << -1 << "Galvanostat module error";
        QTest::newRow("nothing selected") << false << false << -1 << -1 << "Device not ready";
    }
    void instrumentNotReady()
    {
        QFETCH(bool, timer);
        QFETCH(bool, galvanostat);
        SimulatedInstrument::Faults faults;
        faults.timerAbsent = timer;
        faults.galvanostatAbsent = galvanostat;
        fx->instrument.setFaults(faults);
        QFETCH(int, timerSelection);
        QFETCH(int, galvanostatSelection);
        HardwareSettings selection;
        selection.timer = timerSelection;
        selection.galvanostat = galvanostatSelection;
        fx->program->hardwareSetup().applySettings(selection);
        ui().currentEdit->setText(QStringLiteral("100"));
        ui().runButton->click();
        QFETCH(QString, message);
        // One message, also when both modules fail; nothing of the run starts.
        QCOMPARE(fx->prompts.texts("error"), QStringList{message});
        QVERIFY(!w().runInProgress());
        QVERIFY(w().document().saved());
        QVERIFY(ui().runStatusPanel->text().isEmpty());
    }

    // A current text that the number parser rejects is refused with a
    // message naming it; an empty field is a run at 0 A.
    void currentTextMustBeANumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("runs");
        QTest::newRow("trailing blank") << "100 " << false;
        QTest::newRow("letters") << "1O0" << false;
        QTest::newRow("comma") << "1,5" << false;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("leading blank") << " 100" << true;
    }
    void currentTextMustBeANumber()
    {
        QFETCH(QString, text);
        QFETCH(bool, runs);
        ui().currentEdit->setText(text);
        ui().runButton->click();
        QCOMPARE(w().runInProgress(), runs);
        if (runs) {
            QVERIFY(fx->prompts.asked.empty());
            tickRun(w());
            QCOMPARE(w().document().points().back().current, text.isEmpty() ? 0.0 : 1e-7);
            ui().stopButton->click();
            return;
        }
        const QStringList errors = fx->prompts.texts("error");
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains(QLatin1Char('"') + text + QLatin1Char('"')), qPrintable(errors[0]));
        QVERIFY(w().document().saved());
        QVERIFY(ui().runStatusPanel->text().isEmpty() && ui().currentPanel->text().isEmpty());
        QVERIFY(!fx->instrument.galvanostatOn());
    }

    // Esc stops a run from the window and from the axis fields; idle it does nothing.
    void escapeStops()
    {
        startRun();
        tickRun(w());
        QTest::keyClick(ui().timeMaxEdit, Qt::Key_Escape);
        QVERIFY(!w().runInProgress());
        QCOMPARE(fx->platform.beeps, 1);
        QTest::keyClick(ui().timeMaxEdit, Qt::Key_Escape);
        QCOMPARE(fx->platform.beeps, 1);
    }

    // Alt+S is the Stop button's, and nothing else's: it stops the run at
    // the first press, wherever the focus is (the Setup menu is Alt+T).
    void altSStops()
    {
        w().show();
        w().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w()));
        startRun();
        tickRun(w());
        ui().periodEdit->setFocus();
        QTest::keyClick(&w(), Qt::Key_S, Qt::AltModifier);
        QTRY_VERIFY(!w().runInProgress()); // a mnemonic clicks its button as the mouse would, briefly later
        QCOMPARE(fx->platform.beeps, 1);
    }

    // A count of points that cannot be stored is refused before the run starts.
    void plannedCountTooLarge()
    {
        ui().timeMaxEdit->setText(QStringLiteral("1e12"));
        w().applyAxisFields();
        w().loadPoints(std::vector<DataPoint>(3));
        fx->prompts.answers = {Prompts::Answer::No}; // the points are in no file
        ui().currentEdit->setText(QStringLiteral("100"));
        ui().runButton->click();
        QVERIFY(!w().runInProgress());
        QCOMPARE(fx->prompts.count("error"), 1);
        QCOMPARE(w().document().points().size(), 3);
        QVERIFY(ui().runStatusPanel->text().isEmpty());
    }

    // A new current is put out once it is committed (Return), and recorded
    // from then on: the point under way records the mean over its readings,
    // the points after it the new current. The current panel keeps the text
    // of the start.
    void currentChangedDuringRun()
    {
        startRun();
        tickRun(w());
        const qint32 before = w().document().points().size();
        QVERIFY(before > 0); // a tick of 0.11 s at 100 ms stores a point
        ui().currentEdit->setText(QStringLiteral("200"));
        tickRun(w());
        QCOMPARE(w().document().points().back().current, 1e-7); // not yet committed
        QTest::keyClick(ui().currentEdit, Qt::Key_Return);
        tickRun(w());
        tickRun(w());
        QCOMPARE(w().document().points()[before - 1].current, 1e-7);
        QCOMPARE(w().document().points().back().current, 2e-7);
        QCOMPARE(ui().currentPanel->text(), QStringLiteral("100 nA"));
        QVERIFY(qAbs(fx->instrument.cellCurrent() - 2e-7) < 1e-9);
    }

    // A period shorter than one reading of the instrument is refused at Run
    // with the shortest period it allows; that one runs.
    void periodShorterThanAReadingIsRefused()
    {
        ui().periodEdit->setText(QStringLiteral("0.001")); // ms: 1 µs
        w().applyPeriodField();
        ui().currentEdit->setText(QStringLiteral("100"));
        ui().runButton->click();
        QVERIFY(!w().runInProgress());
        const QStringList errors = fx->prompts.texts("error");
        QCOMPARE(errors.size(), 1);
        const QRegularExpression shortest(QStringLiteral("The shortest period this instrument allows is ([0-9.]+) ms\\.$"));
        const QRegularExpressionMatch match = shortest.match(errors[0]);
        QVERIFY2(match.hasMatch(), qPrintable(errors[0]));
        QVERIFY(!fx->instrument.galvanostatOn());
        ui().periodEdit->setText(match.captured(1));
        w().applyPeriodField();
        ui().runButton->click();
        QVERIFY(w().runInProgress());
        tickRun(w());
        ui().stopButton->click();
        QVERIFY2(fx->prompts.count("error") == 1, qPrintable(fx->prompts.texts("error").join('|')));
    }

    // The acquisition does not wait for the window: a run during which the
    // window's event loop is held up for 2 s stores exactly the points of
    // the same run left alone (the instrument on virtual time, the
    // acquisition on its own thread, not paced).
    void busyWindowChangesNoPoint()
    {
        auto measure = [](bool block) {
            ProgramFixture fx;
            fx.paced = false;
            fx.start();
            MainWindow& w = fx.main();
            controls(w).timeMaxEdit->setText(QStringLiteral("20"));
            controls(w).periodEdit->setText(QStringLiteral("10")); // ms
            w.applyPeriodField();
            controls(w).currentEdit->setText(QStringLiteral("100"));
            controls(w).stopAtAxisEndAction->setChecked(true);
            controls(w).runButton->click();
            if (block) {
                QElapsedTimer held;
                held.start();
                while (held.elapsed() < 2000) {
                }
            }
            for (int i = 0; i < 6000 && w.runInProgress(); ++i)
                QTest::qWait(10);
            return std::vector<DataPoint>(w.document().points().span().begin(), w.document().points().span().end());
        };
        const std::vector<DataPoint> alone = measure(false);
        const std::vector<DataPoint> held = measure(true);
        QCOMPARE(alone.size(), std::size_t(2000));
        QCOMPARE(held.size(), alone.size());
        QVERIFY(std::memcmp(held.data(), alone.data(), alone.size() * sizeof(DataPoint)) == 0);
    }
};

STEPVANE_TEST(RunTest)
#include "run_test.moc"
