// The run engine: what moving the acquisition onto a thread of its own costs
// the readings, and what a run leaves of the window's answer time.
//
// BM_AcquisitionThreadVsLoop: the same run of the simulated instrument on
// virtual time (1 µs a port access, ideal scales), 100 nA on the 0.2 V
// range, 1 ms period, RunSeconds of instrument time ended by "Stop if max
// time", measured two ways. The loop is the acquisition as it ran in the
// window's timer before the engine: acquisitionTick over and over on the
// calling thread, each point stored in the point store, no journal. The
// engine runs the same ticks on its thread while the calling thread delivers
// every millisecond until the run has ended; /journal:0 is a document
// without a journal (the loop's work), /journal:1 journals every tick as the
// program does. Each iteration runs both, in turns first, so that both see
// the same load of the machine. Counters: readings and instrument seconds
// per wall second of each (loop_*, engine_*), and engine_vs_loop, the
// engine's rate over the loop's (the thread is worth it at 0.98 or more);
// engine_start_ms and engine_end_ms, the engine's start() and the delivery
// that finished the run (with the journal: its start and its header
// rewritten, each forced to the disk), which a short run does not amortize.
// The benchmark's time is the engine's.
//
// BM_StopToInstrumentOff (below): Stop against a journal disk whose syncs
// take 0, 0.3 or 1.2 s.
//
// BM_WindowAnswerDuringRun: the whole program (main window, journal on disk)
// over the simulated instrument in real time, as `--simulate` runs it, a run
// at a period of 0.1 ms (or the shortest Run allows, period_ms) for
// AnswerRunSeconds, with its 40 ms refresh drawing the points. A thread posts
// an event to the window's thread every 5 ms, as input would come; the time
// from its posting to its handling is the event loop's answer time
// (answer_p99_ms, answer_max_ms; a window that answers within 20 ms feels
// immediate). refresh_gap_max_ms: the longest time between two refreshes;
// points short of points_planned: periods that passed without a reading.
#include "core/measurementrun.h"
#include "data/pemfile.h"
#include "engine/runengine.h"
#include "instrument/instrumentsource.h"
#include "instrument/instrument.h"
#include "instrument/sim/simulatedinstrument.h"
#include "ui/application.h"
#include "ui/platformservices.h"
#include "ui/prompts.h"
#include "ui/mainwindow.h"
#include "support/windowcontrols.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace {

constexpr double RunPeriod = 1e-3;     // s
constexpr double RunSeconds = 25.0;    // instrument time of a throughput run
constexpr double RunCurrent = 1e-7;    // A
constexpr double RunSpan = 0.2;        // V: the 0.2 V range
constexpr double AnswerRunSeconds = 3; // wall time of the answer-time run

// The points into the store, as the window's tick stored them.
class StoreSink final : public PointSink {
public:
    explicit StoreSink(PointStore& store) : store_(store) {}
    void pointStored(const DataPoint& point, qint32) override
    {
        if (store_.size() >= store_.capacity())
            store_.grow(store_.capacity());
        store_.append(point);
    }

private:
    PointStore& store_;
};

// The header of the start-up fields: time in s, potential in mV.
PemWriteInput startHeader()
{
    PemWriteInput in;
    in.header = {"0", "20", "s", "0", "200", "mV", "1", "ms", "0", "%", "100", "nA"};
    in.curve.axes.timeFactor = 1.0;
    in.curve.axes.potFactor = 1e-3;
    in.curve.axes.timeDecimals = 2;
    in.curve.axes.potDecimals = 1;
    return in;
}

// Seconds of one reading of the virtual-time instrument (a potential, then
// its time) on average, on a clock that is running: the same for every run.
double virtualReadingTime()
{
    SimulatedInstrument sim;
    StoredHardwareSelection selection;
    StoredCalibration calibration;
    SteadyClock clock;
    InstrumentOps ops(sim, selection, calibration, clock);
    ops.deviceOn(RunCurrent, RunSpan, 0);
    constexpr int Readings = 1000;
    const double begin = ops.deviceGetTime();
    double end = begin;
    for (int i = 0; i < Readings; ++i) {
        ops.getPotential();
        end = ops.deviceGetTime();
    }
    return (end - begin) / Readings;
}

using Wall = std::chrono::steady_clock;
double secondsSince(Wall::time_point start)
{
    return std::chrono::duration<double>(Wall::now() - start).count();
}

