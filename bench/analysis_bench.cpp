// The transition time over a whole measurement: the search with the moving
// least-squares slope and the local fit of each rise, by the steepest point.
// The same curve and method in numpy: bench/transition_numpy.py. And the
// slope at a picked point with the damped curve's checkpoints.
#include "analysis/analysistext.h"
#include "analysis/transitiontime.h"
#include "core/dampedcheckpoints.h"
#include "core/numbertext.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// A chronopotentiogram over 0..100 s with τ = 40 s (Nernst form, capped at
// the background process), 1 uA, with ±2 mV of deterministic noise that the
// numpy script reproduces exactly.
std::vector<DataPoint> sandCurve(long n)
{
    std::vector<DataPoint> points(static_cast<size_t>(n));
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
    const std::vector<DataPoint> points = sandCurve(state.range(0));
    CurveSnapshot view;
    view.points = points;
    view.axes.timeMax = 100;
    for (auto _ : state) {
        TransitionAnalysis r = findTransitions(view);
        benchmark::DoNotOptimize(r);
    }
    const TransitionAnalysis r = findTransitions(view);
    state.SetLabel(r.first() ? "tau " + numtext::fixedString(r.first()->time, 4) + " s" : "none");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The whole curve on the axis, damped at 0.9, as the picks see it.
CurveSnapshot pickedView(const std::vector<DataPoint>& points)
{
    CurveSnapshot view;
    view.points = points;
    view.axes.timeMax = 100;
    view.damping = DampingWeights::of(0.9);
    return view;
}

// The slope at a picked point near the end of the store (the farthest from
// point 0) with the search window of the whole axis, damping 0.9: with the
// checkpoints of the damped curve, built once per curve and damping (their
// build is BM_DampedCheckpoints).
void BM_SlopeAtPick(benchmark::State& state)
{
    const std::vector<DataPoint> points = sandCurve(state.range(0));
    const CurveSnapshot view = pickedView(points);
    const DampedCheckpoints checkpoints(view.points, view.damping);
    const int h = slopeHalfWidth(qsizetype(points.size()));
    qsizetype index = qsizetype(points.size()) - 3 * h;
    for (auto _ : state) {
        double s = slopeAt(view, index, h, &checkpoints);
        benchmark::DoNotOptimize(s);
        index = index == qsizetype(points.size()) - 3 * h ? index - 777 : index + 777; // not the same twice
    }
    const double first = slopeAt(view, qsizetype(points.size()) - 3 * h, h, &checkpoints);
    char slope[32];
    std::snprintf(slope, sizeof slope, "%.9g", first);
    state.SetLabel("window " + std::to_string(2 * h + 1) + " points, slope " + slope + " V/s");
}

// G at a picked point of the conductance graph, with the pick context the
// window builds once per redraw (damped checkpoints and rest potentials).
void BM_ConductanceGraphPick(benchmark::State& state)
{
    const std::vector<DataPoint> points = sandCurve(state.range(0));
    const CurveSnapshot view = pickedView(points);
    const PickContext context = pickContext(analysis::ConductanceGraph, view);
    qsizetype index = qsizetype(points.size()) - 1;
    for (auto _ : state) {
        QString text = pointAnalysisText(analysis::ConductanceGraph, view, index, &context);
        benchmark::DoNotOptimize(text);
        index = index == qsizetype(points.size()) - 1 ? index - 777 : index + 777; // not the same twice
    }
}

void BM_DampedCheckpoints(benchmark::State& state)
{
    const std::vector<DataPoint> points = sandCurve(state.range(0));
    for (auto _ : state) {
        DampedCheckpoints c(points, DampingWeights::of(0.9));
        benchmark::DoNotOptimize(c);
    }
}

} // namespace

BENCHMARK(BM_TransitionTime)->Arg(10000)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SlopeAtPick)->Arg(10000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConductanceGraphPick)->Arg(10000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DampedCheckpoints)->Arg(10000000)->Unit(benchmark::kMillisecond);
