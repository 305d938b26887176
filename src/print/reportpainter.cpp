#include "reportpainter.h"

#include "core/bgrcolor.h"
#include "core/numbertext.h"
#include "graph/curvelines.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>

#include <cmath>

namespace {

using numtext::nearestInt;

constexpr double CmPerInch = 2.54;

// A tenth of TimeMax normally gives 10 or 11 vertical lines and a tenth of
// the potential range about 10 horizontal ones; this bounds both loops
// whatever the axis fields hold.
constexpr int MaxGridSteps = 100;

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
    CurvePainter(QPainter& p, const ReportLayout& layout, const ReportContent& c, ReportProgress* progress)
        : p_(p), left_(layout.L), progress_(progress), points_(c.curve.points.data()),
          count_(qsizetype(c.curve.points.size()))
    {
        const AxisState& axes = c.curve.axes;
        axes_.TimeMin = axes.TimeMin;
        axes_.TimeScale = layout.XS;
        axes_.PotMin = axes.PotMin;
        axes_.PotScale = layout.YS;
        // The curve starts at the first point with the undamped potential.
        start_.FilterState = points_[0].Potential;
        start_.LastX = (points_[0].Time - axes.TimeMin) * layout.XS;
        start_.LastY = (points_[0].Potential - axes.PotMin) * layout.YS;
        start_.PenUp = false;
        height_ = layout.y2;
        damping_ = c.curve.damping.damping;
        complement_ = c.curve.damping.complement;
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
            const QPoint to = stepper.next(points_[i].Time, points_[i].Potential);
            p_.drawLine(from.x() + left_, from.y(), to.x() + left_, to.y());
        }
    }

    QPainter& p_;
    int left_;
    ReportProgress* progress_;
    const TDataPoint* points_;
    qsizetype count_;
    AxisState axes_;
    CurveState start_;
    int height_ = 0;
    double damping_ = 0, complement_ = 1;
    int shown_ = -1;
};

} // namespace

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
    r.headingHeight = fontHeightPixels(points + 2, page.dpiY);
    r.headingOrigin = QPoint(r.L, r.T);
    r.y1 = r.T + 2 * r.headingHeight;
    r.y2 = r.y1 + (page.pageHeight - r.T - r.B) / 2;
    const int right = page.pageWidth - r.R;
    r.frame = QRect(QPoint(r.L, r.y1), QPoint(right, r.y2));

    // The settings lines as typed, one empty line, then the description.
    const ReportTexts& t = c.texts;
    const int h = fontHeightPixels(points, page.dpiY);
    r.textHeight = h;
    const int step = nearestInt(1.1 * h);
    int y = r.y2 + h;
    auto line = [&](const QString& text, int advance) {
        r.lines.append({QPoint(r.L, y), text});
        y += advance;
    };
    const QString blank = QStringLiteral(" ");
    line(QStringLiteral("Y axis: ") + t.potMin + QStringLiteral(" .. ") + t.potMax + blank + t.potUnit, step);
    line(QStringLiteral("X axis: ") + t.timeMin + QStringLiteral(" .. ") + t.timeMax + blank + t.timeUnit,
         step);
    line(QStringLiteral("Measurement period: ") + t.period + blank + t.periodUnit, step);
    line(QStringLiteral("Signal damping: ") + t.damping + blank + t.dampingUnit, step);
    line(QStringLiteral("Current: ") + t.current + blank + t.currentUnit, nearestInt(2.2 * h));
    for (const QString& d : c.description)
        line(d, step);

    const AxisState& axes = c.curve.axes;
    r.XS = (page.pageWidth - r.L - r.R) / (axes.TimeMax - axes.TimeMin);
    r.YS = (r.y2 - r.y1) / (axes.PotMax - axes.PotMin);

    // Vertical lines at tenths of TimeMax counted from 0 s until TimeMax is
    // reached, as on screen. Those that fall outside the frame (times before
    // TimeMin of a zoomed axis, or an 11th line just past TimeMax) are left
    // out, as the screen leaves them out of its box.
    const double tenth = axes.TimeMax / 10;
    double time = 0;
    for (int n = 0; n < MaxGridSteps; ++n) {
        const double before = time;
        time += tenth;
        const double x = r.L + numtext::nearest((time - axes.TimeMin) * r.XS);
        if (std::isfinite(x) && x >= r.L && x <= right)
            r.gridColumns.append(static_cast<int>(x));
        if (time >= axes.TimeMax || time == before || std::isnan(time))
            break;
    }

    // Horizontal lines a tenth of the range apart: anchored at 0 V when the
    // range crosses it (the highest tenth counted from 0 not above PotMax),
    // else starting a tenth below PotMax; never on PotMax itself.
    const double span = axes.PotMax - axes.PotMin;
    double v = axes.PotMax * axes.PotMin < 0 ? std::trunc(10 * axes.PotMax / span) * (span * 0.1)
                                             : axes.PotMax - span * 0.1;
    if (v == axes.PotMax)
        v -= span * 0.1;
    for (int n = 0; n < MaxGridSteps; ++n) {
        const double yv = r.y1 + numtext::nearest((axes.PotMax - v) * r.YS);
        if (std::isfinite(yv) && yv >= r.y1 && yv <= r.y2)
            r.gridRows.append(static_cast<int>(yv));
        const double before = v;
        v -= span * 0.1;
        double d = v - axes.PotMin;
        if (axes.PotMax < axes.PotMin)
            d = -d;
        if (!(d > 0) || v == before)
            break;
    }

    if (axes.PotMin * axes.PotMax < 0) {
        r.zeroLineShown = true;
        r.zeroRow = r.y1 + nearestInt(axes.PotMax * r.YS);
    }
    return r;
}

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

    p.setFont(fontAt(s.font, points, page.dpiY));
    p.setPen(QColor::fromRgb(rgbFromBgr(s.fontColor)));
    for (const ReportTextLine& line : r.lines)
        drawTextAt(p, line.origin, line.text);

    if (progress)
        progress->status(QStringLiteral("signal graph"));

    const int frameWidth = std::max(1, s.frameWidth);
    p.setPen(reportPen(s.frameColor, frameWidth, Qt::SolidLine));
    p.drawRect(r.L, r.y1, r.frame.width() - 1, r.y2 - r.y1);

    const int right = r.frame.right();
    if (s.grid) {
        QPen dashed = reportPen(s.frameColor, frameWidth, Qt::DashLine);
        // Dashes of 1 mm with gaps of 0.5 mm at any resolution (the pattern
        // counts in pen widths): a printer's pixel is too small to show
        // Qt's pattern of a few pixels as dashes.
        const double pxPerMm = page.dpiX / 25.4;
        dashed.setDashPattern(
            {std::max(1.0, pxPerMm / frameWidth), std::max(1.0, 0.5 * pxPerMm / frameWidth)});
        p.setPen(dashed);
        for (int x : r.gridColumns)
            p.drawLine(x, r.y1, x, r.y2);
        for (int y : r.gridRows)
            p.drawLine(r.L, y, right, y);
    }
    p.setPen(reportPen(s.frameColor, frameWidth, Qt::SolidLine));
    if (r.zeroLineShown)
        p.drawLine(r.L, r.zeroRow, right, r.zeroRow);

    if (!c.curve.points.empty()) {
        // Below 1 the pen is the device's thinnest line.
        p.setPen(reportPen(s.lineColor, std::max(0, s.lineWidth), Qt::SolidLine));
        // A curve beyond the axis ranges stays inside the frame, as on screen.
        p.setClipRect(r.frame);
        CurvePainter(p, r, c, progress).draw(curve);
    }
    p.restore();
}