// One measured run: wall and instrument seconds, points; `failure` says why
// it did not end as planned.
struct RunResult {
    double wall = 0;
    double instrument = 0;
    qint64 points = 0;
    double startCall = 0, lastDelivery = 0; // the engine's start() and the delivery that ended the run
    QString failure;
};

// The acquisition as the window's timer ran it: tick after tick on this
// thread until the planned end.
RunResult loopRun()
{
    RunResult result;
    SimulatedInstrument sim;
    StoredHardwareSelection selection;
    StoredCalibration calibration;
    SteadyClock clock;
    InstrumentOps ops(sim, selection, calibration, clock);
    InstrumentSource source(ops, sim);
    PointStore store;
    AcquisitionState run;
    StoreSink sink(store);
    const double simStart = sim.seconds();
    const Wall::time_point start = Wall::now();
    // What Run does before the first tick, as the engine does it.
    if (ops.readyError() != 0) {
        result.failure = QStringLiteral("the instrument is not ready");
        return result;
    }
    const double readingTime = measureReadingTime(source);
    const qint64 planned = plannedPointCount(RunSeconds, RunPeriod);
    run.period = RunPeriod;
    run.currentValue = RunCurrent;
    startAcquisition(run, planned);
    store.start(planned);
    if (readingTime > 0)
        run.closeTolerance = 2 * readingTime;
    ops.outputCurrent(RunCurrent, RunSpan, 0, true);
    ops.deviceOn(RunCurrent, RunSpan, 0);
    TickInputs in;
    in.potential = ops.potential;
    in.timeMax = RunSeconds;
    in.stopIfMaxTime = true;
    TickEnd end = TickEnd::Continue;
    while (end == TickEnd::Continue)
        end = acquisitionTick(run, source, in, sink, clock);
    ops.deviceOff();
    result.wall = secondsSince(start);
    result.instrument = sim.seconds() - simStart;
    result.points = store.size();
    if (end != TickEnd::PlannedEnd)
        result.failure = QStringLiteral("the loop's run did not reach its planned end");
    return result;
}

// The same run through the engine: Run, then a delivery every millisecond
// until the acquisition has ended at the planned end.
RunResult engineRun(bool journalled)
{
    RunResult result;
    QTemporaryDir dir;
    SimulatedInstrument sim;
    SteadyClock clock;
    RunEngine engine(sim, clock, dir.filePath(QStringLiteral("journal.pem")), journalled);
    engine.setHeaderSource(startHeader);
    engine.document().setPeriod(RunPeriod);
    const double simStart = sim.seconds();
    const Wall::time_point start = Wall::now();
    if (result.failure = engine.readyError(); !result.failure.isEmpty())
        return result;
    const Wall::time_point startCall = Wall::now();
    if (result.failure = engine.start({RunCurrent, {}, RunSpan, 0, RunSeconds, true});
        !result.failure.isEmpty())
        return result;
    result.startCall = secondsSince(startCall);
    RunDelivery delivery;
    for (;;) {
        const Wall::time_point call = Wall::now();
        if ((delivery = engine.deliver()).ended) {
            result.lastDelivery = secondsSince(call);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    result.wall = secondsSince(start);
    result.instrument = sim.seconds() - simStart;
    result.points = engine.document().points().size();
    if (delivery.end.reason != TickEnd::PlannedEnd)
        result.failure = QStringLiteral("the engine's run did not reach its planned end");
    else if (!delivery.journalError.isEmpty())
        result.failure = delivery.journalError;
    engine.pointsDiscarded();
    return result;
}

void BM_AcquisitionThreadVsLoop(benchmark::State& state)
{
    const bool journalled = state.range(0) != 0;
    RunResult loop, engine;
    bool loopFirst = true;
    for (auto _ : state) {
        RunResult a, b;
        if (loopFirst) {
            a = loopRun();
            b = engineRun(journalled);
        } else {
            b = engineRun(journalled);
            a = loopRun();
        }
        loopFirst = !loopFirst;
        for (const RunResult& r : {a, b})
            if (!r.failure.isEmpty()) {
                state.SkipWithError(qPrintable(r.failure));
                return;
            }
        state.SetIterationTime(b.wall);
        loop.wall += a.wall, loop.instrument += a.instrument, loop.points += a.points;
        engine.wall += b.wall, engine.instrument += b.instrument, engine.points += b.points;
        engine.startCall += b.startCall, engine.lastDelivery += b.lastDelivery;
    }
    if (loop.points != engine.points) {
        state.SkipWithError("the loop and the engine stored different points");
        return;
    }
    const double readingTime = virtualReadingTime();
    const double loopRate = loop.instrument / loop.wall, engineRate = engine.instrument / engine.wall;
    state.counters["loop_x_realtime"] = loopRate;
    state.counters["engine_x_realtime"] = engineRate;
    state.counters["loop_readings_per_s"] = loopRate / readingTime;
    state.counters["engine_readings_per_s"] = engineRate / readingTime;
    state.counters["engine_vs_loop"] = engineRate / loopRate;
    state.counters["points"] = double(engine.points) / double(state.iterations());
    state.counters["engine_start_ms"] = 1e3 * engine.startCall / double(state.iterations());
    state.counters["engine_end_ms"] = 1e3 * engine.lastDelivery / double(state.iterations());
}
BENCHMARK(BM_AcquisitionThreadVsLoop)
    ->ArgName("journal")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(4);

// A disk whose every sync takes `syncMs` of wall time.
class SlowDisk final : public JournalDisk {
public:
    explicit SlowDisk(int syncMs) : syncMs_(syncMs) {}
    int sync(int fd) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(syncMs_));
        return JournalDisk::sync(fd);
    }

private:
    int syncMs_;
};

