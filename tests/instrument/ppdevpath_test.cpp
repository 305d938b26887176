#include "testmain.h"

#include "core/currentprogram.h"
#include "core/measurementrun.h"
#include "core/runcontroller.h"
#include "instrument/calibrationreadout.h"
#include "instrument/hardwareprobe.h"
#include "instrument/instrument.h"
#include "instrument/buscycles.h"
#include "instrument/portbackends.h"
#include "instrument/instrumentsource.h"
#include "instrument/ppdevportio.h"
#include "instrument/sim/simulatedinstrument.h"
#include "support/ppdevstandin.h"

#include <QTest>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <sys/ioctl.h> // before linux/parport.h
#include <linux/parport.h>

namespace {

using Call = PpdevStandIn::Call;

constexpr double AccessSeconds = 1e-6; // the simulator's cost of one port access

// Moves the simulator's clock on by one access for every port access of the
// program, whatever the path below makes of it: the simulator's own
// accounting, kept when the path is the driver's. The direction switches
// that ppdev adds then take no instrument time, so a comparison with the
// direct backend sees only what the translation changes; what they cost on
// a real port is counted by the stand-in.
class ProgramAccessClock final : public PortIo {
public:
    ProgramAccessClock(PortIo& inner, SimulatedInstrument& sim) : inner_(inner), sim_(sim) {}
    quint8 read(quint16 port) override
    {
        sim_.advanceTime(AccessSeconds);
        return inner_.read(port);
    }
    void write(quint16 port, quint8 value) override
    {
        sim_.advanceTime(AccessSeconds);
        inner_.write(port, value);
    }

private:
    PortIo& inner_;
    SimulatedInstrument& sim_;
};

// The simulated instrument reached one of two ways: by its own direct
// backend, or through PpdevPortIo over the ppdev stand-in on its ports.
struct Rig {
    enum Path { Direct, Ppdev };

    // secondsPerIoctl > 0: the instrument's time is the driver's, that much
    // for every register ioctl, as on a real port; else the simulator's own
    // charge per access of the program.
    explicit Rig(Path path, SimulatedInstrument::Options options = {}, double secondsPerIoctl = 0.0)
    {
        if (path == Direct) {
            sim = std::make_unique<SimulatedInstrument>(options);
            io = sim.get();
            backend = sim.get();
            return;
        }
        options.accessSeconds = 0.0; // charged by `clocked`
        sim = std::make_unique<SimulatedInstrument>(options);
        device = std::make_unique<PpdevStandIn>(*sim);
        ppdev = std::make_unique<PpdevPortIo>(QStringLiteral("/dev/parport0"), *device);
        clocked = std::make_unique<ProgramAccessClock>(*ppdev, *sim);
        opened = ppdev->open(&openReason);
        io = clocked.get();
        if (secondsPerIoctl > 0.0) {
            device->chargeTime(sim.get(), secondsPerIoctl);
            io = ppdev.get();
        }
        backend = ppdev.get();
    }

