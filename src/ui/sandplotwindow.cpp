/*
 * Collects measurement files into a table of transition times, fits a line through them and, from
 * the fields for n, the area and C or D, gives the other quantity with its uncertainty. Files come
 * from the Add button or a drop; addFiles analyses each into a row appended to rows_, and showRows
 * rebuilds the table, the fit text and all three plots from those rows. showRows then calls
 * showSolution, which refits the rows and reads the fields through solution(). Each field change
 * first writes all four fields to the settings file (keepSolution), then redraws the solution
 * text. SandPlotView keeps the Data it is given and scales it to its frame on each paint.
 */
#include "ui/sandplotwindow.h"

#include "analysis/analysistext.h"
#include "analysis/transitionuncertainty.h"
#include "data/inifile.h"
#include "data/settingskeys.h"
#include "commands/fileanalysis.h"
#include "ui/prompts.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Seven significant digits in 'g' form, so 0.000270 gives "0.00027" and 1234567.8 gives "1234568".
QString number(double value) { return QString::number(value, 'g', 7); }

// "× 10⁻⁹": the power of ten in superscript digits.
QString powerText(int exponent)
{
    static const QString digits = QStringLiteral("⁰¹²³⁴⁵⁶⁷⁸⁹");
    QString text = QStringLiteral(" × 10");
    if (exponent < 0)
        text += QStringLiteral("⁻");
    // The sign is added before the loop, so only the magnitude's digits are mapped to
    // superscripts; -12 gives " × 10⁻¹²".
    for (const QChar c : QString::number(std::abs(exponent)))
        text += digits[c.digitValue()];
    return text;
}

// A value ± its uncertainty; with a power of ten outside 0.001 … 1000.
QString scaledText(double value, double uncertainty, const QString& unit)
{
    // A value of 0 or below keeps exponent 0 and is written without a power. Only values from
    // 0.001 up to just below 1000 are written plainly. For example, 1.02e-9 has log10 of about
    // -8.99, which floors to -9, so it is written against 10⁻⁹. A value of 999 gives 2 and is
    // written plainly; 1000 gives 3 and is scaled.
    const int exponent = value > 0 ? int(std::floor(std::log10(value))) : 0;
    if (exponent >= -3 && exponent < 3)
        return valueWithUncertainty(value, uncertainty, 1.0, unit);
    return QLatin1Char('(') + valueWithUncertainty(value, uncertainty, std::pow(10.0, exponent), QString()) +
        QLatin1Char(')') + powerText(exponent) + QLatin1Char(' ') + unit;
}

// A field's number (the program's parser: "." whatever the locale); 0 for
// anything that is not a number above 0.
double fieldNumber(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // Text that does not parse (such as "1,5" or an empty field), zero, negative values, NaN
    // (which fails v > 0) and infinity all give 0. Callers treat 0 as "not given".
    return ok && v > 0 && std::isfinite(v) ? v : 0.0;
}

using namespace Qt::Literals::StringLiterals;
// The window's section of the settings file and its keys (texts as typed).
constexpr QLatin1StringView SandSection = "Sand plot"_L1;
// n defaults to 1, the lowest value the Electrons spin box allows.
constexpr settingskeys::IntKey ElectronsKey{"Electrons"_L1, 1};
constexpr settingskeys::TextKey AreaKey{"Area"_L1, ""_L1}; // cm²
constexpr settingskeys::IntKey GivenKey{"Given"_L1, 0};    // 0 concentration, 1 diffusion coefficient
constexpr settingskeys::TextKey GivenValueKey{"Given value"_L1, ""_L1}; // mmol/L or cm²/s

} // namespace