// BM_StopToInstrumentOff/sync_ms:N: the program's simulated instrument in
// real time, a run at a period of 10 ms with its journal on a disk whose
// syncs take N ms, a delivery every 40 ms as the window's refresh, Stop
// after StopAfterSeconds. stop_to_off_ms: the wall time of Stop, which
// switches the galvanostat off before it returns (off_at_stop is 1 when it
// was); reading_us: one reading of that instrument, for comparison (Stop
// waits for at most the reading under way). journal_lag_max_s: the
// furthest the journal on the disk lagged the points delivered during the
// run; journal_finish_ms: from Stop until the journal's thread had written
// its end (the window answered meanwhile).
constexpr double StopAfterSeconds = 3.0;

void BM_StopToInstrumentOff(benchmark::State& state)
{
    const int syncMs = int(state.range(0));
    double stopMs = 0, finishMs = 0, lagMax = 0, readingMs = 0;
    bool offAtStop = true;
    for (auto _ : state) {
        QTemporaryDir dir;
        SimulatedInstrument sim(SimulatedInstrument::realTimeOptions());
        SteadyClock clock;
        SlowDisk disk(syncMs);
        RunEngine engine(sim, clock, dir.filePath(QStringLiteral("journal.pem")), true);
        engine.setJournalDisk(&disk);
        engine.setHeaderSource(startHeader);
        engine.document().setPeriod(0.01);
        {
            InstrumentSource source(engine.instrument(), sim);
            readingMs = 1e3 * measureReadingTime(source);
        }
        if (const QString refused = engine.start({RunCurrent, {}, RunSpan, 0, 1000, false});
            !refused.isEmpty()) {
            state.SkipWithError(qPrintable(refused));
            return;
        }
        const Wall::time_point begin = Wall::now();
        while (secondsSince(begin) < StopAfterSeconds) {
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            lagMax = std::max(lagMax, engine.deliver().journalLag);
        }
        const Wall::time_point stop = Wall::now();
        engine.stop();
        stopMs += 1e3 * secondsSince(stop);
        offAtStop = offAtStop && !sim.galvanostatOn();
        while (engine.journalBusy()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            engine.deliver();
        }
        finishMs += 1e3 * secondsSince(stop);
        engine.pointsDiscarded();
        state.SetIterationTime(secondsSince(begin));
    }
    const double n = double(state.iterations());
    state.counters["stop_to_off_ms"] = stopMs / n;
    state.counters["off_at_stop"] = offAtStop ? 1 : 0;
    state.counters["reading_us"] = 1e3 * readingMs;
    state.counters["journal_lag_max_s"] = lagMax;
    state.counters["journal_finish_ms"] = finishMs / n;
}
BENCHMARK(BM_StopToInstrumentOff)
    ->ArgName("sync_ms")
    ->Arg(0)
    ->Arg(300)
    ->Arg(1200)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

// No modal box may wait for an answer: messages are kept, questions
// answered No (the run's points are not kept).
class QuietPrompts final : public QtPrompts {
public:
    QStringList messages;
    Answer warningYesNoCancel(const QString&, const QString& text) override
    {
        messages << text;
        return Answer::No;
    }
    Answer questionYesNo(const QString&, const QString& text) override
    {
        messages << text;
        return Answer::No;
    }
    void error(const QString&, const QString& text) override { messages << text; }
};

