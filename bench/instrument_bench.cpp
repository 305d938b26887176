// Cost of one time + potential reading, the pair the acquisition tick repeats
// for 110 ms of instrument time.
#include "instrument/instrument.h"
#include "instrument/sim/simulatedinstrument.h"

#include <benchmark/benchmark.h>

namespace {

// A bus that answers 0 everywhere and costs nothing: the converter reads
// ready at the first poll, so the pair is its minimum of 48 port accesses
// (4 time reads × 7, start 6, status 7, low byte 7) and the figure is the
// stack's own overhead.
class ZeroPortIo final : public PortIo {
public:
    quint8 read(quint16) override { return 0; }
    void write(quint16, quint8) override {}
};

void BM_TimePotentialPair(benchmark::State& state)
{
    ZeroPortIo io;
    StoredHardwareSelection selection;
    StoredCalibration calibration;
    SteadyClock clock;
    InstrumentOps ops(io, selection, calibration, clock);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ops.deviceGetTime());
        benchmark::DoNotOptimize(ops.getPotential());
    }
}
BENCHMARK(BM_TimePotentialPair);

// The same pair on the simulated instrument during a run (cell model,
// converter busy time, bus decoding): what the program pays per reading
// with --simulate.
void BM_TimePotentialPairSimulated(benchmark::State& state)
{
    SimulatedInstrument sim;
    StoredHardwareSelection selection;
    StoredCalibration calibration;
    SteadyClock clock;
    InstrumentOps ops(sim, selection, calibration, clock);
    ops.deviceOn(1e-7, 0.2, 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ops.deviceGetTime());
        benchmark::DoNotOptimize(ops.getPotential());
    }
}
BENCHMARK(BM_TimePotentialPairSimulated);

} // namespace
