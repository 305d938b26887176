#include "reportpainter.h"

#include "core/axistext.h"
#include "core/bgrcolor.h"
#include "core/numbertext.h"
#include "core/axisscaling.h"
#include "graph/curvelines.h"
#include "graph/overlaypainter.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace {

using numtext::nearestInt;

constexpr double CmPerInch = 2.54;

// Curve coordinates (px from the frame's left edge and bottom) are limited
// to this before rounding: far beyond any page at any resolution, well
// inside the int range.
constexpr double PrintCoordinateLimit = 100000;
using PrintCurveStepper = CurveStepper<PrintCoordinateLimit>;

// The report font's size in points; a font sized in pixels counts as 12 pt.
double fontPoints(const QFont& font) { return font.pointSizeF() > 0 ? font.pointSizeF() : 12.0; }

// The font at a character height of h(points) printer pixels.
QFont fontAt(const QFont& base, double points, int dpiY)
{
    QFont f = base;
    f.setPixelSize(std::max(1, fontHeightPixels(points, dpiY)));
    return f;
}

// Text with its top-left corner at `origin`, as the report's line positions
// are counted.
void drawTextAt(QPainter& p, QPoint origin, const QString& text)
{
    p.drawText(QPoint(origin.x(), origin.y() + p.fontMetrics().ascent()), text);
}

QPen reportPen(int bgr, int width, Qt::PenStyle style)
{
    QPen pen(QColor::fromRgb(rgbFromBgr(bgr)));
    pen.setWidth(width);
    pen.setStyle(style);
    // Square caps: one line over a column span of segments then covers
    // exactly what the segments cover.
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::BevelJoin);
    return pen;
}

class CurvePainter {
public:
    CurvePainter(QPainter& p, const GraphLayout& layout, const CurveSnapshot& curve, ReportProgress* progress)
        : p_(p), left_(layout.frame.left()), progress_(progress), points_(curve.points.data()),
          count_(qsizetype(curve.points.size()))
    {
        const AxisState& axes = curve.axes;
        axes_.timeMin = axes.timeMin;
        axes_.timeScale = layout.XS;
        axes_.potMin = axes.potMin;
        axes_.potScale = layout.YS;
        // The curve starts at the first point with the undamped potential.
        start_.filterState = points_[0].potential;
        start_.lastX = (points_[0].time - axes.timeMin) * layout.XS;
        start_.lastY = (points_[0].potential - axes.potMin) * layout.YS;
        start_.penUp = false;
        height_ = layout.frame.bottom();
        damping_ = curve.damping.damping;
        complement_ = curve.damping.complement;
    }

