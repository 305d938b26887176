#include "testmain.h"

#include "graph/plotcanvas.h"
#include "support/programfixture.h"
#include "ui/sdimain.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// A measurement on the simulated instrument, driven tick by tick through the
// main window as its acquisition timer would.
class RunTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramFixture> fx;

    TSDIAppForm& w() { return fx->main(); }

    // Runs ticks until the run stops or `maxTicks` have passed.
    int tickUntilStopped(int maxTicks)
    {
        int ticks = 0;
        while (w().runInProgress() && ticks < maxTicks) {
            w().Timer1Timer();
            ++ticks;
        }
        return ticks;
    }

    void startRun()
    {
        w().Edit8->setText(QStringLiteral("100"));
        w().BitBtn1->click();
        QVERIFY(w().runInProgress());
    }

private slots:
    void init() { fx = std::make_unique<ProgramFixture>(); }
    void cleanup() { fx.reset(); }

    // 100 ms over 100 s plans 1000 points; with "Stop if max time" the run
    // ends after point 999 at 99.9 s and beeps.
    void stopsAtPlannedEnd()
    {
        w().StopIfMaxTime->setChecked(true);
        startRun();
        QCOMPARE(w().windowTitle(), QStringLiteral("Stepvane"));
        QCOMPARE(w().Panel5->text(), QStringLiteral("Measuring"));
        QCOMPARE(w().Panel7->text(), QStringLiteral("100 nA"));
        QVERIFY(!w().Run1->isEnabled() && w().Stop1->isEnabled() && w().Timer1->isActive());
        QVERIFY(!w().DataSaved);
        QCOMPARE(w().Measurement.PointCapacity, 1000);
        tickUntilStopped(1200);
        QVERIFY(!w().runInProgress());
        QCOMPARE(w().Measurement.PointCount, 1000);
        QVERIFY(qFuzzyCompare(w().Measurement.Points.back().Time, 99.9));
        QCOMPARE(w().Measurement.Points.back().Current, 1e-7);
        QCOMPARE(fx->platform.beeps, 1);
        QVERIFY(!w().Timer1->isActive() && !w().Stop1->isEnabled());
        for (QLabel* p : {w().Panel3, w().Panel5, w().Panel6, w().Panel7, w().Panel8})
            QVERIFY(p->text().isEmpty());
        QVERIFY(!fx->instrument.galvanostatOn());
        // The simulated cell answers with a real curve: the potential rises.
        const auto& pts = w().Measurement.Points;
        QVERIFY(pts[900].Potential > pts[10].Potential + 0.02);
    }

    void growsWithoutStopOption()
    {
        startRun();
        while (w().Measurement.PointCount <= 1000)
            w().Timer1Timer();
        QVERIFY(w().runInProgress());
        QCOMPARE(w().Measurement.PointCapacity, 2000);
        // The panels show the last point: time in the axis unit, potential, index.
        const qint32 last = w().Measurement.PointCount - 1;
        QCOMPARE(w().Panel3->text(), QString::number(last));
        QVERIFY(w().Panel6->text().endsWith(QStringLiteral(" s")));
        QVERIFY(w().Panel8->text().endsWith(QStringLiteral(" mV")));
        // Live points are drawn in the curve colour.
        const QImage& image = w().PaintBox2->image();
        bool curve = false;
        for (int x = 0; x < image.width() && !curve; ++x)
            for (int y = 0; y < image.height() && !curve; ++y)
                curve = image.pixelColor(x, y) == QColor(0, 0, 255);
        QVERIFY(curve);
        w().BitBtn3->click();
        QVERIFY(!w().runInProgress());
        QVERIFY(!w().DataSaved);
    }

    void shortPeriodLeavesPanelsAlone()
    {
        w().Edit6->setText(QStringLiteral("5"));
        startRun();
        for (int i = 0; i < 5; ++i)
            w().Timer1Timer();
        QVERIFY(w().Measurement.PointCount > 50);
        QVERIFY(w().Panel6->text().isEmpty() && w().Panel8->text().isEmpty() &&
                w().Panel3->text().isEmpty());
        QCOMPARE(w().Panel5->text(), QStringLiteral("Measuring"));
        QCOMPARE(w().Panel7->text(), QStringLiteral("100 nA"));
    }

    void frozenClockEndsTick()
    {
        startRun();
        SimulatedInstrument::Faults faults;
        faults.clockFrozen = true;
        fx->instrument.setFaults(faults);
        w().Timer1Timer(); // returns: bounded by real time
        QVERIFY(w().runInProgress());
        w().BitBtn3->click();
    }

    void stopWhenIdleChangesNothing()
    {
        w().Panel4->setText(QStringLiteral("x"));
        w().BitBtn3Click();
        QCOMPARE(fx->platform.beeps, 0);
        QCOMPARE(w().Panel4->text(), QStringLiteral("x"));
        QVERIFY(w().BitBtn1->isEnabled());
    }

    void instrumentNotReady_data()
    {
        QTest::addColumn<bool>("timer");
        QTest::addColumn<bool>("galvanostat");
        QTest::addColumn<QString>("message");
        QTest::newRow("timer") << true << false << "Timer module error";
        QTest::newRow("galvanostat") << false << true << "Galvanostat module error";
        QTest::newRow("both") << true << true << "Device not ready";
    }
    void instrumentNotReady()
    {
        QFETCH(bool, timer);
        QFETCH(bool, galvanostat);
        SimulatedInstrument::Faults faults;
        faults.timerAbsent = timer;
        faults.galvanostatAbsent = galvanostat;
        fx->instrument.setFaults(faults);
        w().Edit8->setText(QStringLiteral("100"));
        w().BitBtn1->click();
        QFETCH(QString, message);
        // One message, also when both modules fail; nothing of the run starts.
        QCOMPARE(fx->prompts.texts("error"), QStringList{message});
        QVERIFY(!w().runInProgress());
        QVERIFY(w().DataSaved);
        QVERIFY(w().Panel5->text().isEmpty());
    }

    // Esc stops a run from the window and from the axis fields; idle it does nothing.
    void escapeStops()
    {
        startRun();
        w().Timer1Timer();
        QTest::keyClick(w().Edit5, Qt::Key_Escape);
        QVERIFY(!w().runInProgress());
        QCOMPARE(fx->platform.beeps, 1);
        QTest::keyClick(w().Edit5, Qt::Key_Escape);
        QCOMPARE(fx->platform.beeps, 1);
    }

    // A count of points that cannot be stored is refused before the run starts.
    void plannedCountTooLarge()
    {
        w().Edit5->setText(QStringLiteral("1e12"));
        w().XYFactors();
        w().Measurement.Points.assign(3, TDataPoint{});
        w().Measurement.PointCount = 3;
        w().Edit8->setText(QStringLiteral("100"));
        w().BitBtn1->click();
        QVERIFY(!w().runInProgress());
        QCOMPARE(fx->prompts.count("error"), 1);
        QCOMPARE(w().Measurement.PointCount, 3);
        QVERIFY(w().Panel5->text().isEmpty());
    }

    // The new current is put out at once and recorded from the next point;
    // the current panel keeps the text of the start.
    void currentChangedDuringRun()
    {
        startRun();
        w().Timer1Timer();
        const qint32 before = w().Measurement.PointCount;
        w().Edit8->setText(QStringLiteral("200"));
        w().Timer1Timer();
        QCOMPARE(w().Measurement.Points[before - 1].Current, 1e-7);
        QCOMPARE(w().Measurement.Points.back().Current, 2e-7);
        QCOMPARE(w().Panel7->text(), QStringLiteral("100 nA"));
        QVERIFY(qAbs(fx->instrument.cellCurrent() - 2e-7) < 1e-9);
    }
};

STEPVANE_TEST(RunTest)
#include "run_test.moc"
