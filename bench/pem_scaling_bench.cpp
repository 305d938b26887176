// The reader's time on the worst inputs (bench/scalingfiles.h) at 25, 50,
// 100 and 200 MB, in one run: a reader linear in the file's size takes
// 8 times as long for 200 MB as for 25 MB. The counter ratio_200_25 is
// that factor as measured (at most about 9 where reading is linear; a
// quadratic reader gives 64). Each read is what `stepvane --analyze` does
// with a file (readPemMeasurement); the files are written once, beforehand.
// bench/peak/pem_scaling_peak measures the peak memory of each.
#include "benchrun.h"
#include "data/pemmeasurement.h"
#include "scalingfiles.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <limits>

namespace {

void BM_ReaderScaling(benchmark::State& state)
{
    const auto kind = scaling::Kind(state.range(0));
    // A brief run reads small files: its numbers mean nothing.
    const int scale = benchrun::brief ? 25 : 1;
    QTemporaryDir dir;
    std::array<QString, scaling::SizesMB.size()> paths;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        paths[i] = dir.filePath(QStringLiteral("scaling-%1.pem").arg(scaling::SizesMB[i]));
        if (!scaling::writeFile(paths[i], kind, scaling::SizesMB[i] / scale)) {
            state.SkipWithError("the file could not be written");
            return;
        }
    }
    std::array<double, scaling::SizesMB.size()> best;
    best.fill(std::numeric_limits<double>::infinity());
    for (auto _ : state) {
        double total = 0;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const auto start = std::chrono::steady_clock::now();
            PemMeasurement m;
            QString error;
            benchmark::DoNotOptimize(readPemMeasurement(paths[i], m, &error));
            benchmark::DoNotOptimize(m.points.data());
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            best[i] = std::min(best[i], seconds);
            total += seconds;
        }
        state.SetIterationTime(total);
    }
    for (std::size_t i = 0; i < paths.size(); ++i)
        state.counters["s_" + std::to_string(scaling::SizesMB[i]) + "MB"] = best[i];
    state.counters["ratio_200_25"] = best.back() / best.front();
    state.SetLabel(scaling::kindName(kind));
}

BENCHMARK(BM_ReaderScaling)
    ->DenseRange(0, int(scaling::Kinds.size()) - 1)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace
