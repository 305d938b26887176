#include "testmain.h"

#include "core/measurementrun.h"

#include <QTest>
#include <functional>

namespace {

// An instrument whose clock advances by a fixed step at every time reading
// and whose potential codes come from a function of that time.
struct SteppingSource final : AcquisitionSource {
    double now = 0;
    double step = 50e-6; // s per time reading
    std::function<double(double)> code = [](double) { return 2048.0; };
    int readings = 0;
    int failAfter = -1; // readings after which the port fails; -1 never
    bool failed() const override { return failAfter >= 0 && readings >= failAfter; }
    double deviceGetTime() override
    {
        const double t = now;
        now += step;
        return t;
    }
    double getPotential() override
    {
        ++readings;
        return code(now);
    }
};

// Memory that runs out above a number of points.
std::size_t memoryLimit = 0;
bool limitedReserve(std::vector<DataPoint>& points, std::size_t count)
{
    if (count > memoryLimit)
        return false;
    return reservePoints(points, count);
}

// Real time that passes only when read: 1 ms per reading.
struct SteppingClock final : MonotonicClock {
    mutable qint64 ms = 0;
    qint64 milliseconds() const override { return ms++; }
};

struct Recorder final : PointSink {
    std::vector<std::pair<qint32, DataPoint>> stored;
    void pointStored(const DataPoint& p, qint32 index) override { stored.push_back({index, p}); }
    int size() const { return int(stored.size()); }
    const DataPoint& operator[](int i) const { return stored[std::size_t(i)].second; }
};

// A run's acquisition at `period` over `planned` periods, at 100 nA.
AcquisitionState state(double period, qint64 planned)
{
    AcquisitionState s;
    s.period = period;
    s.currentValue = 1e-7;
    if (!startAcquisition(s, planned))
        qFatal("no run of %lld periods", planned);
    return s;
}

TickInputs inputs(double timeMax, bool stop)
{
    TickInputs in;
    in.potential = {2048, 0.001}; // 1 mV per code from mid-scale
    in.timeMax = timeMax;
    in.stopIfMaxTime = stop;
    return in;
}

} // namespace

class MeasurementRunTest : public QObject {
    Q_OBJECT
    SteppingClock clock;
private slots:
    void plannedCount_data()
    {
        QTest::addColumn<double>("timeMax");
        QTest::addColumn<double>("period");
        QTest::addColumn<qint64>("planned");
        QTest::newRow("100 s at 100 ms") << 100.0 << 0.1 << qint64(1000);
        QTest::newRow("half rounds to even") << 0.25 << 0.1 << qint64(2);
        QTest::newRow("below half a period") << 0.04 << 0.1 << qint64(1);
        QTest::newRow("negative axis") << -5.0 << 0.1 << qint64(1);
        QTest::newRow("beyond 32 bits") << 1e12 << 1e-3 << qint64(-1);
        QTest::newRow("not a number") << std::nan("") << 0.1 << qint64(1);
    }
    void plannedCount()
    {
        QFETCH(double, timeMax);
        QFETCH(double, period);
        QTEST(plannedPointCount(timeMax, period), "planned");
    }

    // Point i lies at i × Period and averages every reading since the
    // previous point, the storing reading included; sums carry over ticks.
    void pointsOnThePeriodGrid()
    {
        AcquisitionState store = state(0.01, 100);
        SteppingSource source;
        source.step = 1.0 / 16384; // exact in binary: about 61 µs per reading
        source.code = [](double t) { return 2048.0 + std::floor(t * 1000); }; // +1 code per ms
        Recorder sink;
        QCOMPARE(acquisitionTick(store, source, inputs(1.0, true), sink, clock), TickEnd::Continue);
        // The tick ends on the first reading at or past 0.11 s (0.11005 s),
        // which is later than the grid time 0.11 s: points 0 .. 11.
        QCOMPARE(sink.size(), 12);
        QCOMPARE(sink.stored.front().first, 0);
        QCOMPARE(sink[0].time, 0.0);
        QCOMPARE(sink[0].current, 1e-7);
        // The first point is stored at the first reading later than 0 s,
        // from that single reading.
        QCOMPARE(sink[0].potential, 0.0);
        QCOMPARE(sink[7].time, 7 * 0.01);
        // Point 7 averages the readings after 60 ms up to the one past 70 ms.
        QVERIFY(qAbs(sink[7].potential - 0.0655) < 0.001);
        // The sums carry over into the next tick until the next point.
        acquisitionTick(store, source, inputs(1.0, true), sink, clock);
        QCOMPARE(sink[12].time, 0.12);
        QVERIFY(store.sampleCount > 0);
        QCOMPARE(store.missedPeriods, qint64(0));
    }

