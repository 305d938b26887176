// The printed report of a million points to a PDF at 600 dpi (A4 portrait,
// 2 cm margins), with the merged curve and with one line per segment, over
// the same points. The counter pdf_bytes is the size of the PDF.
#include "core/datapoint.h"
#include "core/damping.h"
#include "print/qtreportprinter.h"
#include "print/reportpainter.h"
#include "samplecurve.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

// The same resolution goes to the page metrics below and to the PDF writer, so the geometry
// paintReport computes matches the device it paints on.
constexpr int Resolution = 600;

template <CurveDrawing Mode>
void reportToPdf(benchmark::State& st)
{
    const int n = static_cast<int>(st.range(0));
    const std::vector<DataPoint> pts = chronopotentiogram(n);
    ReportContent content;
    content.title = QStringLiteral("Stepvane - [benchmark.pem]");
    content.texts = {"0", "100", "s", "-500", "1500", "mV", "0.1", "ms", "50", "%", "100", "uA"};
    content.description = {QStringLiteral("A million points")};
    content.curve.points = pts;
    content.curve.axes.timeMin = 0;
    content.curve.axes.timeMax = 100;
    content.curve.axes.potMin = -0.5;
    content.curve.axes.potMax = 1.5;
    // 100.0 / n is the time axis's span (0 to 100) over the point count: 1e-4 for a million
    // points.
    content.curve.damping = DampingWeights::of(dampingCoefficient(50, 0, 100.0 / n));
    ReportStyle style;
    style.marginLeft = style.marginTop = style.marginRight = style.marginBottom = "2.0";
    style.font = QFont(QStringLiteral("Arial"), 12);
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                             QMarginsF(6.35, 6.35, 6.35, 6.35), QPageLayout::Millimeter);
    // The metrics come from the same layout that the writer is given in the loop.
    const PageMetrics page = QtReportPrinter::metricsOf(layout, Resolution);

    qint64 bytes = 0;
    for (auto _ : st) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        {
            QPdfWriter writer(&buffer);
            writer.setResolution(Resolution);
            writer.setPageLayout(layout);
            QPainter painter(&writer);
            paintReport(painter, page, content, style, nullptr, Mode);
        }
        // Only the last iteration's size is kept, so pdf_bytes is the size of one PDF, not a total
        // over iterations.
        bytes = buffer.size();
        benchmark::DoNotOptimize(bytes);
    }
    st.counters["pdf_bytes"] = static_cast<double>(bytes);
    // Items are points: n per iteration.
    st.SetItemsProcessed(st.iterations() * n);
}

} // namespace

BENCHMARK(reportToPdf<CurveDrawing::Merged>)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(reportToPdf<CurveDrawing::PerSegment>)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
