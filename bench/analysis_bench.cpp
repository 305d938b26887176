// The transition time over a whole measurement: the moving least-squares
// slope, the steepest rise after the plateau, and its noise check. The same
// curve and method in numpy: bench/transition_numpy.py.
#include "analysis/transitiontime.h"
#include "core/numbertext.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace {

// A chronopotentiogram over 0..100 s with τ = 40 s (Nernst form, capped at
// the background process), 1 uA, with ±2 mV of deterministic noise that the
// numpy script reproduces exactly.
std::vector<TDataPoint> sandCurve(long n)
{
    std::vector<TDataPoint> points(static_cast<size_t>(n));
    const double period = 100.0 / double(n);
    for (long i = 0; i < n; ++i) {
        const double t = double(i) * period;
        const double u = std::sqrt(t / 40.0);
        const double e = u < 1 ? std::min(0.3, 0.025693 * std::log((0.02 + u) / (1 - u))) : 0.3;
        const double noise = 0.002 * (double((i * 7919) % 1000) / 500.0 - 1.0);
        points[size_t(i)] = {t, 1e-6, e + noise};
    }
    return points;
}

void BM_TransitionTime(benchmark::State& state)
{
    const std::vector<TDataPoint> points = sandCurve(state.range(0));
    CurveSnapshot view;
    view.points = points;
    view.axes.TimeMax = 100;
    for (auto _ : state) {
        TransitionResult r = findTransition(view);
        benchmark::DoNotOptimize(r);
    }
    state.SetLabel("tau " + numtext::fixedString(findTransition(view).time, 4) + " s");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_TransitionTime)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