    // An instrument slower than the period (or held up) leaves periods
    // without a reading: they get no point, and no later reading stands in
    // for them. Each point holds only readings of its own period, the one
    // under way at the period's end included.
    void periodsWithoutReadingGetNoPoint_data()
    {
        QTest::addColumn<double>("period");
        QTest::addColumn<double>("step");      // s per reading
        QTest::addColumn<double>("tolerance"); // CloseTolerance, s
        QTest::newRow("reading of 5 ms, period 1 ms") << 0.001 << 0.005 << 0.01;
        QTest::newRow("reading of 2.5 ms, period 1 ms, no tolerance known") << 0.001 << 0.0025 << qInf();
        QTest::newRow("reading of 1.5 ms, period 1 ms") << 0.001 << 0.0015 << 0.003;
        QTest::newRow("reading of 1.5 ms, period 1 ms, every reading held up") << 0.001 << 0.0015 << 0.001;
    }
    void periodsWithoutReadingGetNoPoint()
    {
        QFETCH(double, period);
        QFETCH(double, step);
        QFETCH(double, tolerance);
        AcquisitionState store = state(period, 1000);
        store.closeTolerance = tolerance;
        SteppingSource source;
        source.step = step;
        // The code tells when the reading was taken, in units of 0.1 ms (the
        // source's clock has moved on by one step when the potential is read).
        source.code = [step](double now) { return 2048.0 + (now - step) * 1e4; };
        Recorder sink;
        acquisitionTick(store, source, inputs(1.0, true), sink, clock);
        QVERIFY(sink.size() > 10);
        qint64 expectedIndex = 0;
        for (const auto& [index, point] : sink.stored) {
            QVERIFY(index >= expectedIndex);
            expectedIndex = index + 1;
            QCOMPARE(point.time, index * period);
            // The mean of the readings' times lies within the point's own
            // period, the reading under way at its end allowed.
            const double readingTime = point.potential / 0.001 * 1e-4;
            QVERIFY2(readingTime > point.time - period - 1e-12 && readingTime <= point.time + step + 1e-12,
                     qPrintable(QStringLiteral("point %1 at %2 s holds a reading of %3 s")
                                    .arg(index).arg(point.time).arg(readingTime)));
        }
        // Every period up to the last point either has its point or is counted.
        QCOMPARE(store.missedPeriods + sink.size(), store.nextIndex);
        QVERIFY(store.missedPeriods > 0);
    }

    // A tick held up for a long time (the thread was not scheduled) resumes
    // without filling the periods it missed.
    void heldUpTickFillsNothing()
    {
        AcquisitionState store = state(0.01, 1000);
        store.closeTolerance = 2 * 1e-4;
        SteppingSource source;
        source.step = 1e-4;
        Recorder sink;
        acquisitionTick(store, source, inputs(10.0, true), sink, clock);
        const int before = sink.size();
        source.now += 2.0; // two seconds without a reading
        acquisitionTick(store, source, inputs(10.0, true), sink, clock);
        // About 200 periods passed without a reading: each is counted, none has a point.
        QVERIFY2(store.missedPeriods >= 198 && store.missedPeriods <= 201, qPrintable(QString::number(store.missedPeriods)));
        QCOMPARE(store.missedPeriods + sink.size(), store.nextIndex);
        for (int i = before; i < sink.size(); ++i)
            QVERIFY(sink[i].time >= sink[before - 1].time);
        QVERIFY(sink[before].time >= 2.1);
    }

