/*
 * Collects sand-plot measurements: each file is analysed for its transition, with the method
 * current when it was added. The results appear as a table, a fit line and two plots. Files arrive
 * from the Add files box or by dropping local files; addFiles appends rows, then showRows rebuilds
 * the table, the fit text and both views from rows_. Only rows marked ok enter the fit and the
 * plots, so a failed file stays listed with its problem but changes nothing else. SandPlotView
 * stores its Data and repaints, scaling the axes to the points and the line.
 */
#include "ui/sandplot.h"

#include "analysis/analysistext.h"
#include "ui/fileanalysis.h"
#include "ui/prompts.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Seven significant digits in 'g' form for the copied table: 1234567890 becomes "1.234568e+09".
QString number(double value) { return QString::number(value, 'g', 7); }

} // namespace

SandFileRow analyseSandFile(const QString& path, TransitionMethod method)
{
    return sandRow(path, analyseFileTransitions(path, method), method);
}

SandPlotFit sandFit(const std::vector<SandFileRow>& rows)
{
    std::vector<SandPoint> points;
    // Failed rows are skipped; each point carries current, τ and τ's uncertainty.
    for (const SandFileRow& r : rows)
        if (r.ok)
            points.push_back({r.current, r.tau, r.tauUncertainty});
    return sandPlotFit(points);
}