QString sandSolutionText(const SandPlotFit& fit, const SandSolution& solution)
{
    if (!fit.valid)
        return {};
    // Only the quantity chosen as given has to be above 0; the other is not looked at.
    const bool given = solution.concentrationGiven ? solution.concentration > 0 : solution.diffusion > 0;
    // Writing !(area > 0) rather than area <= 0 also rejects a NaN area.
    if (solution.electrons <= 0 || !(solution.area > 0) || !given)
        return QObject::tr("For D or C: n, the electrode area and C or D.");
    const SandDerived d = sandDerived(fit, solution);
    if (!d.valid)
        return QObject::tr("No D or C from this line (its slope is not above 0).");
    // The derived value comes in SI units. D in m²/s times 1e4 is cm²/s, so 1.02e-9 m²/s is also
    // shown as 1.02e-5 cm²/s. For C, 1 mol/m³ equals 1 mmol/L, so the same numbers serve for both
    // units.
    if (d.diffusion)
        return QObject::tr("D %1 = %2 (n, area and C taken as exact)")
            .arg(scaledText(d.value, d.uncertainty, QStringLiteral("m²/s")),
                 scaledText(d.value * 1e4, d.uncertainty * 1e4, QStringLiteral("cm²/s")));
    return QObject::tr("C %1 = %2 (n, area and D taken as exact)")
        .arg(scaledText(d.value, d.uncertainty, QStringLiteral("mol/m³")),
             scaledText(d.value, d.uncertainty, QStringLiteral("mmol/L")));
}

SandFileRow analyseSandFile(const QString& path, TransitionMethod method)
{
    return sandRow(path, analyseFileTransitions(path, method), method);
}

// Points keep the order of the ok rows. showRows relies on this order to pair fit.residuals[k]
// with the k-th ok row.
SandPlotFit sandFit(const std::vector<SandFileRow>& rows)
{
    std::vector<SandPoint> points;
    for (const SandFileRow& r : rows)
        if (r.ok)
            points.push_back({r.current, r.tau, r.tauUncertainty});
    return sandPlotFit(points);
}

