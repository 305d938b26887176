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
bool limitedReserve(std::vector<TDataPoint>& points, std::size_t count)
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
    std::vector<std::pair<qint32, TDataPoint>> stored;
    void pointStored(const TDataPoint& p, qint32 index) override { stored.push_back({index, p}); }
};

TickInputs inputs(double timeMax, bool stop)
{
    TickInputs in;
    in.currentValue = 1e-7;
    in.potentialZero = 2048;
    in.potentialScale = 0.001;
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
        MeasurementStore store;
        store.Period = 0.01;
        QVERIFY(startStore(store, 100));
        SteppingSource source;
        source.step = 1.0 / 16384; // exact in binary: about 61 µs per reading
        source.code = [](double t) { return 2048.0 + std::floor(t * 1000); }; // +1 code per ms
        Recorder sink;
        QCOMPARE(acquisitionTick(store, source, inputs(1.0, true), sink, clock), TickEnd::Continue);
        // The tick ends on the first reading at or past 0.11 s (0.11005 s),
        // which is later than the grid time 0.11 s: points 0 .. 11.
        QCOMPARE(store.Points.size(), 12);
        QCOMPARE(int(store.Points.span().size()), 12);
        QCOMPARE(sink.stored.front().first, 0);
        QCOMPARE(store.Points[0].Time, 0.0);
        QCOMPARE(store.Points[0].Current, 1e-7);
        // The first point is stored at the first reading later than 0 s,
        // from that single reading.
        QCOMPARE(store.Points[0].Potential, 0.0);
        QCOMPARE(store.Points[7].Time, 7 * 0.01);
        // Point 7 averages the readings after 60 ms up to the one past 70 ms.
        QVERIFY(qAbs(store.Points[7].Potential - 0.0655) < 0.001);
        // The sums carry over into the next tick until the next point.
        acquisitionTick(store, source, inputs(1.0, true), sink, clock);
        QCOMPARE(store.Points[12].Time, 0.12);
        QVERIFY(store.SampleCount > 0);
    }

    // An instrument slower than the period stores one point per reading,
    // each from a single reading, on the grid times.
    void slowInstrumentLagsOnGrid()
    {
        MeasurementStore store;
        store.Period = 0.001;
        QVERIFY(startStore(store, 1000));
        SteppingSource source;
        source.step = 0.005;
        Recorder sink;
        acquisitionTick(store, source, inputs(1.0, true), sink, clock);
        QCOMPARE(store.Points.size(), source.readings);
        QCOMPARE(store.SampleCount, 0);
        QCOMPARE(store.Points[5].Time, 5 * 0.001);
    }

    void plannedEndAndGrowth()
    {
        for (bool stop : {true, false}) {
            MeasurementStore store;
            store.Period = 0.1;
            QVERIFY(startStore(store, plannedPointCount(100, 0.1)));
            SteppingSource source;
            source.step = 0.01;
            Recorder sink;
            TickEnd end = TickEnd::Continue;
            for (int tick = 0; tick < 2000 && end == TickEnd::Continue && store.Points.size() < 1005; ++tick)
                end = acquisitionTick(store, source, inputs(100, stop), sink, clock);
            if (stop) {
                QCOMPARE(end, TickEnd::PlannedEnd);
                QCOMPARE(store.Points.size(), 1000);
                QVERIFY(qFuzzyCompare(store.Points.back().Time, 99.9));
            } else {
                QCOMPARE(end, TickEnd::Continue);
                QCOMPARE(store.Points.capacity(), 2000);
                QVERIFY(store.Points.size() >= 1005);
            }
        }
    }

    // Growing by a small planned count many times reallocates only a few
    // times (geometric underneath); an impossible growth changes nothing.
    void growthIsGeometric()
    {
        MeasurementStore store;
        QVERIFY(startStore(store, 10));
        int reallocations = 0;
        const TDataPoint* data = store.Points.span().data();
        for (int i = 0; i < 10000; ++i) {
            while (store.Points.size() < store.Points.capacity())
                store.Points.append({});
            QCOMPARE(store.Points.grow(10), GrowResult::Grown);
            if (store.Points.span().data() != data) {
                ++reallocations;
                data = store.Points.span().data();
            }
        }
        QCOMPARE(store.Points.capacity(), 100010);
        QVERIFY2(reallocations < 30, qPrintable(QString::number(reallocations)));
        QCOMPARE(store.Points.grow(std::numeric_limits<qint32>::max()), GrowResult::PointLimit);
        QCOMPARE(store.Points.capacity(), 100010);
        // A run that cannot be had leaves the previous points.
        const qint32 before = store.Points.size();
        QVERIFY(!startStore(store, -1));
        QCOMPARE(store.Points.size(), before);
    }

    // When the doubled room cannot be had, exactly the room needed is tried;
    // when that fails too, the cause is memory, not the point limit.
    void growthFallsBackToTheRoomNeeded()
    {
        MeasurementStore store;
        QVERIFY(startStore(store, 1000));
        for (int i = 0; i < 1000; ++i)
            store.Points.append({});
        memoryLimit = 1500; // doubling asks for 2000
        QCOMPARE(store.Points.grow(100, limitedReserve), GrowResult::Grown);
        QCOMPARE(store.Points.capacity(), 1100);
        const TDataPoint* data = store.Points.span().data();
        for (int i = 0; i < 100; ++i)
            store.Points.append({});
        QCOMPARE(store.Points.span().data(), data); // the room was there
        memoryLimit = 1100;
        QCOMPARE(store.Points.grow(1000, limitedReserve), GrowResult::NoMemory);
        QCOMPARE(store.Points.capacity(), 1100);
        QCOMPARE(store.Points.grow(std::numeric_limits<qint32>::max() - 1000, limitedReserve),
                 GrowResult::PointLimit);
    }

    // A clock that stands still for StalledTickLimit ticks ends the run; a
    // tick in which it moves starts the count again. Points stay.
    void stalledClockStopsTheRun()
    {
        MeasurementStore store;
        store.Period = 0.1;
        QVERIFY(startStore(store, 100));
        SteppingSource source;
        source.step = 0.001;
        Recorder sink;
        const TickInputs in = inputs(10, true);
        QCOMPARE(acquisitionTick(store, source, in, sink, clock), TickEnd::Continue);
        const qint32 stored = store.Points.size();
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
        QCOMPARE(store.Points.size(), stored);
    }

    // Readings taken once the port failed are not stored; the points before stay.
    void failedSourceStoresNothingMore()
    {
        MeasurementStore store;
        store.Period = 1.0 / 512;
        QVERIFY(startStore(store, 1000));
        SteppingSource source;
        source.step = 1.0 / 1024; // exact in binary
        source.failAfter = 21;
        Recorder sink;
        QCOMPARE(acquisitionTick(store, source, inputs(10, true), sink, clock), TickEnd::SourceFailed);
        QCOMPARE(store.Points.size(), 10); // at readings 1, 3, .. 19; the 21st failed
        QCOMPARE(int(sink.stored.size()), 10);
    }

    // The averaging counts more than 2^31 readings between two points (a
    // long period on a fast instrument) without overflowing.
    void sampleCountPastThirtyTwoBits()
    {
        MeasurementStore store;
        store.Period = 1e6;
        QVERIFY(startStore(store, 2));
        store.Points.append({});
        store.SampleCount = std::numeric_limits<qint32>::max();
        store.PotentialSum = 2148.0 * store.SampleCount;
        SteppingSource source;
        source.now = 1e6 + 1;
        source.code = [](double) { return 2148.0; };
        Recorder sink;
        QCOMPARE(acquisitionTick(store, source, inputs(1e6, true), sink, clock), TickEnd::PlannedEnd);
        QCOMPARE(store.Points.size(), 2);
        QVERIFY(qAbs(store.Points.back().Potential - 0.1) < 1e-9); // (2148 - 2048) × 1 mV
    }

    // A clock that stops (instrument removed) still ends the tick.
    void frozenClockEndsTick()
    {
        MeasurementStore store;
        store.Period = 0.1;
        QVERIFY(startStore(store, 10));
        SteppingSource source;
        source.step = 0;
        source.now = 0.5;
        Recorder sink;
        TickInputs in = inputs(1, true);
        in.wallLimitMs = 50;
        QCOMPARE(acquisitionTick(store, source, in, sink, clock), TickEnd::Continue);
        // The bound is looked at every 64 rounds: 50 readings of the clock.
        QCOMPARE(source.readings, 50 * 64);
        QCOMPARE(store.Points.size(), 5); // the points before the frozen 0.5 s, one per reading
    }
};

STEPVANE_TEST(MeasurementRunTest)
#include "measurementrun_test.moc"
