// The number parser and the fixed-notation formatter over the lines of a
// data file: "time<TAB>potential", 1,000,000 of them.
#include "core/numbertext.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Times the number parser and the fixed-notation formatter over one million data lines. The parse
// benchmark reads lines built once by sampleLines. The format benchmark writes its own values into
// a buffer allocated before timing. Both report items per line and the time per line.
constexpr int LineCount = 1'000'000;

// Times of a 100 ms grid in s with 4 decimals, potentials in mV with 3, as
// the default axes write them.
const std::vector<std::string>& sampleLines()
{
    // The lambda runs once, on the first call, which comes before the timed loop, so building the
    // text is never timed.
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> out;
        out.reserve(LineCount);
        for (int i = 0; i < LineCount; ++i) {
            const double mV = 50 + 40 * std::tanh((i - 450000) * 1e-5) + 0.37 * std::sin(i * 0.7);
            out.push_back(numtext::fixedString(i * 0.1, 4) + '\t' + numtext::fixedString(mV, 3));
        }
        return out;
    }();
    return lines;
}

void BM_ParseLines(benchmark::State& state)
{
    const auto& lines = sampleLines();
    for (auto _ : state) {
        double sum = 0;
        // Each line is split at its tab, and both numbers are added to a sum that is marked as
        // used, so no parse can be dropped.
        for (const std::string& line : lines) {
            const std::string_view text(line);
            const std::size_t tab = text.find('\t');
            sum += numtext::parseNumber(text.substr(0, tab)).value;
            sum += numtext::parseNumber(text.substr(tab + 1)).value;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * LineCount);
    // A rate over the total lines, then inverted: the time spent per line.
    state.counters["ns_per_line"] = benchmark::Counter(
        double(state.iterations()) * LineCount, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FormatLines(benchmark::State& state)
{
    // 64 bytes per line, allocated once outside the loop so allocation is not timed.
    std::vector<char> buffer(64 * std::size_t(LineCount));
    for (auto _ : state) {
        char* out = buffer.data();
        char* const last = buffer.data() + buffer.size();
        for (int i = 0; i < LineCount; ++i) {
            // formatFixed writes into [out, last) and returns the new end, which the next write
            // continues from.
            out = numtext::formatFixed(out, last, i * 0.1, 4);
            *out++ = '\t';
            out = numtext::formatFixed(out, last, 50 + i * 1e-4, 3);
            *out++ = '\r';
            *out++ = '\n';
        }
        benchmark::DoNotOptimize(out);
        // Forces the buffer's contents to count as used, so the formatting cannot be skipped.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * LineCount);
    state.counters["ns_per_line"] = benchmark::Counter(
        double(state.iterations()) * LineCount, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_ParseLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatLines)->Unit(benchmark::kMillisecond);
