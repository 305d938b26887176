// stepvane measure as a script runs it: the real program on the simulated
// instrument in real time, 100 nA at a period of 1 ms for RunSeconds, its
// standard output a pipe that this process reads.
//
// BM_MeasureStream/stall_ms:0 reads the pipe at full speed; /stall_ms:2000
// reads nothing for the first 2 s (the pipe fills, the lines wait in the
// program's memory), then reads at full speed. Counters: points_planned (the
// run's periods), points_file (the data lines of the saved file),
// points_streamed (the CSV lines read, without the header), points_lost
// (points of the file that the stream did not bring: 0 is the requirement),
// periods_missed (periods without any reading, so without a point: the
// acquisition's share of the machine, not the stream's) and exit_status.
// The time is the whole run, from the start of the program to its end.
//
// bench-check (--benchmark_min_time of 0.1 s or less) runs 1 s with a stall
// of 0.3 s, so that it stays short.
#include "benchrun.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr double Period = 1e-3; // s

struct Outcome {
    qint64 streamed = 0;
    qint64 saved = 0;
    int status = -1;
};

// Data lines of a saved file.
qint64 fileLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    const qsizetype data = bytes.indexOf("%[Data]\r\n");
    return data < 0 ? -1 : bytes.mid(data).count('\n') - 1;
}

// Runs the program with its standard output into a pipe, which stays
// unread for `stall` and is then read to its end.
Outcome measure(const QTemporaryDir& dir, double seconds, std::chrono::milliseconds stall)
{
    Outcome outcome;
    const QString output = dir.filePath(QStringLiteral("run.pem"));
    QFile::remove(output);
    std::vector<std::string> args{STEPVANE_PROGRAM,
                                  "measure",
                                  "--simulate",
                                  "--settings=" + dir.filePath(QStringLiteral("settings")).toStdString(),
                                  "--current=100 nA",
                                  "--period=1 ms",
                                  "--time=" + std::to_string(seconds) + " s",
                                  "--output=" + output.toStdString()};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int fds[2];
    if (::pipe(fds) != 0)
        return outcome;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        return outcome;
    }
    std::this_thread::sleep_for(stall); // the reader that stalls
    std::vector<char> buffer(1 << 16);
    qint64 lines = 0;
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer.data(), buffer.size());
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i)
            lines += buffer[std::size_t(i)] == '\n';
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.streamed = lines - 1; // the header line
    outcome.saved = fileLines(output);
    return outcome;
}

void BM_MeasureStream(benchmark::State& state)
{
    const double seconds = benchrun::brief ? 1.0 : 10.0;
    const auto stall =
        std::chrono::milliseconds(benchrun::brief ? std::min<int64_t>(state.range(0), 300) : state.range(0));
    QTemporaryDir dir;
    Outcome outcome;
    for (auto _ : state)
        outcome = measure(dir, seconds, stall);
    if (outcome.status != 0)
        state.SkipWithError("stepvane measure did not end with status 0");
    const qint64 planned = qint64(seconds / Period + 0.5);
    state.counters["points_planned"] = double(planned);
    state.counters["points_file"] = double(outcome.saved);
    state.counters["points_streamed"] = double(outcome.streamed);
    state.counters["points_lost"] = double(outcome.saved - outcome.streamed);
    state.counters["periods_missed"] = double(planned - outcome.saved);
    state.counters["exit_status"] = outcome.status;
}
BENCHMARK(BM_MeasureStream)
    ->ArgName("stall_ms")
    ->Arg(0)
    ->Arg(2000)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

} // namespace