class NoPlatform final : public PlatformServices {
public:
    void openHelp(const QString&) override {}
    void beep() override {}
};

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto rank = std::size_t(std::ceil(fraction * double(values.size())));
    return values[std::min(values.size() - 1, rank > 0 ? rank - 1 : 0)];
}

void BM_WindowAnswerDuringRun(benchmark::State& state)
{
    for (auto _ : state) {
        QTemporaryDir settings;
        SimulatedInstrument instrument(SimulatedInstrument::realTimeOptions());
        QuietPrompts prompts;
        NoPlatform platform;
        ApplicationSetup setup;
        setup.settingsFolder = settings.path();
        setup.port = &instrument;
        setup.prompts = &prompts;
        setup.platform = &platform;
        StepvaneApplication program(setup);
        MainWindow& w = program.mainWindow();
        prompts.setParent(&w);
        w.resize(759, 525);
        w.show();
        QCoreApplication::processEvents();

        controls(w).timeMinEdit->setText(QStringLiteral("0"));
        controls(w).timeMaxEdit->setText(QString::number(AnswerRunSeconds));
        controls(w).timeUnitBox->setCurrentIndex(1); // s
        controls(w).currentEdit->setText(QStringLiteral("100"));
        controls(w).stopAtAxisEndAction->setChecked(true);

        std::vector<double> delays; // ms
        delays.reserve(1024);
        QElapsedTimer clock;
        clock.start();
        qint64 lastRefresh = -1;
        double refreshGap = 0;
        QObject::connect(controls(w).refreshTimer, &QTimer::timeout, &w, [&] {
            const qint64 now = clock.nsecsElapsed();
            if (lastRefresh >= 0)
                refreshGap = std::max(refreshGap, double(now - lastRefresh) * 1e-6);
            lastRefresh = now;
        });
        QEventLoop loop;
        QTimer ended;
        QObject::connect(&ended, &QTimer::timeout, &loop, [&] {
            if (!w.runInProgress())
                loop.quit();
        });
        ended.start(50);
        // A run that does not end stops waiting here.
        QTimer::singleShot(int(AnswerRunSeconds * 1000) + 10000, &loop, &QEventLoop::quit);

        // 0.1 ms, or a little more than the shortest period Run names when
        // a reading takes longer than that. Run measures at each attempt,
        // and on a busy machine a reading held up once names a far longer
        // one: the smallest named is tried again.
        double period = 1e-4, smallestNamed = std::numeric_limits<double>::infinity();
        for (int attempt = 0; attempt < 6 && !w.runInProgress(); ++attempt) {
            controls(w).periodEdit->setText(QString::number(period * 1e3, 'g', 6));
            controls(w).periodUnitBox->setCurrentIndex(0); // ms
            w.applyPeriodField();
            prompts.messages.clear();
            w.onRunClicked();
            static const QRegularExpression shortest(QStringLiteral("allows is ([0-9.]+) ms"));
            if (const QRegularExpressionMatch m = shortest.match(prompts.messages.value(0)); m.hasMatch()) {
                smallestNamed = std::min(smallestNamed, m.captured(1).toDouble() * 1e-3);
                period = std::max(1e-4, 1.2 * smallestNamed);
            }
        }
        if (!w.runInProgress()) {
            state.SkipWithError(qPrintable(prompts.messages.join(QLatin1Char(' '))));
            return;
        }
        std::atomic<bool> probing{true};
        std::thread prober([&] {
            while (probing.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                const qint64 posted = clock.nsecsElapsed();
                QMetaObject::invokeMethod(
                    &w, [&, posted] { delays.push_back(double(clock.nsecsElapsed() - posted) * 1e-6); },
                    Qt::QueuedConnection);
            }
        });
        loop.exec();
        probing.store(false);
        prober.join();
        QCoreApplication::processEvents(); // the last probes
        const bool stillRunning = w.runInProgress();
        const qint64 points = w.document().points().size();
        period = w.document().period();
        w.onStopClicked();
        program.mainWindow().engine().pointsDiscarded();
        if (stillRunning) {
            state.SkipWithError("the run did not end");
            return;
        }
        state.counters["answer_p99_ms"] = percentile(delays, 0.99);
        state.counters["answer_max_ms"] = percentile(delays, 1.0);
        state.counters["probes"] = double(delays.size());
        state.counters["refresh_gap_max_ms"] = refreshGap;
        state.counters["period_ms"] = period * 1e3;
        state.counters["points"] = double(points);
        state.counters["points_planned"] = double(plannedPointCount(AnswerRunSeconds, period));
    }
}
BENCHMARK(BM_WindowAnswerDuringRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
