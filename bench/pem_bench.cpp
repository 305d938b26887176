// Opening and saving a long measurement: 1,000,000 points, the size of a
// day-long run at 100 ms per point. bench/pem_pandas.py times pandas on the
// same kind of file for comparison, and bench/peak/pem_open_peak measures
// the peak memory of opening a file ten times as long.
#include "data/pemfile.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Points as a run stores them: 0.1 s apart, a slowly varying potential in V.
std::vector<DataPoint> samplePoints(std::size_t count)
{
    std::vector<DataPoint> points(count);
    for (std::size_t i = 0; i < count; ++i) {
        points[i].time = double(i) * 0.1;
        points[i].current = 1e-6;
        points[i].potential = 0.15 * std::sin(double(i) / 1000.0);
    }
    return points;
}

// The start-up axes: time in s with 4 decimals, potential in mV with 3.
PemWriteInput sampleInput(const std::vector<DataPoint>& points)
{
    PemWriteInput in;
    in.header = {"0", "100", "s", "0", "200", "mV", "100", "ms", "0", "%", "1", "uA"};
    in.description = {"Benchmark cell", "25 C"};
    in.program = {"constant current"};
    in.curve.points = points;
    in.curve.axes.timeFactor = 1.0;
    in.curve.axes.potFactor = 0.001;
    in.curve.axes.timeDecimals = 2;
    in.curve.axes.potDecimals = 1;
    return in;
}

void BM_PemOpen(benchmark::State& state)
{
    const auto count = std::size_t(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath("bench.pem");
    const std::vector<DataPoint> source = samplePoints(count);
    QString error;
    if (!writePemFile(path, sampleInput(source), &error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    qint64 bytes = 0;
    std::size_t opened = 0;
    for (auto _ : state) {
        // As the window opens a file: read, then the points made its own.
        PemReadResult r;
        if (!readPemFile(path, r, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        bytes += r.textSize;
        std::vector<DataPoint> points;
        convertPemPoints(r, 1.0, 0.001, 0.1, 1e-6, points);
        opened = points.size();
        benchmark::DoNotOptimize(points.data());
    }
    if (opened != count)
        state.SkipWithError("wrong point count");
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_PemOpen)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_PemSave(benchmark::State& state)
{
    const auto count = std::size_t(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath("bench.pem");
    const std::vector<DataPoint> points = samplePoints(count);
    const PemWriteInput in = sampleInput(points);
    QString error;
    for (auto _ : state) {
        if (!writePemFile(path, in, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PemSave)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace
