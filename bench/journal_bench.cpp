// What the run journal adds to the acquisition tick.
//
// The tick runs as in the program, over the instrument operations, on a
// port that does nothing: the card configuration, whose time is the PC's
// monotonic clock and whose potential reads 0, so each tick samples for
// 0.11 s of real time as on an instrument. The period of 0.11 ms makes some
// 1,000 points per tick. BM_TickJournal adds the journal as the window runs
// it: one write of the tick's lines to a file on disk, forced to the disk at
// most once a second. BM_JournalAppend1000 is the journal's part alone, for
// the absolute cost per tick.
#include "core/measurementrun.h"
#include "data/runjournal.h"
#include "instrument/instrument.h"

#include "ticksupport.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using namespace ticksupport;

constexpr double Period = 0.11e-3; // s: 1,000 points per 0.11 s tick
constexpr qint64 Planned = 200000;

// The file's header and lines with the start-up axes (s and mV, 4 and 3
// decimals written).
PemWriteInput startInput()
{
    PemWriteInput in;
    in.header = {"0", "100", "s", "0", "200", "mV", "0.11", "ms", "0", "%", "100", "nA"};
    in.curve.axes.TimeFactor = 1.0;
    in.curve.axes.PotFactor = 1e-3;
    in.curve.axes.TimeDecimals = 2;
    in.curve.axes.PotDecimals = 1;
    return in;
}

void tickBenchmark(benchmark::State& state, bool withJournal)
{
    DoNothingPortIo io;
    StoredHardwareSelection selection;
    selection.timer = 1;       // card timer: the PC's clock
    selection.galvanostat = 1; // card galvanostat: potential 0, no bus access
    StoredCalibration calibration;
    SteadyClock clock;
    InstrumentOps ops(io, selection, calibration, clock);
    ops.deviceOn(1e-7, 0.2, 0);
    OpsSource source(ops);
    BatchSink sink;
    AcquisitionState store;
    store.Period = Period;
    startAcquisition(store, Planned);
    TickInputs in;
    in.timeMax = Planned * Period;

    QTemporaryDir dir(QStringLiteral("journal-bench-XXXXXX")); // on the disk, not a tmpfs
    RunJournal journal(dir.filePath(QStringLiteral("journal.pem")));
    QString error;
    if (withJournal && !journal.start(startInput(), &error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    qint64 points = 0;
    for (auto _ : state) {
        sink.points.clear();
        acquisitionTick(store, source, in, sink, clock);
        if (withJournal)
            journal.appendPoints(sink.points, &error);
        points += qint64(sink.points.size());
    }
    state.counters["points_per_tick"] = double(points) / double(state.iterations());
    if (withJournal) {
        state.counters["bytes_per_point"] =
            double(QFileInfo(journal.path()).size() - journal.headerSize()) / double(journal.journalled());
        state.counters["syncs"] = double(journal.syncCount());
    }
}

void BM_Tick(benchmark::State& state) { tickBenchmark(state, false); }
BENCHMARK(BM_Tick)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_TickJournal(benchmark::State& state) { tickBenchmark(state, true); }
BENCHMARK(BM_TickJournal)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The journal's part of a tick of 1,000 points: formatting and one write,
// with the sync at most once a second of real time.
void BM_JournalAppend1000(benchmark::State& state)
{
    std::vector<TDataPoint> points;
    points.reserve(std::size_t(Planned));
    for (qint64 i = 0; i < Planned; ++i)
        points.push_back({double(i) * Period, 1e-7, 0.0451 + 1e-6 * double(i % 977)});
    QTemporaryDir dir(QStringLiteral("journal-bench-XXXXXX"));
    RunJournal journal(dir.filePath(QStringLiteral("journal.pem")));
    QString error;
    qint32 count = 0;
    for (auto _ : state) {
        if (count + 1000 > Planned) {
            state.PauseTiming();
            journal.start(startInput(), &error);
            count = 0;
            state.ResumeTiming();
        }
        count += 1000;
        journal.append(points.data(), count, &error);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_JournalAppend1000)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
