#include "testmain.h"

#include "core/mobrixtypes.h"
#include "instrument/instrument.h"
#include "instrument/buscycles.h"
#include "instrument/sim/simulatedinstrument.h"

#include <QTest>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {

struct FakeClock final : MonotonicClock {
    qint64 ms = 0;
    qint64 milliseconds() const override { return ms; }
};

SimulatedInstrument::Options quietOptions()
{
    SimulatedInstrument::Options options;
    options.noiseCodes = 0.0;
    return options;
}

// The whole stack over a simulated instrument.
struct Rig {
    explicit Rig(const SimulatedInstrument::Options& options = quietOptions())
        : sim(options), ops(sim, selection, calibration, clock)
    {
    }
    SimulatedInstrument sim;
    StoredHardwareSelection selection;
    StoredCalibration calibration;
    FakeClock clock;
    InstrumentOps ops;

    double volts() { return ops.potential.volts(ops.getPotential()); }
};

} // namespace

class SimulatedInstrumentTest : public QObject {
    Q_OBJECT
private slots:
    void probesPass_data()
    {
        QTest::addColumn<int>("selection");
        QTest::addColumn<int>("ident");
        QTest::newRow("Mobrix2, $4B") << 0 << 0x4B;
        QTest::newRow("Mobrix2, $4A") << 0 << 0x4A;
        QTest::newRow("cards") << 1 << 0x4B;
    }
    void probesPass()
    {
        QFETCH(int, selection);
        QFETCH(int, ident);
        auto options = quietOptions();
        options.galvanostatIdent = quint8(ident);
        Rig rig(options);
        rig.selection.timer = selection;
        rig.selection.galvanostat = selection;
        QCOMPARE(rig.ops.readyError(), 0);
        if (selection == 0)
            QVERIFY(rig.sim.timerRunning()); // the probe leaves the timer counting
    }

