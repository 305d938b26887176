// Examining a long measurement: building the data text of the text view,
// opening the view (editable area up to its limit, read-only view beyond),
// and one click of the point cursor. bench/datatext_pandas.py times pandas
// writing the same columns for comparison.
#include "graph/datatext.h"
#include "graph/plotcanvas.h"
#include "instrument/portio.h"
#include "ui/application.h"
#include "ui/platformservices.h"
#include "ui/prompts.h"
#include "ui/mainwindow.h"
#include "support/windowcontrols.h"
#include "ui/datatextdialog.h"

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Points as a run stores them: 0.1 s apart, a slowly varying potential in V.
std::vector<DataPoint> samplePoints(std::size_t count)
{
    std::vector<DataPoint> points(count);
    for (std::size_t i = 0; i < count; ++i)
        points[i] = DataPoint{double(i) * 0.1, 1e-6, 0.15 * std::sin(double(i) / 1000.0)};
    return points;
}

// The start-up axes: time in s with 2 decimals, potential in mV with 1;
// damping 20 %.
CurveSnapshot sampleInput(const std::vector<DataPoint>& points)
{
    CurveSnapshot in;
    in.points = points;
    in.axes.timeFactor = 1.0;
    in.axes.potFactor = 0.001;
    in.axes.timeDecimals = 2;
    in.axes.potDecimals = 1;
    in.damping = {0.2, 0.8};
    in.timeUnit = QStringLiteral("s");
    in.potUnit = QStringLiteral("mV");
    return in;
}

// Peak resident memory since the last reset, in bytes (Linux: VmHWM).
qint64 peakResident(const char* field = "VmHWM:")
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}
qint64 resident() { return peakResident("VmRSS:"); }

// Lets the peak follow from here on (Linux: writing 5 to clear_refs).
void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

class NoPrompts : public Prompts {
public:
    Answer warningYesNoCancel(const QString&, const QString&) override { return Answer::Cancel; }
    Answer questionYesNo(const QString&, const QString&) override { return Answer::No; }
    void error(const QString&, const QString&) override {}
    QString openFileName(const FileRequest&) override { return {}; }
    QStringList openFileNames(const FileRequest&) override { return {}; }
    QString saveFileName(const FileRequest&) override { return {}; }
    QColor chooseColor(const QColor& initial) override { return initial; }
    QFont chooseFont(const QFont& initial) override { return initial; }
    bool printerSetup(QPrinter&) override { return false; }
    int execDialog(QDialog&) override { return 0; }
    void printPreview(QPrinter&, const std::function<void(QPrinter*)>&) override {}
    QString inputText(const QString&, const QString&, const QString&) override { return {}; }
};

class NoPlatform : public PlatformServices {
public:
    void openHelp(const QString&) override {}
    void beep() override {}
};

void BM_DataText(benchmark::State& state)
{
    const std::vector<DataPoint> points = samplePoints(std::size_t(state.range(0)));
    const CurveSnapshot in = sampleInput(points);
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray text = buildDataText(in);
        bytes += text.size();
        benchmark::DoNotOptimize(text.constData());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_DataText)->Arg(1000000)->Unit(benchmark::kMillisecond);

// What "View data text" does before the window appears: build the text and
// put it into the text area. 200,000 points still fit the editable area;
// a million go to the read-only view. peak_MB: resident memory the opening
// adds at its highest, over the points already held.
void BM_ViewOpen(benchmark::State& state)
{
    const std::vector<DataPoint> points = samplePoints(std::size_t(state.range(0)));
    const CurveSnapshot in = sampleInput(points);
    NoPrompts prompts;
    DataTextDialog view(prompts, QString());
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        view.setDataText("No data");
        resetPeak();
        const qint64 before = resident();
        state.ResumeTiming();
        view.setDataText(buildDataText(in));
        state.PauseTiming();
        peak = std::max(peak, double(peakResident() - before));
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = peak / (1024.0 * 1024.0);
    state.counters["editable"] = view.areaEditable() ? 1 : 0;
}
BENCHMARK(BM_ViewOpen)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

// One left click right of the last point: the search, the damping filter over all
// the points before it, the panels and the cross.
void BM_CursorClick(benchmark::State& state)
{
    QTemporaryDir folder;
    NoPrompts prompts;
    NoPlatform platform;
    NullPortIo port;
    ApplicationSetup setup;
    setup.settingsFolder = folder.path();
    setup.port = &port;
    setup.prompts = &prompts;
    setup.platform = &platform;
    StepvaneApplication program(setup);
    MainWindow& window = program.mainWindow();
    window.resize(800, 600);
    const auto count = std::size_t(state.range(0));
    window.loadPoints(samplePoints(count));
    controls(window).timeMaxEdit->setText(QString::number(double(count) * 0.1));
    window.drawGraph();
    const int column = controls(window).plotCanvas->width() + 5; // right of the last point
    for (auto _ : state)
        window.plotMousePress(Qt::LeftButton, {}, column, 10);
    if (window.examining().lastPick().index != qsizetype(count) - 1)
        state.SkipWithError("the click did not pick the last point");
}
BENCHMARK(BM_CursorClick)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace
