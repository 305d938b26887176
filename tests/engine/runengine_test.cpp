#include "testmain.h"

#include "core/currentprogram.h"
#include "data/pemfile.h"
#include "engine/runengine.h"
#include "instrument/sim/simulatedinstrument.h"
#include "support/programfixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A run engine over the simulated instrument on virtual time, with its
// journal in a folder of its own; the acquisition is paced.
struct Engine {
    QTemporaryDir folder;
    SimulatedInstrument instrument;
    InstrumentClock clock{instrument};
    RunEngine engine{instrument, clock, folder.filePath(QStringLiteral("stepvane-journal.pem")), true};

    Engine()
    {
        engine.setPaced(true);
        engine.document().setPeriod(0.1);
        engine.setHeaderSource([] { return PemWriteInput(); });
    }
    QString start(double timeMax = 10, bool stopIfMaxTime = true)
    {
        RunRequest request;
        request.current = 1e-7;
        request.potentialSpan = 0.2;
        request.workingModeRow = 0;
        request.timeMax = timeMax;
        request.stopIfMaxTime = stopIfMaxTime;
        return engine.start(request);
    }
    RunDelivery tick()
    {
        engine.stepAcquisition();
        return engine.deliver();
    }
    bool journalExists() const { return QFile::exists(engine.journalPath()); }
    qsizetype journalPoints() const
    {
        PemReadResult file;
        QString error;
        return readPemFile(engine.journalPath(), file, &error) ? file.dataLineCount : -1;
    }
};

} // namespace

// The rules of a run's life, without a window: what Run refuses, what each
// event does to the saved state and the journal, and how a run ends.
class RunEngineTest : public QObject {
    Q_OBJECT
private slots:
    // Run refuses, and changes nothing, when the instrument cannot measure
    // what is asked.
    void startRefusals_data()
    {
        QTest::addColumn<bool>("timerAbsent");
        QTest::addColumn<double>("period");
        QTest::addColumn<double>("timeMax");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("timer absent") << true << 0.1 << 10.0 << "Timer module error";
        QTest::newRow("period shorter than a reading") << false << 1e-6 << 10.0 << "The period 0.001 ms is too short";
        QTest::newRow("points beyond 32 bits") << false << 1e-3 << 1e12 << "A run of more than 2147483647 points";
    }
    void startRefusals()
    {
        QFETCH(bool, timerAbsent);
        QFETCH(double, period);
        QFETCH(double, timeMax);
        QFETCH(QString, refusal);
        Engine e;
        SimulatedInstrument::Faults faults;
        faults.timerAbsent = timerAbsent;
        e.instrument.setFaults(faults);
        e.engine.loadPoints({{0, 1e-7, 0.01}});
        e.engine.document().setPeriod(period);
        const QString refused = e.start(timeMax);
        QVERIFY2(refused.startsWith(refusal), qPrintable(refused));
        QVERIFY(!e.engine.running());
        QCOMPARE(e.engine.document().points().size(), 1);
        QVERIFY(!e.instrument.galvanostatOn());
        QVERIFY(!e.journalExists());
    }

    // What the saved state and the journal are after a sequence of events.
    void sequences_data()
    {
        QTest::addColumn<QString>("events");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("journal");
        QTest::newRow("run started: nothing to lose yet") << "run" << true << true;
        QTest::newRow("a tick stores points") << "run tick" << false << true;
        QTest::newRow("stopped, unsaved: the journal stays") << "run tick stop" << false << true;
        QTest::newRow("saved after the run: no journal") << "run tick stop save" << true << false;
        QTest::newRow("saved during the run: journal goes on") << "run tick save" << true << true;
        QTest::newRow("saved during the run, then a point") << "run tick save tick" << false << true;
        QTest::newRow("discarded") << "run tick stop discard" << false << false;
        QTest::newRow("opened after the run") << "run tick stop open" << true << false;
        QTest::newRow("new during the run") << "run tick new" << true << true;
        QTest::newRow("closing unsaved: kept for the next start") << "run tick close" << false << true;
        QTest::newRow("closing saved: nothing left") << "run tick stop save close" << true << false;
    }
    void sequences()
    {
        QFETCH(QString, events);
        Engine e;
        for (const QString& event : events.split(' ')) {
            if (event == "run")
                QCOMPARE(e.start(), QString());
            else if (event == "tick")
                QVERIFY(e.tick().count > 0);
            else if (event == "stop")
                QVERIFY(e.engine.stop().ended);
            else if (event == "save")
                QCOMPARE(e.engine.pointsSaved(), QString());
            else if (event == "discard")
                QCOMPARE(e.engine.pointsDiscarded(), QString());
            else if (event == "open")
                QCOMPARE(e.engine.replacePoints({{0, 1e-7, 0.01}}), QString());
            else if (event == "new")
                QCOMPARE(e.engine.replacePoints({}), QString());
            else if (event == "close")
                QCOMPARE(e.engine.closing(), QString());
        }
        QTEST(e.engine.document().saved(), "saved");
        QTEST(e.journalExists(), "journal");
        e.engine.stop();
    }

    // The journal holds every point a finished tick stored; Stop switches
    // the instrument off and finishes it.
    void journalFollowsTheRun()
    {
        Engine e;
        QCOMPARE(e.start(), QString());
        QVERIFY(e.instrument.galvanostatOn());
        for (int i = 0; i < 5; ++i)
            e.tick();
        const RunDelivery end = e.engine.stop();
        QVERIFY(end.ended);
        QCOMPARE(end.end.reason, TickEnd::Continue);
        QCOMPARE(end.end.missedPeriods, qint64(0));
        QVERIFY(!e.instrument.galvanostatOn());
        QVERIFY(!e.engine.running());
        QCOMPARE(e.journalPoints(), qsizetype(e.engine.document().points().size()));
    }

    // The planned end comes by itself, with no message; a fault ends the run
    // with its message and keeps the points.
    void ends_data()
    {
        QTest::addColumn<bool>("fault");
        QTest::addColumn<int>("reason");
        QTest::addColumn<QString>("message");
        QTest::newRow("planned end") << false << int(TickEnd::PlannedEnd) << "";
        QTest::newRow("converter stuck") << true << int(TickEnd::ConverterBusy) << "Converter module error";
    }
    void ends()
    {
        QFETCH(bool, fault);
        QFETCH(int, reason);
        QFETCH(QString, message);
        Engine e;
        QCOMPARE(e.start(1.0), QString());
        qint64 delivered = e.tick().count;
        if (fault) {
            SimulatedInstrument::Faults faults;
            faults.converterStuckBusy = true;
            e.instrument.setFaults(faults);
        }
        RunDelivery d;
        for (int i = 0; i < 100 && !d.ended; ++i) {
            d = e.tick();
            delivered += d.count;
        }
        QVERIFY(d.ended);
        QCOMPARE(int(d.end.reason), reason);
        QVERIFY2(message.isEmpty() ? d.end.message.isEmpty() : d.end.message.startsWith(message),
                 qPrintable(d.end.message));
        // Every point the deliveries brought is kept, and no other.
        QCOMPARE(qint64(e.engine.document().points().size()), delivered);
        QVERIFY(!e.instrument.galvanostatOn());
    }

    // Every set-point change reaches the owner in a delivery, also those of
    // the tick that ends the run (the delivery that finishes it takes the
    // outbox a second time): what the deliveries brought is the record.
    void deliveriesBringEveryChange()
    {
        Engine e;
        RunRequest request;
        request.potentialSpan = 0.2;
        request.workingModeRow = 0;
        request.timeMax = 10;
        request.program = parseCurrentProgram({"Level 100,0.3", "Level -100,0.3"}, ProgramUnits{}).steps;
        QCOMPARE(request.program.size(), std::size_t(2));
        QCOMPARE(e.engine.start(request), QString());
        AppliedRecord delivered = e.engine.document().applied(); // the start
        RunDelivery d;
        for (int i = 0; i < 100 && !d.ended; ++i) {
            d = e.tick();
            delivered.insert(delivered.end(), d.changes.begin(), d.changes.end());
        }
        QVERIFY(d.ended);
        QCOMPARE(int(d.end.reason), int(TickEnd::ProgramEnd));
        const AppliedRecord& record = e.engine.document().applied();
        QCOMPARE(record.size(), std::size_t(3));
        QCOMPARE(record.back().cause, AppliedChange::Cause::End);
        QCOMPARE(delivered.size(), record.size());
        QCOMPARE(delivered.back().cause, AppliedChange::Cause::End);
    }

    // A new current reaches the instrument between two readings and is
    // recorded with its time: the point under way records the mean over its
    // readings, the points after it the new current.
    void currentChangedDuringTheRun()
    {
        Engine e;
        QCOMPARE(e.start(), QString());
        e.tick();
        e.engine.setCurrent(2e-7, 0.2, 0);
        e.tick();
        e.tick();
        QCOMPARE(e.engine.document().points().back().current, 2e-7);
        const AppliedRecord& record = e.engine.document().applied();
        QCOMPARE(record.size(), std::size_t(2));
        QCOMPARE(record[1].cause, AppliedChange::Cause::Typed);
        QCOMPARE(record[1].current, 2e-7);
        QVERIFY(record[1].time > 0);
        QVERIFY(qAbs(e.instrument.cellCurrent() - 2e-7) < 1e-9);
        e.engine.stop();
    }

    // New during a run empties the store; the run goes on at its own times
    // (no point is made for the periods before), and the journal starts anew
    // with the points that follow.
    void newDuringTheRunKeepsTheTimes()
    {
        Engine e;
        QCOMPARE(e.start(), QString());
        for (int i = 0; i < 5; ++i)
            e.tick();
        const double last = e.engine.document().points().back().time;
        QCOMPARE(e.engine.replacePoints({}), QString());
        QVERIFY(e.engine.document().points().empty());
        e.tick();
        e.tick();
        const std::span<const DataPoint> points = e.engine.document().points().span();
        QVERIFY(!points.empty());
        QVERIFY(points.front().time > last);
        QCOMPARE(e.journalPoints(), qsizetype(points.size()));
        e.engine.stop();
    }

    // A period changed during the run applies from the point after the
    // one under way; the times go on from there, none goes back.
    void periodChangedDuringTheRun()
    {
        Engine e;
        QCOMPARE(e.start(100), QString());
        e.tick();
        e.tick();
        const qint32 before = e.engine.document().points().size();
        const double last = e.engine.document().points().back().time;
        e.engine.setPeriod(0.05);
        for (int i = 0; i < 3; ++i)
            e.tick();
        const std::span<const DataPoint> points = e.engine.document().points().span();
        QCOMPARE(points[std::size_t(before)].time, last + 0.1); // the point under way
        for (std::size_t i = std::size_t(before) + 1; i < points.size(); ++i)
            QVERIFY(qAbs(points[i].time - points[i - 1].time - 0.05) < 1e-9);
        e.engine.stop();
    }
};

STEPVANE_TEST(RunEngineTest)
#include "runengine_test.moc"