    std::unique_ptr<SimulatedInstrument> sim;
    std::unique_ptr<PpdevStandIn> device;
    std::unique_ptr<PpdevPortIo> ppdev;
    std::unique_ptr<ProgramAccessClock> clocked;
    PortIo* io = nullptr;            // what the program's operations go through
    const PortIo* backend = nullptr; // whose failure() stops a run
    bool opened = true;
    QString openReason;
};

// Real time that passes only when looked at: the tick's real-time bound
// (250 ms) ends a tick only when the instrument clock stands still.
struct LookedAtClock final : MonotonicClock {
    mutable qint64 ms = 0;
    qint64 milliseconds() const override { return ms++; }
};

struct RunPlan {
    double current = 1e-7; // A, without a program
    double period = 0.1;   // s
    QStringList program;   // nA and s
    int ticks = 20;        // at most; a program ends the run before
    // Called before each tick with its number (from 0).
    std::function<void(int)> beforeTick;
};

struct RunOutcome {
    int ready = -1;
    std::vector<DataPoint> points;
    TickEnd end = TickEnd::Continue;
    QString failure;
};

// A run as the window makes it: the ready check's probes, the timer and
// current on, a program's first set-point at time 0, ticks until the run
// ends, the instrument off. The one place that drives the acquisition.
RunOutcome measure(Rig& rig, const RunPlan& plan)
{
    struct Keep final : PointSink {
        std::vector<DataPoint> points;
        void pointStored(const DataPoint& point, qint32) override { points.push_back(point); }
    };

    StoredHardwareSelection selection;
    StoredCalibration calibration;
    LookedAtClock clock;
    InstrumentOps ops(*rig.io, selection, calibration, clock);
    RunOutcome out;
    out.ready = ops.readyError();
    ProgramRun program(parseCurrentProgram(plan.program, ProgramUnits{}).steps);
    AcquisitionState store;
    store.period = plan.period;
    store.currentValue = plan.current;
    const double timeMax = plan.period * 1000;
    startAcquisition(store, plannedPointCount(timeMax, plan.period));
    ops.deviceOn(plan.program.isEmpty() ? plan.current : 0.0, 0.2, 0);
    InstrumentSource source(ops, *rig.backend);
    InstrumentProgramOutput output(ops, 0);
    Keep sink;
    TickInputs in;
    in.potential = ops.potential;
    in.timeMax = timeMax;
    if (!program.empty()) {
        in.program = &program;
        in.output = &output;
        startProgram(store, program, output);
    }
    for (int tick = 0; tick < plan.ticks && out.end == TickEnd::Continue; ++tick) {
        if (plan.beforeTick)
            plan.beforeTick(tick);
        out.end = acquisitionTick(store, source, in, sink, clock);
    }
    ops.deviceOff();
    out.points = std::move(sink.points);
    out.failure = rig.backend->failure();
    return out;
}

QByteArray bytes(const std::vector<DataPoint>& points)
{
    return QByteArray(reinterpret_cast<const char*>(points.data()),
                      qsizetype(points.size() * sizeof(DataPoint)));
}

QString errnoText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

} // namespace

Q_DECLARE_METATYPE(SimulatedInstrument::Faults)
Q_DECLARE_METATYPE(ModuleStatus)
Q_DECLARE_METATYPE(TickEnd)

class PpdevPathTest : public QObject {
    Q_OBJECT
private slots:
    // The charge per program access is the simulator's own: the reference
    // below is its direct backend unchanged.
    void clockMatchesTheSimulatorsOwn()
    {
        Rig direct(Rig::Direct);
        SimulatedInstrument::Options uncharged;
        uncharged.accessSeconds = 0.0;
        SimulatedInstrument sim(uncharged);
        ProgramAccessClock clocked(sim, sim);
        Rig charged(Rig::Direct);
        charged.io = &clocked;
        charged.backend = &sim;
        const RunOutcome a = measure(direct, {});
        const RunOutcome b = measure(charged, {});
        QVERIFY(a.points.size() > 10);
        QCOMPARE(bytes(b.points), bytes(a.points));
        QCOMPARE(sim.seconds(), direct.sim->seconds());
    }

