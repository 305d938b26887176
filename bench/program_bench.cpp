// The acquisition tick with and without a current program: the program is
// followed at every reading (its step looked up, a ramp's current computed,
// its output code written when it changes), so its cost is a cost per
// reading.
//
// BM_TickVirtual*: a clock that advances 1 µs per reading and a fixed
// potential, over the instrument operations on a port that does nothing: a
// fixed 110,000 readings and 1,000 points per tick, the loop's own time.
// BM_TickSimulated*: the simulated instrument on virtual time (1 µs a port
// access, the cell integrated at every conversion), each reading costing its
// bus cycles as on the instrument; the program's share is what it adds.
#include "core/currentprogram.h"
#include "core/measurementrun.h"
#include "instrument/instrument.h"
#include "instrument/sim/simulatedinstrument.h"

#include "ticksupport.h"

#include <benchmark/benchmark.h>

namespace {

using namespace ticksupport;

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

struct NeverClock final : MonotonicClock {
    qint64 milliseconds() const override { return 0; } // the real-time bound never ends a tick
};

// Ticks of a run at `current` (A) without a program, or of `program`, over
// `port`; readings from the instrument, or from VirtualSource when
// `virtualSource`.
void tickBenchmark(benchmark::State& state, PortIo& port, bool virtualSource, const QStringList& program,
                   double current, double period)
{
    StoredHardwareSelection selection; // the Mobrix2 modules: the output codes go over the bus
    StoredCalibration calibration;
    NeverClock clock;
    InstrumentOps ops(port, selection, calibration, clock);
    ops.deviceOn(current, 0.2, 0);
    OpsOutput output(ops);
    OpsSource instrument(ops);
    VirtualSource virtualClock;
    AcquisitionSource& source = virtualSource ? static_cast<AcquisitionSource&>(virtualClock) : instrument;
    ProgramRun run(parseCurrentProgram(program, ProgramUnits{}).steps);
    NoSink sink;
    AcquisitionState store;
    store.period = period;
    store.currentValue = current;
    const qint64 planned = qint64(2e3 / period);
    startAcquisition(store, planned);
    TickInputs in;
    in.timeMax = double(planned) * period;
    in.potential = virtualSource ? PotentialConversion{2048, 1e-4} : ops.potential;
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
    state.counters["points_per_tick"] = double(sink.count) / double(state.iterations());
}

void virtualTick(benchmark::State& state, const QStringList& program)
{
    DoNothingPortIo port;
    tickBenchmark(state, port, true, program, 0.0, 0.11e-3);
}

void simulatedTick(benchmark::State& state, const QStringList& program, double current)
{
    SimulatedInstrument port;
    tickBenchmark(state, port, false, program, current, 0.001);
}

void BM_TickVirtual(benchmark::State& state) { virtualTick(state, {}); }
BENCHMARK(BM_TickVirtual)->Unit(benchmark::kMillisecond);

// A constant step: the program only looks up its step's end.
void BM_TickVirtualLevel(benchmark::State& state) { virtualTick(state, {"Level 100,100000"}); }
BENCHMARK(BM_TickVirtualLevel)->Unit(benchmark::kMillisecond);

// A ramp over the whole run: 0 to 1 uA at 1 nA/s, a new output code about
// every second (the 1 uA range's codes are 0.98 nA).
void BM_TickVirtualRamp(benchmark::State& state) { virtualTick(state, {"Linear 0,1000,1"}); }
BENCHMARK(BM_TickVirtualRamp)->Unit(benchmark::kMillisecond);

// 100 nA without a program and as a program's step: the same cell, the
// same bus cycles, and the program's lookups on top; and a ramp.
void BM_TickSimulated(benchmark::State& state) { simulatedTick(state, {}, 1e-7); }
BENCHMARK(BM_TickSimulated)->Unit(benchmark::kMillisecond);

void BM_TickSimulatedLevel(benchmark::State& state) { simulatedTick(state, {"Level 100,100000"}, 0.0); }
BENCHMARK(BM_TickSimulatedLevel)->Unit(benchmark::kMillisecond);

void BM_TickSimulatedRamp(benchmark::State& state) { simulatedTick(state, {"Linear 0,1000,1"}, 0.0); }
BENCHMARK(BM_TickSimulatedRamp)->Unit(benchmark::kMillisecond);

} // namespace