// Values are raw SI numbers, not prefixed as in the on-screen table. A failed row keeps its file
// name, its current only when it is not 0, and its problem in the last column.
QString sandTableText(const std::vector<SandFileRow>& rows)
{
    QString text = QStringLiteral("file\tcurrent / A\ttau / s\tu(tau) / s\t|i|·tau½ / A·s½\tmethod\n");
    for (const SandFileRow& r : rows) {
        const QStringList cells = r.ok
            ? QStringList{r.file,
                          number(r.current),
                          number(r.tau),
                          number(r.tauUncertainty),
                          number(r.product),
                          transitionMethodName(r.method)}
            : QStringList{r.file, r.current != 0 ? number(r.current) : QString(), {}, {}, {}, r.problem};
        text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text;
}

SandPlotWindow::SandPlotWindow(Prompts& prompts, std::function<TransitionMethod()> method, QWidget* parent,
                               const QString& settingsPath)
    : QWidget(parent, Qt::Window), settingsPath_(settingsPath), prompts_(prompts), method_(std::move(method))
{
    setObjectName(QStringLiteral("SandPlotForm"));
    setWindowTitle(tr("Sand plot"));
    setAcceptDrops(true);
    resize(760, 640);

    Table = new QTableWidget(0, 5, this);
    Table->setObjectName(QStringLiteral("Table"));
    Table->setHorizontalHeaderLabels({tr("File"), tr("Current"), tr("τ ± u(τ)"), tr("|i|·τ½"), tr("Method")});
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
    ResidualPlot = new SandPlotView(this);
    ResidualPlot->setObjectName(QStringLiteral("ResidualPlot"));
    ResidualPlot->setMinimumHeight(110);
    Electrons = new QSpinBox(this);
    Electrons->setObjectName(QStringLiteral("Electrons"));
    Electrons->setRange(1, 99);
    Electrons->setToolTip(tr("n, the electrons per molecule"));
    Area = new QLineEdit(this);
    Area->setObjectName(QStringLiteral("Area"));
    Area->setToolTip(tr("The electrode area in cm²"));
    Given = new QComboBox(this);
    Given->setObjectName(QStringLiteral("Given"));
    Given->addItems({tr("C / mmol/L"), tr("D / cm²/s")});
    Given->setToolTip(
        tr("What is known: the concentration (gives D) or the diffusion coefficient (gives C)"));
    GivenValue = new QLineEdit(this);
    GivenValue->setObjectName(QStringLiteral("GivenValue"));
    SolutionText = new QLabel(this);
    SolutionText->setObjectName(QStringLiteral("SolutionText"));
    SolutionText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The stored fields are loaded before any change signal is connected, so loading them does not
    // run keepSolution and write them straight back.
    if (!settingsPath_.isEmpty()) {
        const IniFile ini(settingsPath_);
        Electrons->setValue(ini.readInteger(SandSection, ElectronsKey.name, ElectronsKey.def));
        Area->setText(ini.readString(SandSection, AreaKey.name, AreaKey.def));
        // Any stored value other than 1, including one out of range, selects row 0, the
        // concentration.
        Given->setCurrentIndex(ini.readInteger(SandSection, GivenKey.name, GivenKey.def) == 1 ? 1 : 0);
        GivenValue->setText(ini.readString(SandSection, GivenValueKey.name, GivenValueKey.def));
    }

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(AddFiles);
    buttons->addWidget(CopyTable);
    buttons->addWidget(ClearTable);
    buttons->addStretch();
    auto* fields = new QHBoxLayout;
    fields->addWidget(new QLabel(tr("n"), this));
    fields->addWidget(Electrons);
    fields->addWidget(new QLabel(tr("Area / cm²"), this));
    fields->addWidget(Area);
    fields->addWidget(Given);
    fields->addWidget(GivenValue);
    fields->addStretch();
    auto* line = new QVBoxLayout;
    line->addWidget(LinePlot, 2);
    line->addWidget(ResidualPlot, 1);
    auto* plots = new QHBoxLayout;
    plots->addWidget(ProductPlot);
    plots->addLayout(line);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(Table, 1);
    layout->addWidget(FitText);
    layout->addLayout(fields);
    layout->addWidget(SolutionText);
    layout->addLayout(plots, 2);

    connect(AddFiles, &QPushButton::clicked, this, &SandPlotWindow::AddFilesClick);
    connect(CopyTable, &QPushButton::clicked, this, &SandPlotWindow::CopyTableClick);
    // Clear empties the rows only; the fields of the solution and the settings file stay as they
    // are.
    connect(ClearTable, &QPushButton::clicked, this, [this] {
        rows_.clear();
        showRows();
    });
    // Every keystroke or spin step saves all four fields to the settings file before the solution
    // text is redrawn.
    const auto changed = [this] {
        keepSolution();
        showSolution();
    };
    connect(Electrons, &QSpinBox::valueChanged, this, changed);
    connect(Area, &QLineEdit::textChanged, this, changed);
    connect(Given, &QComboBox::currentIndexChanged, this, changed);
    connect(GivenValue, &QLineEdit::textChanged, this, changed);
    // With no rows yet, this draws the empty table and plots, the two-measurement message and the
    // solution text.
    showRows();
}

SandSolution SandPlotWindow::solution() const
{
    SandSolution s;
    s.electrons = Electrons->value();
    // Square centimetres times 1e-4 give square metres; 0.07 cm² becomes 7e-6 m².
    s.area = fieldNumber(Area->text()) * 1e-4; // m²
    s.concentrationGiven = Given->currentIndex() == 0;
    const double value = fieldNumber(GivenValue->text());
    if (s.concentrationGiven)
        s.concentration = value; // mmol/L = mol/m³
    else
        s.diffusion = value * 1e-4; // m²/s
    return s;
}

void SandPlotWindow::showSolution() { SolutionText->setText(sandSolutionText(sandFit(rows_), solution())); }

void SandPlotWindow::keepSolution() const
{
    // Without a settings path the fields live only as long as the window.
    if (settingsPath_.isEmpty())
        return;
    IniFile ini(settingsPath_);
    ini.writeInteger(SandSection, ElectronsKey.name, Electrons->value());
    ini.writeString(SandSection, AreaKey.name, Area->text());
    ini.writeInteger(SandSection, GivenKey.name, Given->currentIndex());
    ini.writeString(SandSection, GivenValueKey.name, GivenValue->text());
    QString error;
    // A failed save shows up only as a tooltip on the solution text, not as a prompt.
    if (!ini.save(&error))
        SolutionText->setToolTip(tr("The fields could not be kept: %1").arg(error));
}

void SandPlotWindow::AddFilesClick()
{
    Prompts::FileRequest request;
    request.caption = tr("Add measurements");
    request.filters = {tr("Data Files (*.pem)"), tr("All Files (*)")};
    addFiles(prompts_.openFileNames(request));
}

void SandPlotWindow::CopyTableClick() { QApplication::clipboard()->setText(sandTableText(rows_)); }

void SandPlotWindow::addFiles(const QStringList& paths)
{
    // A cancelled file dialog or a drop with no local files adds nothing and leaves the display as
    // it was.
    if (paths.isEmpty())
        return;
    // The method is asked for once per batch, so every file added together is analysed with the
    // same method. The same path added twice gives two rows.
    const TransitionMethod method = method_();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QStringList notes;
    for (const QString& path : paths) {
        rows_.push_back(analyseSandFile(path, method));
        // Notes from every file are gathered and shown in a single error prompt after the table is
        // redrawn, rather than one prompt per file.
        notes += rows_.back().notes;
    }
    QApplication::restoreOverrideCursor();
    showRows();
    if (!notes.isEmpty())
        prompts_.error(windowTitle(), notes.join(QLatin1Char('\n')));
}

// A drag is accepted if at least one URL is a local file; any other URLs are dropped later in
// dropEvent.
void SandPlotWindow::dragEnterEvent(QDragEnterEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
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
    // The table is rebuilt from rows_ on each call, replacing every item. A failed row leaves its
    // middle cells empty and puts its problem in the Method column.
    Table->setRowCount(int(rows_.size()));
    for (int i = 0; i < int(rows_.size()); ++i) {
        const SandFileRow& r = rows_[std::size_t(i)];
        const QStringList cells = r.ok
            ? QStringList{QFileInfo(r.file).fileName(), siText(r.current, QStringLiteral("A")),
                          siUncertainText(r.tau, r.tauUncertainty, QStringLiteral("s")),
                          siUncertainText(r.product, r.productUncertainty, QStringLiteral("A·s½")),
                          transitionMethodName(r.method)}
            : QStringList{QFileInfo(r.file).fileName(), {}, {}, {}, r.problem};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // The cell shows only the file name; the full path is in its tooltip.
            if (c == 0)
                item->setToolTip(r.file);
            Table->setItem(i, c, item);
        }
    }
    Table->resizeColumnsToContents();

    const SandPlotFit fit = sandFit(rows_);
    // The fields in order are: titles, units, points, whether the line is shown, slope, intercept,
    // note and errors. The product plot never has a line.
    SandPlotView::Data products{tr("i / A"),
                                tr("|i|·τ½ / A·s½"),
                                {QStringLiteral("A")},
                                {QStringLiteral("A·s½")},
                                {},
                                false,
                                0,
                                0,
                                {},
                                {}};
    SandPlotView::Data line{tr("τ½ / s½"),
                            tr("|i|·τ / A·s"),
                            {QStringLiteral("s½"), false},
                            {QStringLiteral("A·s")},
                            {},
                            fit.valid,
                            fit.slope,
                            fit.intercept,
                            {},
                            {}};
    // With a valid fit, the residual plot draws its line at slope 0 and intercept 0, the zero line
    // that residuals scatter around.
    SandPlotView::Data residuals{tr("τ½ / s½"),
                                 tr("residual / A·s"),
                                 {QStringLiteral("s½"), false},
                                 {QStringLiteral("A·s")},
                                 {},
                                 fit.valid,
                                 0,
                                 0,
                                 {},
                                 {}};
    // k counts only ok rows, matching the order of the points passed to sandFit, so
    // fit.residuals[k] belongs to this row.
    std::size_t k = 0;
    for (const SandFileRow& r : rows_)
        if (r.ok) {
            products.points.push_back({r.current, r.product});
            // For example, i = -2e-4 A and τ = 4 s give the point (2 s½, 8e-4 A·s).
            line.points.push_back({std::sqrt(r.tau), std::fabs(r.current) * r.tau});
            if (fit.valid && k < fit.residuals.size()) {
                residuals.points.push_back({std::sqrt(r.tau), fit.residuals[k]});
                const double e = fit.residualUncertainties[k];
                // A non-finite uncertainty becomes 0, and paintEvent draws no bar for it.
                residuals.errors.push_back(std::isfinite(e) ? e : 0.0);
            }
            ++k;
        }
    if (fit.valid) {
        // The reduced χ² is left out of the text when it is not finite.
        const QString chi = std::isfinite(fit.reducedChiSquare)
            ? tr(", reduced χ² %1").arg(QString::number(fit.reducedChiSquare, 'g', 3))
            : QString();
        FitText->setText(
            tr("%1 line: Sand constant (slope) %2, double-layer charge (intercept) %3, rms "
               "deviation %4%5")
                .arg(fit.weighted ? tr("Weighted") : tr("Unweighted"),
                     siUncertainText(fit.slope, fit.slopeUncertainty, QStringLiteral("A·s½")),
                     siUncertainText(fit.intercept, fit.interceptUncertainty, QStringLiteral("C")),
                     siText(fit.residual, QStringLiteral("C")), chi));
        line.note = tr("slope %1\nintercept %2")
                        .arg(siUncertainText(fit.slope, fit.slopeUncertainty, QStringLiteral("A·s½")),
                             siUncertainText(fit.intercept, fit.interceptUncertainty, QStringLiteral("C")));
        residuals.note = tr("residuals ± u");
    } else {
        // Without a valid fit, the line plot shows its points with no line, and the residual plot
        // shows nothing.
        FitText->setText(tr("The line needs two measurements with different τ."));
    }
    ProductPlot->setData(std::move(products));
    LinePlot->setData(std::move(line));
    ResidualPlot->setData(std::move(residuals));
    // showSolution runs sandFit over the rows again, so the solution text always follows the
    // current rows.
    showSolution();
}