    // A whole run through the driver path stores the same points, bit for
    // bit, as through the simulated instrument's direct backend: the ready
    // check's probes, the range and current writes of deviceOn, every time
    // and potential reading, a program's range switches, open circuit and
    // ramp codes, and deviceOff.
    void wholeRunMatchesDirect_data()
    {
        QTest::addColumn<double>("current");
        QTest::addColumn<double>("period");
        QTest::addColumn<QStringList>("program");
        QTest::addColumn<TickEnd>("end");
        QTest::newRow("100 nA at 100 ms") << 1e-7 << 0.1 << QStringList() << TickEnd::Continue;
        QTest::newRow("-2 uA at 1 ms") << -2e-6 << 0.001 << QStringList() << TickEnd::Continue;
        QTest::newRow("program at 100 ms")
            << 0.0 << 0.1
            << QStringList{"Level 100, 0.4", "Open 0.2", "Linear 0, 300, 1000", "Close 0.2", "Level -50, 0.3"}
            << TickEnd::ProgramEnd;
    }
    void wholeRunMatchesDirect()
    {
        QFETCH(double, current);
        QFETCH(double, period);
        QFETCH(QStringList, program);
        QFETCH(TickEnd, end);
        const RunPlan plan{current, period, program, 20, {}};
        Rig direct(Rig::Direct);
        Rig ppdev(Rig::Ppdev);
        QVERIFY2(ppdev.opened, qPrintable(ppdev.openReason));
        const RunOutcome a = measure(direct, plan);
        const RunOutcome b = measure(ppdev, plan);
        QCOMPARE(a.ready, 0);
        QCOMPARE(a.end, end);
        QVERIFY(a.points.size() >= 14);
        QCOMPARE(b.ready, a.ready);
        QCOMPARE(b.end, a.end);
        QCOMPARE(b.points.size(), a.points.size());
        QCOMPARE(bytes(b.points), bytes(a.points));
        QVERIFY2(b.failure.isEmpty(), qPrintable(b.failure));
        // Both instruments were left alike: timer stopped, galvanostat off.
        QCOMPARE(ppdev.sim->timerRunning(), direct.sim->timerRunning());
        QCOMPARE(ppdev.sim->galvanostatOn(), false);
        QCOMPARE(ppdev.sim->currentCode(), direct.sim->currentCode());
        QCOMPARE(ppdev.sim->seconds(), direct.sim->seconds());
        // The run went through the driver, and the data lines ended out.
        QVERIFY(ppdev.device->count(Call::ReadData) > 1000);
        QVERIFY(!ppdev.device->linesIn());
    }

    // The hardware setup's probes give the same outcomes, with each module
    // missing in turn. The old cards sit outside the parallel port: ppdev
    // cannot reach them, so they are never found through it.
    void probesMatchDirect_data()
    {
        QTest::addColumn<SimulatedInstrument::Faults>("faults");
        QTest::addColumn<int>("selection");
        QTest::addColumn<ModuleStatus>("timer");
        QTest::addColumn<ModuleStatus>("galvanostat");
        QTest::addColumn<bool>("sameThroughPpdev");
        using F = SimulatedInstrument::Faults;
        const auto P = ModuleStatus::Present;
        const auto N = ModuleStatus::NotFound;
        QTest::newRow("all there") << F{} << 0 << P << P << true;
        QTest::newRow("no timer") << F{.timerAbsent = true} << 0 << N << P << true;
        QTest::newRow("no galvanostat") << F{.galvanostatAbsent = true} << 0 << P << N << true;
        QTest::newRow("no converter") << F{.converterAbsent = true} << 0 << P << N << true;
        QTest::newRow("bus unpowered") << F{.busUnpowered = true} << 0 << N << N << true;
        QTest::newRow("old cards") << F{} << 1 << P << P << false;
    }
    void probesMatchDirect()
    {
        QFETCH(SimulatedInstrument::Faults, faults);
        QFETCH(int, selection);
        QFETCH(ModuleStatus, timer);
        QFETCH(ModuleStatus, galvanostat);
        QFETCH(bool, sameThroughPpdev);
        SimulatedInstrument::Options options;
        options.faults = faults;
        Rig direct(Rig::Direct, options);
        Rig ppdev(Rig::Ppdev, options);
        QVERIFY(ppdev.opened);
        QCOMPARE(probeTimerSelection(*direct.io, selection), timer);
        QCOMPARE(probeGalvanostatSelection(*direct.io, selection), galvanostat);
        const ModuleStatus t = probeTimerSelection(*ppdev.io, selection);
        const ModuleStatus g = probeGalvanostatSelection(*ppdev.io, selection);
        if (sameThroughPpdev) {
            QCOMPARE(t, timer);
            QCOMPARE(g, galvanostat);
            QCOMPARE(ppdev.sim->timerRunning(), direct.sim->timerRunning());
        } else {
            QCOMPARE(t, ModuleStatus::NotFound);
            QCOMPARE(g, ModuleStatus::NotFound);
        }
        QVERIFY(!ppdev.device->linesIn());
        QVERIFY(!ppdev.ppdev->failed());
    }