QString sandTableText(const std::vector<SandFileRow>& rows)
{
    // Header line of the tab-separated copy; each row follows on its own line.
    QString text = QStringLiteral("file\tcurrent / A\ttau / s\t|i|·tau½ / A·s½\tmethod\n");
    for (const SandFileRow& r : rows) {
        // A failed row keeps its file and its current, unless that is exactly 0, which is left
        // empty. τ and product stay empty, and the method column holds the problem text.
        const QStringList cells = r.ok
            ? QStringList{r.file, number(r.current), number(r.tau), number(r.product),
                          transitionMethodName(r.method)}
            : QStringList{r.file, r.current != 0 ? number(r.current) : QString(), {}, {}, r.problem};
        text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text;
}

SandPlotWindow::SandPlotWindow(Prompts& prompts, std::function<TransitionMethod()> method, QWidget* parent)
    : QWidget(parent, Qt::Window), prompts_(prompts), method_(std::move(method))
{
    setObjectName(QStringLiteral("SandPlotForm"));
    setWindowTitle(tr("Sand plot"));
    setAcceptDrops(true);
    resize(760, 560);

    // Starts with no rows; the five columns match the header labels below.
    Table = new QTableWidget(0, 5, this);
    Table->setObjectName(QStringLiteral("Table"));
    Table->setHorizontalHeaderLabels({tr("File"), tr("Current"), tr("τ"), tr("|i|·τ½"), tr("Method")});
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->horizontalHeader()->setStretchLastSection(true);
    AddFiles = new QPushButton(tr("&Add files..."), this);
    AddFiles->setObjectName(QStringLiteral("AddFiles"));
    AddFiles->setToolTip(tr("Add measurement files (or drop them on this window)"));
    CopyTable = new QPushButton(tr("&Copy"), this);
    CopyTable->setObjectName(QStringLiteral("CopyTable"));
    CopyTable->setToolTip(tr("Copy the table as tab-separated text"));
    ClearTable = new QPushButton(tr("C&lear"), this);
    ClearTable->setObjectName(QStringLiteral("ClearTable"));
    FitText = new QLabel(this);
    FitText->setObjectName(QStringLiteral("FitText"));
    FitText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ProductPlot = new SandPlotView(this);
    ProductPlot->setObjectName(QStringLiteral("ProductPlot"));
    LinePlot = new SandPlotView(this);
    LinePlot->setObjectName(QStringLiteral("LinePlot"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(AddFiles);
    buttons->addWidget(CopyTable);
    buttons->addWidget(ClearTable);
    buttons->addStretch();
    auto* plots = new QHBoxLayout;
    plots->addWidget(ProductPlot);
    plots->addWidget(LinePlot);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(Table, 1);
    layout->addWidget(FitText);
    layout->addLayout(plots, 2);

    connect(AddFiles, &QPushButton::clicked, this, &SandPlotWindow::AddFilesClick);
    connect(CopyTable, &QPushButton::clicked, this, &SandPlotWindow::CopyTableClick);
    connect(ClearTable, &QPushButton::clicked, this, [this] {
        rows_.clear();
        showRows();
    });
    // The first showRows gives the empty table and the fit hint before any file is added.
    showRows();
}

void SandPlotWindow::AddFilesClick()
{
    Prompts::FileRequest request;
    request.caption = tr("Add measurements");
    request.filters = {tr("Data Files (*.pem)"), tr("All Files (*)")};
    // A cancelled box gives an empty list, which addFiles ignores.
    addFiles(prompts_.openFileNames(request));
}

void SandPlotWindow::CopyTableClick() { QApplication::clipboard()->setText(sandTableText(rows_)); }

void SandPlotWindow::addFiles(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    // The method is read once per batch, so all files added together use the same method.
    const TransitionMethod method = method_();
    // The analysis runs inside this call, so the wait cursor covers the whole batch and is
    // restored before the table is rebuilt.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (const QString& path : paths)
        rows_.push_back(analyseSandFile(path, method));
    QApplication::restoreOverrideCursor();
    showRows();
}

void SandPlotWindow::dragEnterEvent(QDragEnterEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // The drag is accepted only if at least one URL is a local file; dropEvent then passes on only
    // the local ones.
    if (std::any_of(urls.begin(), urls.end(), [](const QUrl& u) { return u.isLocalFile(); }))
        event->acceptProposedAction();
}

void SandPlotWindow::dropEvent(QDropEvent* event)
{
    QStringList paths;
    for (const QUrl& u : event->mimeData()->urls())
        if (u.isLocalFile())
            paths << u.toLocalFile();
    event->acceptProposedAction();
    addFiles(paths);
}

void SandPlotWindow::showRows()
{
    // The whole table is rewritten from rows_, so after Clear the row count drops to zero and old
    // items are replaced.
    Table->setRowCount(int(rows_.size()));
    for (int i = 0; i < int(rows_.size()); ++i) {
        const SandFileRow& r = rows_[std::size_t(i)];
        const QStringList cells = r.ok
            ? QStringList{QFileInfo(r.file).fileName(), siText(r.current, QStringLiteral("A")),
                          siText(r.tau, QStringLiteral("s")), siText(r.product, QStringLiteral("A·s½")),
                          transitionMethodName(r.method)}
            : QStringList{QFileInfo(r.file).fileName(), {}, {}, {}, r.problem};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Only the file name is shown; the tooltip gives the full path.
            if (c == 0)
                item->setToolTip(r.file);
            Table->setItem(i, c, item);
        }
    }
    Table->resizeColumnsToContents();

    const SandPlotFit fit = sandFit(rows_);
    // The product plot gets no fitted line; only the τ½ plot carries the fit's slope and intercept
    // when the fit is valid.
    SandPlotView::Data products{
        tr("i / A"), tr("|i|·τ½ / A·s½"), {QStringLiteral("A")}, {QStringLiteral("A·s½")}, {}, false, 0, 0,
        {}};
    // The τ½ unit is not prefixed, so its axis range is written as a plain three-digit number.
    SandPlotView::Data line{tr("τ½ / s½"),
                            tr("|i|·τ / A·s"),
                            {QStringLiteral("s½"), false},
                            {QStringLiteral("A·s")},
                            {},
                            fit.valid,
                            fit.slope,
                            fit.intercept,
                            {}};
    for (const SandFileRow& r : rows_)
        if (r.ok) {
            products.points.push_back({r.current, r.product});
            // Each ok row plots at x = √τ, y = |i|·τ: i = −2 mA and τ = 4 s give the point (2,
            // 0.008).
            line.points.push_back({std::sqrt(r.tau), std::fabs(r.current) * r.tau});
        }
    if (fit.valid) {
        FitText->setText(tr("Sand constant (slope) %1, double-layer charge (intercept) %2, rms deviation %3")
                             .arg(siText(fit.slope, QStringLiteral("A·s½")),
                                  siText(fit.intercept, QStringLiteral("C")),
                                  siText(fit.residual, QStringLiteral("C"))));
        line.note =
            tr("slope %1\nintercept %2")
                .arg(siText(fit.slope, QStringLiteral("A·s½")), siText(fit.intercept, QStringLiteral("C")));
    } else {
        // Shown whenever sandPlotFit reports an invalid fit; both plots still show their points.
        FitText->setText(tr("The line needs two measurements with different τ."));
    }
    ProductPlot->setData(std::move(products));
    LinePlot->setData(std::move(line));
}

SandPlotView::SandPlotView(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(240, 180);
    setAutoFillBackground(true);
}

void SandPlotView::setData(Data data)
{
    data_ = std::move(data);
    // update only schedules a repaint; paintEvent draws from data_.
    update();
}

// The points fill the frame with a tenth of its size to spare; the line is
// drawn across it. A y range from 0 keeps a constant |i|·τ½ flat. The
// ranges of both axes are written beside the frame.
void SandPlotView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const QFontMetrics fm(font());
    // The frame leaves one text line above for the y title and range, and two below for the x
    // texts. With a font height of 14, it is inset 20 left, 18 top, 6 right and 32 bottom.
    const QRect frame = rect().adjusted(fm.height() + 6, fm.height() + 4, -6, -2 * fm.height() - 4);
    p.setPen(Qt::black);
    p.drawRect(frame);
    p.drawText(QRect(frame.left(), frame.bottom() + 2, frame.width(), fm.height()), Qt::AlignRight,
               data_.xTitle);
    p.drawText(QRect(frame.left(), 2, frame.width(), fm.height()), Qt::AlignLeft, data_.yTitle);
    if (data_.points.empty())
        return;
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    bool first = true;
    for (const QPointF& q : data_.points) {
        x0 = first ? q.x() : std::min(x0, q.x());
        x1 = first ? q.x() : std::max(x1, q.x());
        // The first point seeds y0 and y1 together with 0, so the y range always contains 0.
        y0 = first ? std::min(0.0, q.y()) : std::min(y0, q.y());
        y1 = first ? std::max(0.0, q.y()) : std::max(y1, q.y());
        first = false;
    }
    // With the line shown, x reaches 0 and y covers the intercept, so the intercept stays inside
    // the frame.
    if (data_.lineShown) {
        x0 = std::min(x0, 0.0);
        y0 = std::min(y0, data_.intercept);
        y1 = std::max(y1, data_.intercept);
    }
    // A zero span falls back to the value's size, or 1e-30 at 0, so the scaling below never
    // divides by zero. A single point at x = 5 gives dx = 5 and the range 4.5 … 5.5.
    const double dx = x1 > x0 ? x1 - x0 : std::max(std::fabs(x0), 1e-30);
    const double dy = y1 > y0 ? y1 - y0 : std::max(std::fabs(y0), 1e-30);
    x0 -= 0.1 * dx;
    x1 += 0.1 * dx;
    y1 += 0.1 * dy;
    // The bottom is padded only below 0, so all-positive data starts exactly at 0: y from 0 to 10
    // shows 0 … 11.
    if (y0 < 0)
        y0 -= 0.1 * dy;
    // Maps data to pixels; y is subtracted from the frame's bottom because screen y grows
    // downward.
    const auto at = [&](double x, double y) {
        return QPointF(frame.left() + (x - x0) / (x1 - x0) * frame.width(),
                       frame.bottom() - (y - y0) / (y1 - y0) * frame.height());
    };
    const auto valueText = [](double v, const Unit& unit) {
        // Prefixed units go through siText; others print three significant digits followed by the
        // unit.
        return unit.prefixed ? siText(v, unit.text)
                             : QString::number(v, 'g', 3) + QLatin1Char(' ') + unit.text;
    };
    p.drawText(QRect(frame.left() + 3, frame.bottom() + 2, frame.width(), fm.height()), Qt::AlignLeft,
               valueText(x0, data_.xUnit) + QStringLiteral(" … ") + valueText(x1, data_.xUnit));
    p.drawText(QRect(frame.left(), 2, frame.width(), fm.height()), Qt::AlignRight,
               valueText(y0, data_.yUnit) + QStringLiteral(" … ") + valueText(y1, data_.yUnit));
    // Clipping lets the line run across the full padded x range and keeps edge points inside the
    // frame.
    p.setClipRect(frame);
    p.setRenderHint(QPainter::Antialiasing);
    if (data_.lineShown) {
        p.setPen(QPen(QColor(160, 0, 0), 1.5));
        // The line is evaluated at both padded ends, x0 and x1, so it spans the frame.
        p.drawLine(at(x0, data_.intercept + data_.slope * x0), at(x1, data_.intercept + data_.slope * x1));
    }
    p.setPen(QPen(QColor(0, 0, 200), 1.5));
    p.setBrush(QColor(0, 0, 200));
    for (const QPointF& q : data_.points)
        p.drawEllipse(at(q.x(), q.y()), 3, 3);
    p.setPen(Qt::black);
    // The note is written at the frame's top left, over the plot.
    if (!data_.note.isEmpty())
        p.drawText(frame.adjusted(4, 2, -4, -2), Qt::AlignLeft | Qt::AlignTop, data_.note);
}