    void draw(CurveDrawing mode)
    {
        PrintCurveStepper stepper(start_, axes_, height_, damping_, complement_);
        // Points 1 .. count-1 in runs of one progress value each.
        for (qsizetype a = 1; a < count_;) {
            const int value = curveProgressAt(a, count_);
            const qsizetype b = runEnd(a, value);
            if (progress_ && value != shown_) {
                progress_->progress(value);
                shown_ = value;
            }
            if (mode == CurveDrawing::Merged)
                drawMerged(stepper, a, b);
            else
                drawPerSegment(stepper, a, b);
            a = b;
        }
    }

private:
    // The first index after a whose progress value differs from `value`
    // (or count): the values never fall as the index grows.
    qsizetype runEnd(qsizetype a, int value) const
    {
        qsizetype lo = a + 1, hi = count_;
        while (lo < hi) {
            const qsizetype mid = lo + (hi - lo) / 2;
            if (curveProgressAt(mid, count_) == value)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }

    void drawMerged(PrintCurveStepper& stepper, qsizetype a, qsizetype b)
    {
        CurveLines lines(stepper, points_ + a, b - a);
        QLine line;
        while (lines.next(line))
            p_.drawLine(line.translated(left_, 0));
        stepper = lines.stepper();
    }

    void drawPerSegment(PrintCurveStepper& stepper, qsizetype a, qsizetype b)
    {
        for (qsizetype i = a; i < b; ++i) {
            const QPoint from = stepper.lastPixel();
            const QPoint to = stepper.next(points_[i].time, points_[i].potential);
            p_.drawLine(from.x() + left_, from.y(), to.x() + left_, to.y());
        }
    }

    QPainter& p_;
    int left_;
    ReportProgress* progress_;
    const DataPoint* points_;
    qsizetype count_;
    AxisState axes_;
    CurveState start_;
    int height_ = 0;
    double damping_ = 0, complement_ = 1;
    int shown_ = -1;
};

// Widths beyond any page at any resolution are drawn as wide as this.
constexpr int MaxPenPixels = 100000;

// A unit factor that divides: not positive or not finite counts as 1.
double unitFactor(double factor) { return std::isfinite(factor) && factor > 0 ? factor : 1.0; }

// An axis end's value with the decimals of the grid's spacing, or more when
// that would not write it exactly (12.5 s on an axis of 10 s lines).
QString endValueText(double value, double spacing)
{
    QString text = gridValueText(value, spacing);
    for (int n = 0; n < 4 && std::isfinite(spacing) && spacing != 0; ++n) {
        if (std::fabs(text.toDouble() - value) <= 1e-9 * std::max(1.0, std::fabs(value)))
            break;
        spacing /= 10;
        text = gridValueText(value, spacing);
    }
    return text;
}

struct AxisMark {
    int at = 0; // pixel: x for times, y for potentials
    QString text;
};

// The marks of one axis, ordered by pixel, one for a pixel.
QList<AxisMark> orderedMarks(QList<AxisMark> marks)
{
    std::stable_sort(marks.begin(), marks.end(),
                     [](const AxisMark& a, const AxisMark& b) { return a.at < b.at; });
    QList<AxisMark> out;
    for (const AxisMark& m : marks)
        if (out.isEmpty() || out.constLast().at != m.at)
            out.append(m);
    return out;
}

// Room between the frame and its texts.
int textGap(int textHeight, int framePen)
{
    return std::max(1, nearestInt(0.25 * textHeight)) + framePen / 2;
}

int textWidth(const QFontMetrics& fm, const QString& text) { return fm.horizontalAdvance(text) + 1; }

// The scales, grid, zero line, values and titles of the graph in `frame`,
// the texts in `textFont` (sized in pixels) kept within `bounds`.
void placeGraph(GraphLayout& g, const QRect& frame, const CurveSnapshot& curve, const ReportStyle& s, int dpi,
                const QFont& textFont, const QRect& bounds)
{
    const AxisState& axes = curve.axes;
    g.frame = frame;
    g.framePen = std::max(1, printerPixels(s.frameWidth, dpi));
    g.textHeight = textFont.pixelSize();
    const int left = frame.left(), right = frame.right(), top = frame.top(), bottom = frame.bottom();
    g.XS = (right - left) / (axes.timeMax - axes.timeMin);
    g.YS = (bottom - top) / (axes.potMax - axes.potMin);

    auto columnOf = [&](double time) { return left + numtext::nearest((time - axes.timeMin) * g.XS); };
    auto rowOf = [&](double v) { return top + numtext::nearest((axes.potMax - v) * g.YS); };
    auto inside = [](double at, int from, int to) { return std::isfinite(at) && at >= from && at <= to; };

    // Lines that fall outside the frame (times before TimeMin of a zoomed
    // axis, or an 11th line just past TimeMax) are left out, as the screen
    // leaves them out of its box.
    const double timeFactor = unitFactor(axes.timeFactor);
    const double potFactor = unitFactor(axes.potFactor);
    const double timeSpacing = axes.timeMax / 10 / timeFactor;
    const double potSpacing = (axes.potMax - axes.potMin) * 0.1 / potFactor;
    QList<AxisMark> timeMarks, potMarks;
    for (double time : gridTimes(axes)) {
        const double x = columnOf(time);
        if (!inside(x, left, right))
            continue;
        g.gridColumns.append(static_cast<int>(x));
        if (s.grid)
            timeMarks.append({static_cast<int>(x), gridValueText(time / timeFactor, timeSpacing)});
    }
    for (double v : gridPotentials(axes)) {
        const double y = rowOf(v);
        if (!inside(y, top, bottom))
            continue;
        g.gridRows.append(static_cast<int>(y));
        if (s.grid)
            potMarks.append({static_cast<int>(y), gridValueText(v / potFactor, potSpacing)});
    }
    if (axes.potMin * axes.potMax < 0) {
        g.zeroLineShown = true;
        g.zeroRow = top + nearestInt(axes.potMax * g.YS);
    }

    // The axis ends, where the axes are usable.
    if (std::isfinite(g.XS) && axes.timeMax != axes.timeMin) {
        timeMarks.append({left, endValueText(axes.timeMin / timeFactor, timeSpacing)});
        timeMarks.append({right, endValueText(axes.timeMax / timeFactor, timeSpacing)});
    }
    if (std::isfinite(g.YS) && axes.potMax != axes.potMin) {
        potMarks.append({top, endValueText(axes.potMax / potFactor, potSpacing)});
        potMarks.append({bottom, endValueText(axes.potMin / potFactor, potSpacing)});
    }

    const QFontMetrics fm(textFont);
    const int lineHeight = fm.height();
    const int gap = textGap(g.textHeight, g.framePen);
    const int space = std::max(1, fm.horizontalAdvance(QLatin1Char(' ')));

    // Time values centred under their lines, left to right.
    int lastRight = INT_MIN;
    for (const AxisMark& m : orderedMarks(timeMarks)) {
        if (m.text.isEmpty())
            continue;
        const int w = textWidth(fm, m.text);
        const QRect box(m.at - w / 2, bottom + gap, w, lineHeight);
        if (box.left() < bounds.left() || box.right() > bounds.right() || box.bottom() > bounds.bottom() ||
            (lastRight != INT_MIN && box.left() <= lastRight + space))
            continue;
        g.timeValues.append({box, int(Qt::AlignHCenter | Qt::AlignTop), m.text});
        lastRight = box.right();
    }
    // Potential values right-aligned before the frame, top to bottom.
    int lastBottom = INT_MIN;
    for (const AxisMark& m : orderedMarks(potMarks)) {
        if (m.text.isEmpty())
            continue;
        const int w = textWidth(fm, m.text);
        const QRect box(left - gap - w, m.at - lineHeight / 2, w, lineHeight);
        if (box.left() < bounds.left() || box.top() < bounds.top() || box.bottom() > bounds.bottom() ||
            (lastBottom != INT_MIN && box.top() <= lastBottom))
            continue;
        g.potentialValues.append({box, int(Qt::AlignRight | Qt::AlignVCenter), m.text});
        lastBottom = box.bottom();
    }

    g.timeTitle = {QRect(left, bottom + gap + lineHeight, right - left + 1, lineHeight),
                   int(Qt::AlignHCenter | Qt::AlignTop), axisTitle(QStringLiteral("Time"), curve.timeUnit)};
    g.potentialTitle = {QRect(left, top - gap - lineHeight, std::max(right - left + 1, 1), lineHeight),
                        int(Qt::AlignLeft | Qt::AlignBottom),
                        axisTitle(QStringLiteral("Potential"), curve.potUnit)};
}

// Room the graph's texts take above and below the frame.
int roomAbove(const QFontMetrics& fm, int textHeight, int framePen)
{
    return fm.height() + textGap(textHeight, framePen);
}
int roomBelow(const QFontMetrics& fm, int textHeight, int framePen)
{
    return textGap(textHeight, framePen) + 2 * fm.height();
}

void drawLabel(QPainter& p, const ReportLabel& label)
{
    if (!label.text.isEmpty())
        p.drawText(label.box, label.flags | Qt::TextDontClip, label.text);
}

// Frame, grid, zero line, the axes' values and titles, and the curve.
void paintGraph(QPainter& p, const GraphLayout& g, const CurveSnapshot& curve, const ReportStyle& s, int dpi,
                const QFont& textFont, ReportProgress* progress, CurveDrawing mode)
{
    p.setFont(textFont);
    p.setPen(QColor::fromRgb(rgbFromBgr(s.fontColor)));
    for (const QList<ReportLabel>* labels : {&g.timeValues, &g.potentialValues})
        for (const ReportLabel& label : *labels)
            drawLabel(p, label);
    drawLabel(p, g.timeTitle);
    drawLabel(p, g.potentialTitle);

    const int frameWidth = g.framePen;
    p.setPen(reportPen(s.frameColor, frameWidth, Qt::SolidLine));
    p.drawRect(g.frame.left(), g.frame.top(), g.frame.width() - 1, g.frame.height() - 1);

    const int left = g.frame.left(), right = g.frame.right();
    if (s.grid) {
        QPen dashed = reportPen(s.frameColor, frameWidth, Qt::DashLine);
        // Dashes of 1 mm with gaps of 0.5 mm at any resolution (the pattern
        // counts in pen widths): a printer's pixel is too small to show
        // Qt's pattern of a few pixels as dashes.
        const double pxPerMm = dpi / 25.4;
        dashed.setDashPattern(
            {std::max(1.0, pxPerMm / frameWidth), std::max(1.0, 0.5 * pxPerMm / frameWidth)});
        // Flat ends: the gaps keep their length (square ends would fill
        // them by a pen width).
        dashed.setCapStyle(Qt::FlatCap);
        p.setPen(dashed);
        for (int x : g.gridColumns)
            p.drawLine(x, g.frame.top(), x, g.frame.bottom());
        for (int y : g.gridRows)
            p.drawLine(left, y, right, y);
    }
    p.setPen(reportPen(s.frameColor, frameWidth, Qt::SolidLine));
    if (g.zeroLineShown)
        p.drawLine(left, g.zeroRow, right, g.zeroRow);

    if (!curve.points.empty()) {
        // Below 1 the pen is the device's thinnest line.
        p.setPen(reportPen(s.lineColor, std::max(0, printerPixels(s.lineWidth, dpi)), Qt::SolidLine));
        // A curve beyond the axis ranges stays inside the frame, as on screen.
        p.setClipRect(g.frame);
        CurvePainter(p, g, curve, progress).draw(mode);
        p.setClipping(false);
    }
}

} // namespace

int printerPixels(int screenPixels, int dpi)
{
    if (screenPixels < 1)
        return screenPixels;
    const double pixels = std::min(double(screenPixels) * dpi / 96.0, double(MaxPenPixels));
    return std::max(1, nearestInt(pixels));
}

int fontHeightPixels(double points, int dpiY) { return nearestInt(points * dpiY / 72.0); }

int curveProgressAt(qsizetype i, qsizetype count)
{
    return nearestInt(static_cast<double>(i) * 100 / static_cast<double>(count));
}

ReportLayout reportLayout(const PageMetrics& page, const ReportContent& c, const ReportStyle& s)
{
    ReportLayout r;
    // The printable area is taken as centred on the sheet.
    const int offX = (page.paperWidth - page.pageWidth) / 2;
    const int offY = (page.paperHeight - page.pageHeight) / 2;
    r.L = nearestInt(page.dpiX * numtext::numberValue(s.marginLeft) / CmPerInch) - offX;
    r.R = nearestInt(page.dpiX * numtext::numberValue(s.marginRight) / CmPerInch) - offX;
    r.T = nearestInt(page.dpiY * numtext::numberValue(s.marginTop) / CmPerInch) - offY;
    r.B = nearestInt(page.dpiY * numtext::numberValue(s.marginBottom) / CmPerInch) - offY;

    const double points = fontPoints(s.font);
    const QFont textFont = fontAt(s.font, points, page.dpiY);
    const QFontMetrics fm(textFont);
    const int h = fontHeightPixels(points, page.dpiY);
    const int framePen = std::max(1, printerPixels(s.frameWidth, page.dpiX));
    r.headingHeight = fontHeightPixels(points + 2, page.dpiY);
    r.headingOrigin = QPoint(r.L, r.T);
    // Two heading lines below the top margin, and the potential axis's title.
    r.y1 = r.T + 2 * r.headingHeight + roomAbove(fm, h, framePen);
    r.y2 = r.y1 + (page.pageHeight - r.T - r.B) / 2;
    const int right = page.pageWidth - r.R;
    placeGraph(r, QRect(QPoint(r.L, r.y1), QPoint(right, r.y2)), c.curve, s, page.dpiX, textFont,
               QRect(0, 0, page.pageWidth, page.pageHeight));

    // Under the time axis's values and title one empty line, the settings
    // lines as typed (a programmed run's program under its current), the analysis and the time of printing, one empty line,
    // then the description.
    const ReportTexts& t = c.texts;
    const int step = nearestInt(1.1 * h);
    int y = r.y2 + roomBelow(fm, h, framePen) + h;
    auto line = [&](const QString& text, int advance) {
        r.lines.append({QPoint(r.L, y), text});
        y += advance;
    };
    const QString blank = QStringLiteral(" ");
    QStringList settings{
        QStringLiteral("Y axis: ") + t.potMin + QStringLiteral(" .. ") + t.potMax + blank + t.potUnit,
        QStringLiteral("X axis: ") + t.timeMin + QStringLiteral(" .. ") + t.timeMax + blank + t.timeUnit,
        QStringLiteral("Measurement period: ") + t.period + blank + t.periodUnit,
        QStringLiteral("Signal damping: ") + t.damping + blank + t.dampingUnit,
        QStringLiteral("Current: ") + t.current + blank + t.currentUnit};
    if (!c.program.isEmpty()) {
        settings.back() = QStringLiteral("Current: the program below, numbers in ") + t.currentUnit;
        for (const QString& p : c.program)
            settings << QStringLiteral("    ") + p;
    }
    if (!c.applied.isEmpty())
        settings << QStringLiteral("Applied: ") + c.applied;
    if (!c.analysis.isEmpty()) {
        QString analysis = c.analysis;
        analysis.replace(QLatin1Char('\n'), QLatin1Char(' '));
        settings << QStringLiteral("Analysis: ") + analysis;
    }
    if (!c.printedAt.isEmpty())
        settings << QStringLiteral("Printed: ") + c.printedAt;
    for (qsizetype i = 0; i < settings.size(); ++i)
        line(settings[i], i + 1 < settings.size() ? step : nearestInt(2.2 * h));
    for (const QString& d : c.description)
        line(d, step);
    return r;
}

GraphLayout graphAloneLayout(QSize size, int dpi, const CurveSnapshot& curve, const ReportStyle& s)
{
    const QFont textFont = fontAt(s.font, fontPoints(s.font), dpi);
    const QFontMetrics fm(textFont);
    const int h = textFont.pixelSize();
    const int framePen = std::max(1, printerPixels(s.frameWidth, dpi));
    const int pad = std::max(2, nearestInt(dpi * 0.15));

    // Room left of the frame for the widest potential value, right of it for
    // half the widest time value.
    GraphLayout probe;
    placeGraph(probe, QRect(0, 0, 1000, 1000), curve, s, dpi, textFont,
               QRect(INT_MIN / 2, INT_MIN / 2, INT_MAX, INT_MAX));
    int potWidth = 0, timeWidth = 0;
    for (const ReportLabel& l : probe.potentialValues)
        potWidth = std::max(potWidth, l.box.width());
    for (const ReportLabel& l : probe.timeValues)
        timeWidth = std::max(timeWidth, l.box.width());
    const int gap = textGap(h, framePen);
    const QRect frame(
        QPoint(pad + potWidth + gap, pad + roomAbove(fm, h, framePen)),
        QPoint(size.width() - 1 - pad - timeWidth / 2, size.height() - 1 - pad - roomBelow(fm, h, framePen)));
    GraphLayout g;
    placeGraph(g, frame, curve, s, dpi, textFont, QRect(QPoint(0, 0), size));
    return g;
}