    void faults_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("selection");
        QTest::addColumn<QString>("message");
        QTest::newRow("timer absent") << 0 << 0 << "Timer module error";
        QTest::newRow("clock frozen") << 1 << 0 << "Timer module error";
        QTest::newRow("galvanostat absent") << 2 << 0 << "Galvanostat module error";
        QTest::newRow("converter absent") << 3 << 0 << "Galvanostat module error";
        QTest::newRow("bus unpowered") << 4 << 0 << "Device not ready";
        QTest::newRow("cards absent") << 5 << 1 << "Device not ready";
    }
    void faults()
    {
        QFETCH(int, fault);
        QFETCH(int, selection);
        QFETCH(QString, message);
        SimulatedInstrument::Faults f;
        bool* flags[] = {&f.timerAbsent, &f.clockFrozen, &f.galvanostatAbsent,
                         &f.converterAbsent, &f.busUnpowered, &f.cardsAbsent};
        *flags[fault] = true;
        Rig rig;
        rig.sim.setFaults(f);
        rig.selection.timer = selection;
        rig.selection.galvanostat = selection;
        QCOMPARE(InstrumentOps::readyMessage(rig.ops.readyError()), message);
        // Cleared again, the instrument answers.
        rig.sim.setFaults({});
        QCOMPARE(rig.ops.readyError(), 0);
    }

    void converterStuckBusy()
    {
        Rig rig;
        rig.sim.setFaults({.converterStuckBusy = true});
        QCOMPARE(rig.ops.readyError(), 0); // the probes do not see it
        rig.ops.deviceOn(0.0, 0.2, -1);
        QVERIFY(rig.ops.getPotential() >= 4096.0);
    }

    // A conversion is busy for 10 µs: with 1 µs per port access the first
    // status read (7 µs after the start strobe) finds it busy, the second
    // ready: one potential costs 6 + 2 × 7 + 7 accesses.
    void conversionBusyTime()
    {
        Rig rig;
        rig.ops.deviceOn(0.0, 0.2, -1);
        const quint64 before = rig.sim.accessCount();
        const double code = rig.ops.getPotential();
        QCOMPARE(rig.sim.accessCount() - before, quint64(27));
        QVERIFY(code < 4096.0);
    }

    // The galvanostat off (no working mode written), the cell rests; each
    // range converts it within one code, clamped at its ends.
    void potentialOnEachRange_data()
    {
        QTest::addColumn<double>("span");
        QTest::addColumn<double>("rest");
        QTest::newRow("range 0, positive") << 6.0 << 0.0215;
        QTest::newRow("range 1, positive") << 1.0 << 0.0215;
        QTest::newRow("range 2, positive") << 0.2 << 0.0215;
        QTest::newRow("range 3, positive") << 0.05 << 0.0215;
        QTest::newRow("range 0, negative") << 6.0 << -0.750;
        QTest::newRow("range 1, negative") << 1.0 << -0.4;
        QTest::newRow("range 2, negative") << 0.2 << -0.123;
        QTest::newRow("range 3, negative") << 0.05 << -0.0777;
        QTest::newRow("range 3, above its end") << 0.05 << 0.35;
        QTest::newRow("range 3, below its end") << 0.05 << -0.35;
    }
    void potentialOnEachRange()
    {
        QFETCH(double, span);
        QFETCH(double, rest);
        auto options = quietOptions();
        // Move the couple so that the cell rests at `rest`; the background
        // processes far away.
        CellModel plain(options.cell);
        options.cell.formalPotential += rest - plain.restPotential();
        options.cell.anodicLimit = 5.0;
        options.cell.cathodicLimit = -5.0;
        Rig rig(options);
        rig.ops.deviceOn(0.0, span, -1);
        const int range = rig.ops.potentialRange;
        QCOMPARE(rig.sim.potentialRange(), range);
        QVERIFY(!rig.sim.galvanostatOn());
        const double code = rig.ops.getPotential();
        QVERIFY(qAbs(rig.sim.lastSampleVolts() - rest) < 1e-9);
        const double exact =
            std::clamp(rest / mobrix::PotentialCodeVolts[std::size_t(range)] + 2048.0, 0.0, 4095.0);
        QVERIFY2(qAbs(code - exact) <= 0.5, qPrintable(QStringLiteral("%1 vs %2").arg(code).arg(exact)));
    }

    // Each run starts from a stirred cell: after a run past its transition
    // the next run reads what the first one read at its start, while within
    // a run the cell keeps its state (the potential stays high).
    void eachRunStartsAtRest()
    {
        Rig rig;
        rig.ops.deviceOn(400e-9, 0.2, 0);
        QVERIFY(rig.sim.galvanostatOn());
        rig.ops.getPotential();
        const double start = rig.sim.lastSampleVolts();
        rig.sim.advanceTime(8.0);
        rig.ops.getPotential();
        const double later = rig.sim.lastSampleVolts();
        QVERIFY2(later > start + 0.1, qPrintable(QStringLiteral("%1 V, then %2 V").arg(start).arg(later)));
        rig.ops.deviceOff();
        rig.ops.deviceOn(400e-9, 0.2, 0);
        rig.ops.getPotential();
        QVERIFY2(qAbs(rig.sim.lastSampleVolts() - start) < 1e-3,
                 qPrintable(QStringLiteral("%1 V, first run %2 V").arg(rig.sim.lastSampleVolts()).arg(start)));
    }

    void timerCountsTenMicroseconds()
    {
        Rig rig;
        rig.ops.deviceOn(0.0, 0.2, -1);
        rig.sim.advanceTime(2.5);
        const double t1 = rig.ops.deviceGetTime();
        QVERIFY2(t1 >= 2.5 && t1 < 2.5001, qPrintable(QString::number(t1, 'f', 6)));
        // One time read is six bus reads, 42 accesses of 1 µs: 4 or 5 steps of 10 µs.
        const double step = rig.ops.deviceGetTime() - t1;
        QVERIFY2(qAbs(step - 0.00004) < 1e-9 || qAbs(step - 0.00005) < 1e-9,
                 qPrintable(QString::number(step, 'g', 12)));
        rig.ops.deviceOff();
        QVERIFY(!rig.sim.timerRunning());
        QCOMPARE(rig.sim.timerCount(), quint32(0));
        QVERIFY(!rig.sim.galvanostatOn());
    }

    // The simulated counter is not latched either: every byte read sees the
    // count of its own moment. Read as a tick does (time, then a conversion,
    // under 0.2 ms a round), the time goes on in small steps: a mixed count
    // would jump 2.56 ms ahead and then step back (or hold).
    void timeNeverStepsBack()
    {
        Rig rig;
        rig.ops.deviceOn(0.0, 0.2, -1);
        double last = rig.ops.deviceGetTime();
        for (int i = 0; i < 5000; ++i) {
            const double t = rig.ops.deviceGetTime();
            QVERIFY2(t >= last && t - last < 0.0002,
                     qPrintable(QStringLiteral("read %1: %2 after %3")
                                    .arg(i)
                                    .arg(t, 0, 'f', 5)
                                    .arg(last, 0, 'f', 5)));
            last = t;
            rig.ops.getPotential();
        }
        QVERIFY(last > 0.2);
    }

    // A run crosses 2^31 counts (5 h 58 min) and 2^32 (11 h 56 min) with its
    // time going on in 10 µs steps.
    void timeGoesOnAcrossTheWrap_data()
    {
        QTest::addColumn<double>("below");
        QTest::newRow("2^31") << 21474.8;
        QTest::newRow("2^32") << 42949.6;
    }
    void timeGoesOnAcrossTheWrap()
    {
        QFETCH(double, below);
        Rig rig;
        rig.ops.deviceOn(0.0, 0.2, -1);
        // Ticks read the time every 0.11 s; far apart reads are enough as
        // long as they are less than 2^31 counts apart.
        for (double t = 1000.0; t < below; t += 1000.0) {
            rig.sim.advanceTime(1000.0);
            rig.ops.deviceGetTime();
        }
        rig.sim.advanceTime(below - rig.ops.deviceGetTime());
        double last = rig.ops.deviceGetTime();
        QVERIFY(last < below + 0.01);
        while (last < below + 0.1) {
            const double t = rig.ops.deviceGetTime();
            QVERIFY2(t >= last && t - last < 0.0001, qPrintable(QString::number(t, 'f', 5)));
            last = t;
        }
        QVERIFY(qAbs(last - rig.sim.seconds()) < 0.01);
    }

    void directCyclesReachTheModules()
    {
        Rig rig;
        QCOMPARE(DirectReadPort(rig.sim, 0x96), quint8(0xF8));
        QCOMPARE(DirectReadPort(rig.sim, 0xAE), quint8(0x4B));
        DirectSetPort(rig.sim, 0x96, 14);
        DirectSetPort(rig.sim, 0x94, 0x0C);
        DirectSetPort(rig.sim, 0x95, 0x01);
        DirectSetPort(rig.sim, 0xAE, 32 * 3 + 17);
        QCOMPARE(rig.sim.potentialRange(), 3);
        QCOMPARE(rig.sim.currentCode(), 3073);
        QVERIFY(rig.sim.galvanostatOn());
        QCOMPARE(rig.sim.cellCurrent(), 1025 * 9.76e-10);
        // A direct status read lasts 71 µs: the conversion is done by then.
        DirectSetPort(rig.sim, 0x97, 0);
        QVERIFY(DirectReadPort(rig.sim, 0x95) < 16);
    }

    // Default cell, default settings of the program: 100 nA, axis 0-200 mV
    // (range "0.5 V"), 2 electrodes. The curve starts inside the window,
    // rises through the plateau of the couple, turns up steeply at the
    // transition and levels off below the window's top.
    void defaultCurveShowsTheTransition()
    {
        Rig rig;
        rig.ops.deviceOn(1e-7, 0.2, 0);
        QCOMPARE(rig.ops.potentialRange, 2);
        QVERIFY(qAbs(rig.sim.cellCurrent() - 1e-7) < 1e-10);
        std::vector<double> curve; // mean of 20 readings each second, V
        for (int second = 0; second <= 100; ++second) {
            double sum = 0.0;
            for (int i = 0; i < 20; ++i)
                sum += rig.volts();
            curve.push_back(sum / 20.0);
            rig.sim.advanceTime(1.0);
        }
        QVERIFY2(curve[0] > 0.0 && curve[0] < 0.05, qPrintable(QString::number(curve[0])));
        QVERIFY(curve[20] > 0.05 && curve[20] < 0.1);
        QVERIFY(curve[100] > 0.15 && curve[100] < 0.2);
        auto rise = [&](int t) { return curve[std::size_t(t)] - curve[std::size_t(t) - 1]; };
        int steepest = 10; // after the double layer has charged
        for (int t = 1; t <= 100; ++t) {
            QVERIFY2(rise(t) > -0.001, qPrintable(QString::number(t)));
            if (t > 10 && rise(t) > rise(steepest))
                steepest = t;
        }
        // The transition: well inside 100 s, and far steeper than the plateau.
        QVERIFY2(steepest > 30 && steepest < 60, qPrintable(QString::number(steepest)));
        QVERIFY(rise(steepest) > 5.0 * rise(20));
        rig.ops.deviceOff();
        QCOMPARE(rig.sim.cellCurrent(), 0.0);
    }

    void noiseIsSeeded()
    {
        auto options = quietOptions();
        options.noiseCodes = 2.0;
        auto codes = [&](quint32 seed) {
            options.seed = seed;
            Rig rig(options);
            rig.ops.deviceOn(0.0, 0.05, -1);
            std::vector<double> values;
            for (int i = 0; i < 200; ++i)
                values.push_back(rig.ops.getPotential());
            return values;
        };
        const std::vector<double> a = codes(7);
        QVERIFY(a == codes(7));
        QVERIFY(a != codes(8));
        const auto [lo, hi] = std::minmax_element(a.begin(), a.end());
        QVERIFY(*hi - *lo >= 4 && *hi - *lo <= 20);
        double mean = 0.0;
        for (double v : a)
            mean += v / double(a.size());
        CellModel cell;
        QVERIFY(qAbs(mean - (cell.restPotential() / 0.00009765 + 2048.0)) < 0.5);
    }

    // In real time the instrument keeps the wall clock, whether its port
    // accesses come faster than the bus (they wait for it) or slower (time
    // follows the clock), and no access takes less than the bus time. The
    // clock here is a counter moved on by each reading of it.
    void realTimeKeepsTheWallClock_data()
    {
        QTest::addColumn<qint64>("nsPerReading");
        QTest::newRow("accesses faster than the bus") << qint64(150);
        QTest::newRow("accesses slower than the bus") << qint64(2500);
    }
    void realTimeKeepsTheWallClock()
    {
        QFETCH(qint64, nsPerReading);
        auto wall = std::make_shared<qint64>(1'000'000'000);
        SimulatedInstrument::Options options = SimulatedInstrument::realTimeOptions();
        options.realTimeNs = [wall, nsPerReading] { return *wall += nsPerReading; };
        SimulatedInstrument sim(options);
        const qint64 origin = *wall;
        double before = sim.seconds();
        double shortest = 1.0;
        for (int i = 0; i < 100000; ++i) {
            sim.read(0x378);
            shortest = std::min(shortest, sim.seconds() - before);
            before = sim.seconds();
        }
        const double wallSeconds = double(*wall - origin) * 1e-9;
        QVERIFY2(qAbs(sim.seconds() - wallSeconds) <= 1e-3 * wallSeconds,
                 qPrintable(QStringLiteral("instrument %1 s, wall clock %2 s").arg(sim.seconds()).arg(wallSeconds)));
        QVERIFY(shortest >= 1e-6 - 1e-12);
    }

    // Sand's law for the couple alone (no double layer, background far).
    void cellFollowsSandsLaw()
    {
        CellParameters p;
        p.doubleLayer = 0.0;
        p.anodicLimit = 5.0;
        p.cathodicLimit = -5.0;
        CellModel cell(p);
        const double rtnf = 8.314462618 * p.temperature / (p.electrons * 96485.33212);
        double t = 0.0;
        for (double until : {1.0, 10.0, 20.0, 30.0, 38.0, 39.5}) {
            cell.advance(until - t, p.sandCurrent);
            t = until;
            const double x = std::sqrt(t / p.sandTime);
            const double e = p.formalPotential + rtnf * std::log((p.bulkRatio + x) / (1.0 - x));
            QVERIFY2(qAbs(cell.interfacePotential() - e) < 1e-4,
                     qPrintable(QStringLiteral("t %1: %2 vs %3").arg(t).arg(cell.interfacePotential()).arg(e)));
            QVERIFY(qAbs(cell.reactantFraction() - (1.0 - x)) < 1e-3);
        }
        // Past the transition the couple cannot carry the current.
        cell.advance(1.0, p.sandCurrent);
        QVERIFY(cell.interfacePotential() > 1.0);
    }

    void cellIsStableForAnyStep_data()
    {
        QTest::addColumn<double>("current");
        QTest::addColumn<double>("duration");
        QTest::newRow("100 nA, 30 s") << 1e-7 << 30.0;
        QTest::newRow("100 nA, 60 s (past the transition)") << 1e-7 << 60.0;
        QTest::newRow("-1 uA, 5 s") << -1e-6 << 5.0;
    }
    void cellIsStableForAnyStep()
    {
        QFETCH(double, current);
        QFETCH(double, duration);
        CellModel fine;
        for (int i = 0; i < int(duration * 1000); ++i)
            fine.advance(0.001, current);
        CellModel coarse;
        coarse.advance(duration, current);
        QVERIFY2(qAbs(fine.interfacePotential() - coarse.interfacePotential()) < 1e-3,
                 qPrintable(QStringLiteral("%1 vs %2").arg(fine.interfacePotential()).arg(coarse.interfacePotential())));
        // A day at 1 mA in one call stays bounded by the background process.
        CellModel hard;
        hard.advance(86400.0, 1e-3);
        QVERIFY(std::isfinite(hard.interfacePotential()));
        QVERIFY(hard.interfacePotential() < hard.parameters().anodicLimit + 0.5);
    }
};

STEPVANE_TEST(SimulatedInstrumentTest)
#include "simulatedinstrument_test.moc"
