// What the run journal adds to the acquisition tick.
//
// The tick runs as in the program, over the instrument operations, on a
// port that does nothing: the card configuration, whose time is the PC's
// monotonic clock and whose potential reads 0, so each tick samples for
// 0.11 s of real time as on an instrument. The period of 0.11 ms makes some
// 1,000 points per tick. BM_TickJournal adds the journal as the window runs
// it: one write of the tick's lines to a file on disk, forced to the disk at
// most once a second. BM_JournalAppend1000 is the journal's part alone, for
// the absolute cost per tick. BM_TickJournalShare is the journal's share of
// a tick of the simulated instrument.
#include "core/measurementrun.h"
#include "data/runjournal.h"
#include "instrument/instrument.h"
#include "instrument/sim/simulatedinstrument.h"

#include "ticksupport.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>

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
    in.curve.axes.timeFactor = 1.0;
    in.curve.axes.potFactor = 1e-3;
    in.curve.axes.timeDecimals = 2;
    in.curve.axes.potDecimals = 1;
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
    store.period = Period;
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
    std::vector<DataPoint> points;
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
        journal.appendPoints(std::span(points).subspan(std::size_t(journal.journalled()),
                                                       std::size_t(count - journal.journalled())),
                             &error);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_JournalAppend1000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The journal's share of a tick of the simulated instrument on virtual time
// (1 µs a port access: each reading costs its bus cycles and the cell
// model), at a period of 1 ms (110 points a tick) and 0.1 ms (1,100). Each
// iteration is one tick and the append of its points, timed apart. The
// journal's clock is the instrument's, as in the program, where the
// instrument keeps the wall clock: it forces the disk once a second of the
// run, every nine ticks or so. journal_pct: the journal's part of the
// tick's time and its own; append_pct: the same for the appends that did not
// force the disk (formatting and one write); sync_append_ms: an append that
// did; journal_pct_of_span: the journal's time per tick against the 0.11 s a
// tick lasts on the instrument in real time.
void BM_TickJournalShare(benchmark::State& state)
{
    const double period = double(state.range(0)) * 1e-6;
    SimulatedInstrument sim;
    StoredHardwareSelection selection; // the Mobrix2 modules
    StoredCalibration calibration;
    SteadyClock clock;
    InstrumentOps ops(sim, selection, calibration, clock);
    ops.readyError();
    ops.outputCurrent(1e-7, 0.2, 0, true);
    ops.deviceOn(1e-7, 0.2, 0);
    OpsSource source(ops);
    BatchSink sink;
    AcquisitionState run;
    run.period = period;
    run.currentValue = 1e-7;
    const qint64 planned = plannedPointCount(1e4, period);
    startAcquisition(run, planned);
    TickInputs in;
    in.potential = ops.potential;
    in.timeMax = 1e4;

    QTemporaryDir dir(QStringLiteral("journal-bench-XXXXXX")); // on the disk, not a tmpfs
    RunJournal journal(dir.filePath(QStringLiteral("journal.pem")),
                       [&sim] { return qint64(sim.seconds() * 1000.0); });
    QString error;
    if (!journal.start(startInput(), &error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    const qint64 startSyncs = journal.syncCount();
    using Wall = std::chrono::steady_clock;
    using Ms = std::chrono::duration<double, std::milli>;
    double tickMs = 0, appendMs = 0, syncTickMs = 0; // the last: appends that forced the disk
    qint64 points = 0, syncTicks = 0;
    for (auto _ : state) {
        sink.points.clear();
        const qint64 syncs = journal.syncCount();
        const Wall::time_point t0 = Wall::now();
        const TickEnd end = acquisitionTick(run, source, in, sink, clock);
        const Wall::time_point t1 = Wall::now();
        const bool written = journal.appendPoints(sink.points, &error);
        const double journalMs = Ms(Wall::now() - t1).count();
        tickMs += Ms(t1 - t0).count();
        if (journal.syncCount() != syncs) {
            syncTickMs += journalMs;
            ++syncTicks;
        } else {
            appendMs += journalMs;
        }
        if (end != TickEnd::Continue || !written) {
            state.SkipWithError(written ? "the run ended" : qPrintable(error));
            return;
        }
        points += qint64(sink.points.size());
    }
    const double ticks = double(state.iterations());
    const double tick = tickMs / ticks;
    const double journalPerTick = (appendMs + syncTickMs) / ticks;
    state.counters["tick_ms"] = tick;
    state.counters["journal_ms"] = journalPerTick;
    state.counters["journal_pct"] = 100.0 * journalPerTick / (tick + journalPerTick);
    // Without the disk syncs: formatting the lines and the write call.
    const double append = appendMs / std::max(1.0, ticks - double(syncTicks));
    state.counters["append_pct"] = 100.0 * append / (tick + append);
    state.counters["sync_append_ms"] = syncTicks > 0 ? syncTickMs / double(syncTicks) : 0.0;
    state.counters["journal_pct_of_span"] = 100.0 * journalPerTick / (TickSpan * 1e3);
    state.counters["points_per_tick"] = double(points) / ticks;
    state.counters["syncs_per_tick"] = double(journal.syncCount() - startSyncs) / ticks;
}
BENCHMARK(BM_TickJournalShare)
    ->ArgName("period_us")
    ->Arg(1000)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(200);

} // namespace