    // The calibration's read-out over the direct bus cycles (ten control
    // writes a strobe) gives the same text through the driver, on the
    // calibration load with the instrument's own range errors and noise.
    void calibrationReadoutMatchesDirect_data()
    {
        QTest::addColumn<int>("potentialRange");
        QTest::addColumn<int>("currentRange");
        QTest::addColumn<QString>("current");
        QTest::newRow("5 V, 1 mA") << 0 << 0 << "0.3";
        QTest::newRow("0.5 V, 10 uA") << 2 << 2 << "25";
        QTest::newRow("0.2 V, 10 uA, negative") << 3 << 2 << "-12";
    }
    void calibrationReadoutMatchesDirect()
    {
        QFETCH(int, potentialRange);
        QFETCH(int, currentRange);
        QFETCH(QString, current);
        SimulatedInstrument::Options options;
        options.rangeErrors = RangeErrors::documented();
        options.cell.load = 10e3;
        Rig direct(Rig::Direct, options);
        Rig ppdev(Rig::Ppdev, options);
        QVERIFY(ppdev.opened);
        const CalibrationTickInput in{potentialRange, currentRange, current, "0", "1", "0", "1"};
        for (int repeat = 0; repeat < 3; ++repeat) {
            const QString expected = calibrationTick(*direct.io, in);
            QVERIFY(expected.endsWith(QLatin1String(" mV")));
            QCOMPARE(calibrationTick(*ppdev.io, in), expected);
        }
        QVERIFY(!ppdev.device->linesIn());
    }

    // Another client holds the port: the printer driver lp, or another
    // program (a second Stepvane) that opened it first. The kernel refuses
    // the claim; the line names both holders and their fixes, and the port
    // is ours once the other lets go.
    void portHeldByAnother_data()
    {
        QTest::addColumn<bool>("printerDriver");
        QTest::newRow("printer driver lp") << true;
        QTest::newRow("another program") << false;
    }
    void portHeldByAnother()
    {
        QFETCH(bool, printerDriver);
        SimulatedInstrument sim;
        PpdevStandIn device(sim);
        device.printerDriverAttached = printerDriver;
        PpdevPortIo other(QStringLiteral("/dev/parport0"), device);
        if (!printerDriver)
            QVERIFY(other.open(nullptr));
        PpdevPortIo io(QStringLiteral("/dev/parport0"), device);
        QString reason;
        QVERIFY(!io.open(&reason));
        QCOMPARE(reason, portOpenFailureLine(QStringLiteral("/dev/parport0"), ENXIO, PortOpenStep::ClaimParport));
        QVERIFY2(reason.startsWith(QLatin1String("stepvane: cannot claim /dev/parport0: ")), qPrintable(reason));
        QVERIFY2(reason.contains(QLatin1String("another program")), qPrintable(reason));
        QVERIFY2(reason.contains(QLatin1String("sudo modprobe -r lp")), qPrintable(reason));
        // Nothing of ours reached the port, and the other holder keeps it.
        QCOMPARE(device.count(Call::WriteControl), printerDriver ? 0u : 1u);
        QCOMPARE(device.claimed(), !printerDriver);
        device.printerDriverAttached = false;
        other.close();
        QVERIFY(io.open(&reason));
        QVERIFY(reason.isEmpty());
    }

