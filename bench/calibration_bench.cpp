// One tick of the calibration's read-out (4 direct writes, 100 conversions
// with their polls): it must fit well inside its 200 ms interval, on a bare
// port (the port-access cost alone) and on the simulated instrument.
#include "instrument/calibrationreadout.h"
#include "instrument/sim/simulatedinstrument.h"

#include <benchmark/benchmark.h>

namespace {

// Every conversion ready at once: the fewest accesses a tick can make.
class ReadyPort final : public PortIo {
public:
    quint8 read(quint16) override { return 0x08; }
    void write(quint16, quint8) override {}
};

CalibrationTickInput tickInput()
{
    CalibrationTickInput in;
    in.potentialRange = 2;
    in.currentRange = 2;
    in.outputCurrent = QStringLiteral("10");
    in.currentZero = QStringLiteral("5");
    in.currentFactor = QStringLiteral("0.97");
    in.potentialZero = QStringLiteral("6");
    in.potentialFactor = QStringLiteral("1.03");
    return in;
}

void BM_CalibrationTick(benchmark::State& state)
{
    ReadyPort port;
    const CalibrationTickInput in = tickInput();
    for (auto _ : state)
        benchmark::DoNotOptimize(calibrationTick(port, in));
}
BENCHMARK(BM_CalibrationTick)->Unit(benchmark::kMicrosecond);

void BM_CalibrationTickSimulated(benchmark::State& state)
{
    SimulatedInstrument::Options options;
    options.cell.load = 10e3;
    SimulatedInstrument sim(options);
    const CalibrationTickInput in = tickInput();
    for (auto _ : state)
        benchmark::DoNotOptimize(calibrationTick(sim, in));
    state.counters["port accesses per tick"] =
        benchmark::Counter(double(sim.accessCount()) / double(state.iterations()));
}
BENCHMARK(BM_CalibrationTickSimulated)->Unit(benchmark::kMicrosecond);

} // namespace
