// The acquisition tick with and without a current program: the program is
// followed at every reading (its step looked up, a ramp's current computed,
// its output code written when it changes), so its cost is a cost per
// reading. The tick runs on a clock that advances 1 µs per reading, a
// fixed 110,000 readings and 1,000 points per tick, over the instrument
// operations on a port that does nothing: the time per tick is the loop's
// own.
#include "core/currentprogram.h"
#include "core/measurementrun.h"
#include "instrument/instrument.h"
#include "instrument/sim/simulatedinstrument.h"

#include <benchmark/benchmark.h>

namespace {

class DoNothingPortIo final : public PortIo {
public:
    quint8 read(quint16) override { return 0; }
    void write(quint16, quint8) override {}
};

// 1 µs of instrument time per time reading; the potential a fixed code.
class VirtualSource final : public AcquisitionSource {
public:
    double deviceGetTime() override { return (now_ += 1e-6); }
    double getPotential() override { return 2100.0; }

private:
    double now_ = 0;
};

class OpsOutput final : public ProgramOutput {
public:
    explicit OpsOutput(InstrumentOps& ops) : ops_(ops) {}
    void beginStep(const ProgramStep& step) override
    {
        ops_.beginProgramStep(step.rangeCurrent(), step.open(), 0);
    }
    void putCurrent(double amperes) override { ops_.putProgramCurrent(amperes); }

private:
    InstrumentOps& ops_;
};

struct NoSink final : PointSink {
    void pointStored(const TDataPoint&, qint32) override {}
};

struct NeverClock final : MonotonicClock {
    qint64 milliseconds() const override { return 0; } // the real-time bound never ends a tick
};

void tickBenchmark(benchmark::State& state, const QStringList& program)
{
    DoNothingPortIo io;
    StoredHardwareSelection selection; // the Mobrix2 modules: the output codes go over the bus
    StoredCalibration calibration;
    NeverClock clock;
    InstrumentOps ops(io, selection, calibration, clock);
    ops.deviceOn(0.0, 0.2, 0);
    OpsOutput output(ops);
    ProgramRun run(parseCurrentProgram(program, ProgramUnits{}).steps);
    VirtualSource source;
    NoSink sink;
    MeasurementStore store;
    store.Period = 0.11e-3;
    constexpr qint64 Planned = 20000000;
    startStore(store, Planned);
    TickInputs in;
    in.timeMax = Planned * store.Period;
    in.potentialZero = 2048;
    in.potentialScale = 1e-4;
    if (!run.empty()) {
        in.program = &run;
        in.output = &output;
        startProgram(store, run, output);
    }
    for (auto _ : state) {
        if (acquisitionTick(store, source, in, sink, clock) != TickEnd::Continue) {
            state.SkipWithError("the run ended");
            return;
        }
    }
    state.counters["points_per_tick"] = double(store.Points.size()) / double(state.iterations());
}

void BM_TickVirtual(benchmark::State& state) { tickBenchmark(state, {}); }
BENCHMARK(BM_TickVirtual)->Unit(benchmark::kMillisecond);

// A constant step: the program only looks up its step's end.
void BM_TickVirtualLevel(benchmark::State& state) { tickBenchmark(state, {"Level 100,100000"}); }
BENCHMARK(BM_TickVirtualLevel)->Unit(benchmark::kMillisecond);

// A ramp over the whole run: 0 to 1 uA at 1 nA/s, a new code about every
// 2 s of the 1 uA range's 0.98 nA codes.
void BM_TickVirtualRamp(benchmark::State& state) { tickBenchmark(state, {"Linear 0,1000,1"}); }
BENCHMARK(BM_TickVirtualRamp)->Unit(benchmark::kMillisecond);

// The same over the simulated instrument on virtual time (1 µs a port
// access, the cell integrated at every conversion): each reading costs its
// bus cycles, as on the instrument, and the program's share is what it adds
// to them.
class OpsSource final : public AcquisitionSource {
public:
    explicit OpsSource(InstrumentOps& ops) : ops_(ops) {}
    double deviceGetTime() override { return ops_.deviceGetTime(); }
    double getPotential() override { return ops_.getPotential(); }

private:
    InstrumentOps& ops_;
};

void simulatedTickBenchmark(benchmark::State& state, const QStringList& program, double current)
{
    SimulatedInstrument io;
    StoredHardwareSelection selection;
    StoredCalibration calibration;
    NeverClock clock;
    InstrumentOps ops(io, selection, calibration, clock);
    ops.deviceOn(current, 0.2, 0);
    OpsOutput output(ops);
    OpsSource source(ops);
    ProgramRun run(parseCurrentProgram(program, ProgramUnits{}).steps);
    NoSink sink;
    MeasurementStore store;
    store.Period = 0.001;
    constexpr qint64 Planned = 2000000;
    startStore(store, Planned);
    TickInputs in;
    in.timeMax = Planned * store.Period;
    in.potentialZero = ops.PotentialZero;
    in.potentialScale = ops.PotentialScale;
    if (!run.empty()) {
        in.program = &run;
        in.output = &output;
        startProgram(store, run, output);
    }
    for (auto _ : state) {
        if (acquisitionTick(store, source, in, sink, clock) != TickEnd::Continue) {
            state.SkipWithError("the run ended");
            return;
        }
    }
    state.counters["points_per_tick"] = double(store.Points.size()) / double(state.iterations());
}

// 100 nA without a program and as a program's step: the same cell, the
// same bus cycles, and the program's lookups on top.
void BM_TickSimulated(benchmark::State& state) { simulatedTickBenchmark(state, {}, 1e-7); }
BENCHMARK(BM_TickSimulated)->Unit(benchmark::kMillisecond);

void BM_TickSimulatedLevel(benchmark::State& state)
{
    simulatedTickBenchmark(state, {"Level 100,100000"}, 0.0);
}
BENCHMARK(BM_TickSimulatedLevel)->Unit(benchmark::kMillisecond);

} // namespace