    void plannedEndAndGrowth()
    {
        for (bool stop : {true, false}) {
            AcquisitionState store = state(0.1, plannedPointCount(100, 0.1));
            SteppingSource source;
            source.step = 0.01;
            Recorder sink;
            TickEnd end = TickEnd::Continue;
            for (int tick = 0; tick < 2000 && end == TickEnd::Continue && sink.size() < 1005; ++tick)
                end = acquisitionTick(store, source, inputs(100, stop), sink, clock);
            if (stop) {
                QCOMPARE(end, TickEnd::PlannedEnd);
                QCOMPARE(sink.size(), 1000);
                QVERIFY(qFuzzyCompare(sink.stored.back().second.time, 99.9));
            } else {
                QCOMPARE(end, TickEnd::Continue);
                QCOMPARE(store.capacity, qint64(2000));
                QVERIFY(sink.size() >= 1005);
            }
        }
    }

    // Growing by a small planned count many times reallocates only a few
    // times (geometric underneath); an impossible growth changes nothing.
    void growthIsGeometric()
    {
        PointStore store;
        QVERIFY(store.start(10));
        int reallocations = 0;
        const DataPoint* data = store.span().data();
        for (int i = 0; i < 10000; ++i) {
            while (store.size() < store.capacity())
                store.append({});
            QCOMPARE(store.grow(10), GrowResult::Grown);
            if (store.span().data() != data) {
                ++reallocations;
                data = store.span().data();
            }
        }
        QCOMPARE(store.capacity(), 100010);
        QVERIFY2(reallocations < 30, qPrintable(QString::number(reallocations)));
        QCOMPARE(store.grow(std::numeric_limits<qint32>::max()), GrowResult::PointLimit);
        QCOMPARE(store.capacity(), 100010);
        // A run that cannot be had leaves the previous points.
        const qint32 before = store.size();
        QVERIFY(!store.start(-1));
        QCOMPARE(store.size(), before);
        AcquisitionState acquisition;
        QVERIFY(!startAcquisition(acquisition, -1));
        QVERIFY(!startAcquisition(acquisition, qint64(1) << 40));
    }

    // When the doubled room cannot be had, exactly the room needed is tried;
    // when that fails too, the cause is memory, not the point limit.
    void growthFallsBackToTheRoomNeeded()
    {
        PointStore store;
        QVERIFY(store.start(1000));
        for (int i = 0; i < 1000; ++i)
            store.append({});
        memoryLimit = 1500; // doubling asks for 2000
        QCOMPARE(store.grow(100, limitedReserve), GrowResult::Grown);
        QCOMPARE(store.capacity(), 1100);
        const DataPoint* data = store.span().data();
        for (int i = 0; i < 100; ++i)
            store.append({});
        QCOMPARE(store.span().data(), data); // the room was there
        memoryLimit = 1100;
        QCOMPARE(store.grow(1000, limitedReserve), GrowResult::NoMemory);
        QCOMPARE(store.capacity(), 1100);
        QCOMPARE(store.grow(std::numeric_limits<qint32>::max() - 1000, limitedReserve), GrowResult::PointLimit);
    }

    // A clock that stands still for StalledTickLimit ticks ends the run; a
    // tick in which it moves starts the count again. Points stay.
    void stalledClockStopsTheRun()
    {
        AcquisitionState store = state(0.1, 100);
        SteppingSource source;
        source.step = 0.001;
        Recorder sink;
        const TickInputs in = inputs(10, true);
        QCOMPARE(acquisitionTick(store, source, in, sink, clock), TickEnd::Continue);
        const int stored = sink.size();
        QVERIFY(stored > 0);
        source.step = 0; // frozen
        QCOMPARE(acquisitionTick(store, source, in, sink, clock), TickEnd::Continue);
        QCOMPARE(acquisitionTick(store, source, in, sink, clock), TickEnd::Continue);
        source.step = 1e-7; // moves a little, then stands again
        QCOMPARE(acquisitionTick(store, source, in, sink, clock), TickEnd::Continue);
        source.step = 0;
        QCOMPARE(acquisitionTick(store, source, in, sink, clock), TickEnd::Continue);
        QCOMPARE(acquisitionTick(store, source, in, sink, clock), TickEnd::Continue);
        QCOMPARE(acquisitionTick(store, source, in, sink, clock), TickEnd::ClockStopped);
        QCOMPARE(sink.size(), stored);
    }