namespace {

// The second curve inside the frame, a pixel's margin of the frame pen
// kept; consecutive points on one device pixel make one.
void paintSecondCurve(QPainter& p, const GraphLayout& g, const AxisState& axes, const ValueCurve& curve,
                      const QFont& textFont)
{
    if (curve.empty())
        return;
    const QColor color = QColor::fromRgb(QRgb(0xFF000000u | curve.rgb));
    const int margin = 2 * g.framePen;
    const double top = g.frame.top() + margin, bottom = g.frame.bottom() - margin;
    const auto rowOf = [&](double v) { return bottom - curve.fraction(v) * (bottom - top); };
    p.save();
    p.setClipRect(g.frame);
    p.setPen(reportPen(int(bgrFromRgb(color.rgb())), g.framePen, Qt::SolidLine));
    bool penDown = false;
    QPoint last;
    const std::size_t n = std::min(curve.times.size(), curve.values.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(curve.values[i]) || !std::isfinite(curve.fraction(curve.values[i]))) {
            penDown = false;
            continue;
        }
        const double x = g.frame.left() + (curve.times[i] - axes.timeMin) * g.XS;
        if (!std::isfinite(x) || std::fabs(x) > 1e6)
            continue;
        const QPoint at(numtext::nearestInt(x), numtext::nearestInt(rowOf(curve.values[i])));
        if (penDown && at != last)
            p.drawLine(last, at);
        last = at;
        penDown = true;
    }
    p.setFont(textFont);
    const int h = QFontMetrics(textFont).height();
    const QRect inner = g.frame.adjusted(margin, margin, -2 * margin, -margin);
    p.drawText(QRect(inner.left(), inner.top(), inner.width(), h), Qt::AlignRight | Qt::AlignTop,
               curve.maxText);
    p.drawText(QRect(inner.left(), inner.bottom() - h, inner.width(), h), Qt::AlignRight | Qt::AlignBottom,
               curve.footText());
    p.restore();
}

