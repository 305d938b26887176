// Full redraw of the graph (background, grid and damped curve) in the plot
// size of the main window, with the merged curve and with one line per
// segment, over the same points.
#include "core/datapoint.h"
#include "core/axisscaling.h"
#include "core/damping.h"
#include "graph/graphpainter.h"
#include "samplecurve.h"

#include <QImage>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

// Times a full redraw of the plot area: the background and grid, then the damped curve, into an
// image the size of the main window's plot. drawGraph does all the setup once per benchmark and
// takes the curve routine as a template argument, so BM_DrawGraph and BM_DrawGraphPerSegment get
// the same points, axes, damping and colours and differ only in that routine.
constexpr int PlotWidth = 451;
constexpr int PlotHeight = 273;

// Axes built from the same texts and unit rows the window's fields give, through computeAxes, so
// the scaling matches a real redraw.
AxisState plotAxes()
{
    AxisInput in;
    in.timeMinText = QStringLiteral("0");
    in.timeMaxText = QStringLiteral("100");
    in.timeUnitRow = 1; // s
    in.potMinText = QStringLiteral("-0.5");
    in.potMaxText = QStringLiteral("1.5");
    in.potUnitRow = 1; // V
    in.width = PlotWidth;
    in.height = PlotHeight;
    return computeAxes(AxisState{}, in).state;
}

template <auto DrawCurveFn>
void drawGraph(benchmark::State& st)
{
    const int n = static_cast<int>(st.range(0));
    const std::vector<DataPoint> pts = chronopotentiogram(n);
    CurveSnapshot snapshot;
    snapshot.points = pts;
    snapshot.axes = plotAxes();
    // The damping depends on n, so each size has its own coefficient.
    snapshot.damping = DampingWeights::of(dampingCoefficient(50, 0, 100.0 / n)); // 50 %
    QImage image(PlotWidth, PlotHeight, QImage::Format_RGB32);
    const QColor background = colorFromBgr(0xFFFFFF);
    const QColor curve = colorFromBgr(0x0000FF);
    for (auto _ : st) {
        drawBackgroundAndGrid(image, snapshot.axes, background);
        // A fresh state with the pen up for each iteration keeps each redraw from carrying over
        // anything from the one before.
        CurveState state;
        state.penUp = true;
        DrawCurveFn(image, state, snapshot, curve);
        // Both the image and the curve state are marked as used, so the drawing cannot be dropped
        // as dead work.
        benchmark::DoNotOptimize(image.constBits());
        benchmark::DoNotOptimize(state);
    }
    st.SetItemsProcessed(st.iterations() * n);
}

void BM_DrawGraph(benchmark::State& st) { drawGraph<drawCurve>(st); }
void BM_DrawGraphPerSegment(benchmark::State& st) { drawGraph<drawCurvePerSegment>(st); }

} // namespace

BENCHMARK(BM_DrawGraph)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawGraphPerSegment)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