    // Readings taken once the port failed are not stored; the points before stay.
    void failedSourceStoresNothingMore()
    {
        AcquisitionState store = state(1.0 / 512, 1000);
        SteppingSource source;
        source.step = 1.0 / 1024; // exact in binary
        source.failAfter = 21;
        Recorder sink;
        QCOMPARE(acquisitionTick(store, source, inputs(10, true), sink, clock), TickEnd::SourceFailed);
        QCOMPARE(sink.size(), 10); // at readings 1, 3, .. 19; the 21st failed
    }

    // The averaging counts more than 2^31 readings between two points (a
    // long period on a fast instrument) without overflowing.
    void sampleCountPastThirtyTwoBits()
    {
        AcquisitionState store = state(1e6, 2);
        store.nextIndex = 1;
        store.sampleCount = std::numeric_limits<qint32>::max();
        store.potentialSum = 2148.0 * store.sampleCount;
        SteppingSource source;
        source.now = 1e6 + 1;
        source.code = [](double) { return 2148.0; };
        Recorder sink;
        QCOMPARE(acquisitionTick(store, source, inputs(1e6, true), sink, clock), TickEnd::PlannedEnd);
        QCOMPARE(sink.size(), 1);
        QCOMPARE(sink.stored.back().first, 1);
        QVERIFY(qAbs(sink.stored.back().second.potential - 0.1) < 1e-9); // (2148 - 2048) × 1 mV
    }

    // A clock that stops (instrument removed) still ends the tick; the
    // periods before the frozen time had no reading and get no point.
    void frozenClockEndsTick()
    {
        AcquisitionState store = state(0.1, 10);
        SteppingSource source;
        source.step = 0;
        source.now = 0.5;
        Recorder sink;
        TickInputs in = inputs(1, true);
        in.wallLimitMs = 50;
        QCOMPARE(acquisitionTick(store, source, in, sink, clock), TickEnd::Continue);
        // The bound is looked at every 64 rounds: 50 readings of the clock.
        QCOMPARE(source.readings, 50 * 64);
        QCOMPARE(sink.size(), 0);
        QCOMPARE(store.missedPeriods, qint64(5)); // 0 .. 0.4 s; the readings belong to the period ending at 0.5 s
    }

    // Another thread's wish ends the tick before the next reading.
    void attentionEndsTheTickAtOnce()
    {
        AcquisitionState store = state(0.01, 1000);
        SteppingSource source;
        source.step = 1e-4;
        Recorder sink;
        TickAttention attention;
        TickInputs in = inputs(10, true);
        in.attention = &attention;
        attention.raised = true;
        QCOMPARE(acquisitionTick(store, source, in, sink, clock), TickEnd::Continue);
        QCOMPARE(source.readings, 0);
    }

    // The reading time is measured on the instrument's clock; the shortest
    // period follows from it, rounded up.
    void readingTimeAndShortestPeriod()
    {
        SteppingSource source;
        source.step = 37.5e-6;
        QVERIFY(qAbs(measureReadingTime(source) - 37.5e-6) < 1e-12);
        QVERIFY(qAbs(shortestPeriod(37.5e-6) - 57e-6) < 1e-15); // 1.5 readings, rounded up
        QCOMPARE(shortestPeriod(0.0), 0.0);
        SteppingSource frozen;
        frozen.step = 0;
        QCOMPARE(measureReadingTime(frozen), 0.0);
    }
};

STEPVANE_TEST(MeasurementRunTest)
#include "measurementrun_test.moc"