// The construction of the transition times inside the frame, in the
// screen's overlay colour: each line cut to the frame, each marker a cross
// of MarkerArm screen pixels a side, both with the frame's pen.
void paintConstruction(QPainter& p, const GraphLayout& g, const AxisState& axes,
                       const TransitionOverlay& overlay, int dpi)
{
    if (overlay.empty())
        return;
    const QRect& f = g.frame;
    const auto x = [&](double t) { return (t - axes.timeMin) * g.XS; };
    const auto y = [&](double e) { return (axes.potMax - e) * g.YS; };
    p.save();
    p.setClipRect(f);
    p.setPen(reportPen(int(bgrFromRgb(TransitionOverlayColor.rgb())), g.framePen, Qt::SolidLine));
    for (const OverlayLine& line : overlay.lines) {
        QPoint from, to;
        if (clipToImage(x(line.from), y(line.line.at(line.from)), x(line.to), y(line.line.at(line.to)),
                        f.width(), f.height(), from, to))
            p.drawLine(from + f.topLeft(), to + f.topLeft());
    }
    const int arm = printerPixels(MarkerArm, dpi);
    for (const OverlayMarker& m : overlay.markers) {
        const double mx = x(m.time), my = y(m.potential);
        if (!(mx >= 0 && mx < f.width() && my >= 0 && my < f.height()))
            continue;
        const QPoint at = f.topLeft() + QPoint(numtext::nearestInt(mx), numtext::nearestInt(my));
        p.drawLine(at - QPoint(arm, arm), at + QPoint(arm, arm));
        p.drawLine(at - QPoint(arm, -arm), at + QPoint(arm, -arm));
    }
    p.restore();
}

} // namespace

void paintReport(QPainter& p, const PageMetrics& page, const ReportContent& c, const ReportStyle& s,
                 ReportProgress* progress, CurveDrawing curve)
{
    const ReportLayout r = reportLayout(page, c, s);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);

    const double points = fontPoints(s.font);
    p.setFont(fontAt(s.font, points + 2, page.dpiY));
    p.setPen(Qt::black);
    drawTextAt(p, r.headingOrigin, c.title);

    const QFont textFont = fontAt(s.font, points, page.dpiY);
    p.setFont(textFont);
    p.setPen(QColor::fromRgb(rgbFromBgr(s.fontColor)));
    for (const ReportTextLine& line : r.lines)
        drawTextAt(p, line.origin, line.text);

    if (progress)
        progress->status(QStringLiteral("signal graph"));
    paintGraph(p, r, c.curve, s, page.dpiX, textFont, progress, curve);
    paintConstruction(p, r, c.curve.axes, c.construction, page.dpiX);
    paintSecondCurve(p, r, c.curve.axes, c.secondCurve, textFont);
    p.restore();
}

void paintGraphAlone(QPainter& p, QSize size, int dpi, const CurveSnapshot& curve, const ReportStyle& s)
{
    const GraphLayout g = graphAloneLayout(size, dpi, curve, s);
    p.save();
    p.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    paintGraph(p, g, curve, s, dpi, fontAt(s.font, fontPoints(s.font), dpi), nullptr, CurveDrawing::Merged);
    p.restore();
}