SandPlotView::SandPlotView(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(240, 180);
    setAutoFillBackground(true);
}

void SandPlotView::setData(Data data)
{
    data_ = std::move(data);
    // Only schedules a repaint; the drawing happens in paintEvent.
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
    // The margins leave one text line above the frame for the y title and its range, and two below
    // for the x title and its range.
    const QRect frame = rect().adjusted(fm.height() + 6, fm.height() + 4, -6, -2 * fm.height() - 4);
    p.setPen(Qt::black);
    p.drawRect(frame);
    p.drawText(QRect(frame.left(), frame.bottom() + 2, frame.width(), fm.height()), Qt::AlignRight,
               data_.xTitle);
    p.drawText(QRect(frame.left(), 2, frame.width(), fm.height()), Qt::AlignLeft, data_.yTitle);
    // With no points, only the frame and the two titles are drawn.
    if (data_.points.empty())
        return;
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    bool first = true;
    for (std::size_t i = 0; i < data_.points.size(); ++i) {
        const QPointF& q = data_.points[i];
        const double e = i < data_.errors.size() ? data_.errors[i] : 0.0;
        x0 = first ? q.x() : std::min(x0, q.x());
        x1 = first ? q.x() : std::max(x1, q.x());
        // The first point starts the y range at 0 or below and reaches out to its error bar.
        // Points at 3 and 5, each with an error of 1, give a y range of 0 to 6.
        y0 = first ? std::min(0.0, q.y() - e) : std::min(y0, q.y() - e);
        y1 = first ? std::max(0.0, q.y() + e) : std::max(y1, q.y() + e);
        first = false;
    }
    // With a line, the x range reaches 0 and the y range takes in the intercept, so the line's
    // crossing at x = 0 is inside the frame.
    if (data_.lineShown) {
        x0 = std::min(x0, 0.0);
        y0 = std::min(y0, data_.intercept);
        y1 = std::max(y1, data_.intercept);
    }
    // When all x are equal, the span falls back to |x0|, or to 1e-30 for 0, to avoid dividing by
    // zero. All x at 2 give a range of 1.8 to 2.2.
    const double dx = x1 > x0 ? x1 - x0 : std::max(std::fabs(x0), 1e-30);
    const double dy = y1 > y0 ? y1 - y0 : std::max(std::fabs(y0), 1e-30);
    x0 -= 0.1 * dx;
    x1 += 0.1 * dx;
    y1 += 0.1 * dy;
    // The bottom is padded only when it is below 0, so a range starting at 0 keeps 0 on the
    // frame's bottom edge.
    if (y0 < 0)
        y0 -= 0.1 * dy;
    // Maps data to pixels, with y flipped so that larger values are higher in the frame.
    const auto at = [&](double x, double y) {
        return QPointF(frame.left() + (x - x0) / (x1 - x0) * frame.width(),
                       frame.bottom() - (y - y0) / (y1 - y0) * frame.height());
    };
    const auto valueText = [](double v, const Unit& unit) {
        return unit.prefixed ? siText(v, unit.text)
                             : QString::number(v, 'g', 3) + QLatin1Char(' ') + unit.text;
    };
    p.drawText(QRect(frame.left() + 3, frame.bottom() + 2, frame.width(), fm.height()), Qt::AlignLeft,
               valueText(x0, data_.xUnit) + QStringLiteral(" … ") + valueText(x1, data_.xUnit));
    p.drawText(QRect(frame.left(), 2, frame.width(), fm.height()), Qt::AlignRight,
               valueText(y0, data_.yUnit) + QStringLiteral(" … ") + valueText(y1, data_.yUnit));
    // Clipping keeps the line and the error bars inside the frame.
    p.setClipRect(frame);
    p.setRenderHint(QPainter::Antialiasing);
    if (data_.lineShown) {
        p.setPen(QPen(QColor(160, 0, 0), 1.5));
        // The line is drawn across the whole padded x range, not just between the outer points.
        p.drawLine(at(x0, data_.intercept + data_.slope * x0), at(x1, data_.intercept + data_.slope * x1));
    }
    p.setPen(QPen(QColor(0, 0, 200), 1.5));
    p.setBrush(QColor(0, 0, 200));
    for (std::size_t i = 0; i < data_.points.size(); ++i) {
        const QPointF& q = data_.points[i];
        p.drawEllipse(at(q.x(), q.y()), 3, 3);
        // Bars are drawn only for positive errors, with caps 6 pixels wide at each end.
        if (i < data_.errors.size() && data_.errors[i] > 0) {
            const QPointF top = at(q.x(), q.y() + data_.errors[i]),
                          bottom = at(q.x(), q.y() - data_.errors[i]);
            p.drawLine(top, bottom);
            p.drawLine(top - QPointF(3, 0), top + QPointF(3, 0));
            p.drawLine(bottom - QPointF(3, 0), bottom + QPointF(3, 0));
        }
    }
    p.setPen(Qt::black);
    // The note is drawn last, so it sits on top of the points and the line.
    if (!data_.note.isEmpty())
        p.drawText(frame.adjusted(4, 2, -4, -2), Qt::AlignLeft | Qt::AlignTop, data_.note);
}