    // The device node as the user meets it: missing, or without group lp.
    void openRefused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("inGroupLp");
        QTest::addColumn<int>("err");
        QTest::newRow("no such device") << "/dev/parport1" << true << ENOENT;
        QTest::newRow("not in group lp") << "/dev/parport0" << false << EACCES;
    }
    void openRefused()
    {
        QFETCH(QString, path);
        QFETCH(bool, inGroupLp);
        QFETCH(int, err);
        SimulatedInstrument sim;
        PpdevStandIn device(sim);
        device.inGroupLp = inGroupLp;
        PpdevPortIo io(path, device);
        QString reason;
        QVERIFY(!io.open(&reason));
        QCOMPARE(reason, portOpenFailureLine(path, err, PortOpenStep::OpenParport));
        QCOMPARE(device.allCalls(), 1u);
        QCOMPARE(sim.accessCount(), 0u);
    }

    // The device goes away in the middle of a tick and every call fails:
    // the run stops with the driver's reason, and the points stored before
    // are the instrument's own, the first ones of the undisturbed run, with
    // no point made of $FF codes.
    void deviceGoneMidRun_data()
    {
        QTest::addColumn<int>("err");
        QTest::newRow("ENODEV") << ENODEV;
        QTest::newRow("EIO") << EIO;
    }
    void deviceGoneMidRun()
    {
        QFETCH(int, err);
        Rig direct(Rig::Direct);
        Rig ppdev(Rig::Ppdev);
        const RunOutcome whole = measure(direct, {});
        RunPlan plan;
        plan.beforeTick = [&](int tick) {
            if (tick == 3)
                ppdev.device->goAway(PpdevStandIn::Gone::Failing, err, 5000);
        };
        const RunOutcome cut = measure(ppdev, plan);
        QCOMPARE(cut.end, TickEnd::SourceFailed);
        QVERIFY(cut.points.size() >= 3);
        QVERIFY(cut.points.size() < whole.points.size());
        const QByteArray kept = bytes(cut.points);
        QCOMPARE(kept, bytes(whole.points).left(kept.size()));
        QVERIFY2(cut.failure.startsWith(QLatin1String("/dev/parport0: ")) && cut.failure.endsWith(errnoText(err)),
                 qPrintable(cut.failure));
        const QString message = RunController::endMessage(cut.end, qint32(cut.points.size()), cut.failure);
        QVERIFY2(message.contains(cut.failure) && message.contains(QString::number(cut.points.size())),
                 qPrintable(message));
    }

    // A port removed under the open file (a USB adapter pulled out) as the
    // kernel answers it: no call fails, every register reads 0. The read-back
    // of the rest state finds it within some 50 readings, and the run stops
    // with that reason instead of a stopped timer; the points before are the
    // instrument's own.
    void portRemovedMidRun()
    {
        Rig direct(Rig::Direct);
        Rig ppdev(Rig::Ppdev);
        const RunOutcome whole = measure(direct, {});
        RunPlan plan;
        plan.beforeTick = [&](int tick) {
            if (tick == 3)
                ppdev.device->goAway(PpdevStandIn::Gone::Removed, 0, 5000);
        };
        const RunOutcome cut = measure(ppdev, plan);
        QCOMPARE(cut.end, TickEnd::SourceFailed);
        QCOMPARE(cut.failure, QStringLiteral("/dev/parport0: the port went away: its control register "
                                             "reads back $00 after $0c was written"));
        QVERIFY(cut.points.size() >= 3);
        const QByteArray kept = bytes(cut.points);
        QCOMPARE(kept, bytes(whole.points).left(kept.size()));
    }

    // An earlier access left the data lines turned in (a read cut short
    // after its set-up or its strobe): the next bus write turns them out
    // before its address strobe, so the modules latch the address and the
    // byte as through the direct backend, and the next read reads.
    void linesLeftIn_data()
    {
        QTest::addColumn<int>("leftover");
        QTest::newRow("read set-up") << int(mobrixports::ReadSetup);
        QTest::newRow("read strobe") << int(mobrixports::ReadStrobe);
    }
    void linesLeftIn()
    {
        QFETCH(int, leftover);
        Rig direct(Rig::Direct);
        Rig ppdev(Rig::Ppdev);
        QVERIFY(ppdev.opened);
        for (Rig* rig : {&direct, &ppdev}) {
            rig->io->write(mobrixports::ControlPort, quint8(leftover));
            busWrite(*rig->io, 0x94, 0x0A);
            busWrite(*rig->io, 0x95, 0xBC);
        }
        QCOMPARE(direct.sim->currentCode(), 0xABC);
        QCOMPARE(ppdev.sim->currentCode(), 0xABC);
        QVERIFY(!ppdev.device->linesIn());
        QCOMPARE(busRead(*ppdev.io, 0x96), busRead(*direct.io, 0x96));
    }

    // What a real port costs: the ioctls of one reading (deviceGetTime and
    // getPotential) and of one stored point, with each register ioctl
    // taking the documented 1 or 2 us of a PC's ppdev driver as the
    // instrument's time. The figures are the manual's (hardware page).
    void ioctlsPerReadingAndPoint_data()
    {
        QTest::addColumn<double>("ioctlSeconds");
        QTest::addColumn<int>("perReading");
        // 1 us: the conversion is polled twice; 2 us: once.
        QTest::newRow("1 us an ioctl") << 1e-6 << 88;
        QTest::newRow("2 us an ioctl") << 2e-6 << 79;
    }
    void ioctlsPerReadingAndPoint()
    {
        QFETCH(double, ioctlSeconds);
        QFETCH(int, perReading);
        {
            Rig rig(Rig::Ppdev, {}, ioctlSeconds);
            StoredHardwareSelection selection;
            StoredCalibration calibration;
            LookedAtClock clock;
            InstrumentOps ops(*rig.io, selection, calibration, clock);
            ops.deviceOn(1e-7, 0.2, 0);
            rig.device->resetCounts();
            constexpr int Readings = 1000;
            for (int i = 0; i < Readings; ++i) {
                ops.deviceGetTime();
                ops.getPotential();
            }
            QCOMPARE(rig.device->allCalls(), rig.device->registerCalls());
            const double calls = double(rig.device->registerCalls()) / Readings;
            qInfo("%g us an ioctl: %.2f ioctls a reading (%.2f PPRDATA, %.2f PPDATADIR), %.0f readings/s",
                  ioctlSeconds * 1e6, calls, double(rig.device->count(Call::ReadData)) / Readings,
                  double(rig.device->count(Call::DataDir)) / Readings, 1.0 / (calls * ioctlSeconds));
            // A few readings take more: the timer's second byte changed
            // while the count was read, and its higher bytes are read again.
            QCOMPARE(int(calls), perReading);
        }
        for (double period : {0.1, 0.001}) {
            Rig rig(Rig::Ppdev, {}, ioctlSeconds);
            RunPlan plan;
            plan.period = period;
            plan.ticks = 10;
            plan.beforeTick = [&](int tick) {
                if (tick == 0)
                    rig.device->resetCounts();
            };
            const RunOutcome run = measure(rig, plan);
            QCOMPARE(run.end, TickEnd::Continue);
            // Point 0 is the run's time 0: the ticks' time holds one period
            // for each point after it (deviceOff's few calls are counted too).
            const double perPoint = double(rig.device->registerCalls()) / double(run.points.size() - 1);
            qInfo("%g us an ioctl, period %g ms: %zu points, %.0f ioctls a point, %.1f readings a point",
                  ioctlSeconds * 1e6, period * 1e3, run.points.size(), perPoint, perPoint / perReading);
            QVERIFY(qAbs(perPoint - period / ioctlSeconds) < 0.01 * period / ioctlSeconds);
        }
    }

    // A port in output-only (SPP) mode cannot turn its data lines round: it
    // is refused with the firmware fix, and let go. A driver that cannot
    // tell its modes is believed; on such a port every bus read gives the
    // port's own latch, so the ready check finds no module.
    void outputOnlyPort()
    {
        SimulatedInstrument sim;
        PpdevStandIn device(sim);
        device.modes = PARPORT_MODE_PCSPP | PARPORT_MODE_COMPAT;
        PpdevPortIo io(QStringLiteral("/dev/parport0"), device);
        QString reason;
        QVERIFY(!io.open(&reason));
        QCOMPARE(reason, portModeFailureLine(QStringLiteral("/dev/parport0")));
        QVERIFY(!device.claimed());
        QCOMPARE(device.count(Call::Close), 1u);

        // The same port behind a driver that cannot tell its modes.
        device.tellsModes = false;
        QVERIFY(io.open(nullptr));
        QCOMPARE(busRead(io, 0x84), quint8(0x84)); // the address byte, still in the latch
        QVERIFY(!device.linesIn());
        StoredHardwareSelection selection;
        StoredCalibration calibration;
        LookedAtClock clock;
        InstrumentOps ops(io, selection, calibration, clock);
        QCOMPARE(ops.readyError(), 3);
    }
};

STEPVANE_TEST(PpdevPathTest)
#include "ppdevpath_test.moc"
