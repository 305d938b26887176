#include "graphpainter.h"

#include "core/numbertext.h"
#include "graph/curvelines.h"
#include "core/damping.h"

#include <QLine>

#include <algorithm>
#include <cmath>

namespace {

// Grey of the grid and the zero line.
const QColor GridGrey(128, 128, 128);

// A TimeMax of tenths normally gives 10 or 11 vertical lines; this bounds
// the loop whatever the axis fields hold.
constexpr int MaxGridSteps = 100;

// 1-pixel pen with square caps: Qt's 1-pixel line then covers both end
// pixels, and a line of length 0 covers the one pixel it names.
QPen linePen(const QColor& color, Qt::PenStyle style)
{
    QPen pen(color);
    pen.setWidth(1);
    pen.setStyle(style);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::BevelJoin);
    return pen;
}

void prepareCurvePainter(QPainter& p, const QColor& color)
{
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(linePen(color, Qt::SolidLine));
}

// The screen's curve, its coordinates limited to CurveCoordinateLimit.
using ScreenCurveStepper = CurveStepper<CurveCoordinateLimit>;

void advanceOnly(CurveState& s, const AxisState& axes, int height, double damping, double complement,
                 const DataPoint* points, qsizetype count)
{
    ScreenCurveStepper stepper(s, axes, height, damping, complement);
    for (qsizetype i = 0; i < count; ++i)
        stepper.next(points[i].time, points[i].potential);
    stepper.store(s);
}

// A segment whose two ends lie beyond the same edge of the image (by more
// than the half pixel a square cap reaches) leaves no pixel in it.
bool segmentMayTouch(QPoint a, QPoint b, int width, int height)
{
    return !(std::max(a.x(), b.x()) < -1 || std::min(a.x(), b.x()) > width || std::max(a.y(), b.y()) < -1 ||
             std::min(a.y(), b.y()) > height);
}

// Rows top..bottom of column x, as far as they lie in the image.
void drawColumnSpan(QPainter& p, int x, int top, int bottom, int width, int height)
{
    if (x < 0 || x >= width || bottom < 0 || top >= height)
        return;
    p.drawLine(x, std::max(top, 0), x, std::min(bottom, height - 1));
}

} // namespace

GridGeometry gridGeometry(const AxisState& a, int height)
{
    GridGeometry g;

    // Vertical lines at whole tenths of TimeMax counted from 0 s, until t
    // reaches TimeMax. A step that no longer moves t (a tenth of TimeMax too
    // small for a double) or an axis that is not a number ends the loop too.
    const double step = a.timeMax / 10;
    double t = 0;
    for (int n = 0; n < MaxGridSteps; ++n) {
        const double before = t;
        t += step;
        const double x = (t - a.timeMin) * a.timeScale;
        if (std::isfinite(x))
            g.columns.append(numtext::nearestInt(x));
        if (t >= a.timeMax || t == before || std::isnan(t))
            break;
    }

    const double product = a.potMax * a.potMin;
    if (product >= 0) {
        // The range does not cross 0 V: a line a tenth of the range below
        // PotMax, and every further tenth, each on the row of its value, as
        // the printout has them; so the values written beside them are those
        // tenths (180, 160, ... mV on a 0 to 200 mV axis).
        for (double v : gridPotentials(a)) {
            const double y = (a.potMax - v) * a.potScale;
            if (!std::isfinite(y))
                continue;
            g.dottedRows.append(numtext::nearestInt(std::clamp(y, -1.0, height + 1.0)));
            g.rowPotentials.append(v);
        }
    } else if (product < 0) {
        // Anchored at 0 V, spaced at a tenth of the range, at most 9 lines on
        // each side within the box.
        const int y0 = numtext::nearestInt(a.potMax * a.potScale);
        g.zeroLineShown = true;
        g.zeroRow = y0;
        const double tenth = (a.potMax - a.potMin) * 0.1;
        for (int i = 1; i <= 9; ++i) {
            const qint64 d = numtext::nearestInt((a.potMax - a.potMin) * (i * 0.1) * a.potScale);
            if (y0 - d > 0) {
                g.dottedRows.append(static_cast<int>(y0 - d));
                g.rowPotentials.append(i * tenth);
            }
            if (y0 + d < height) {
                g.dottedRows.append(static_cast<int>(y0 + d));
                g.rowPotentials.append(-i * tenth);
            }
        }
    }
    return g;
}

GridResult drawBackgroundAndGrid(QImage& image, const AxisState& axes, const QColor& background)
{
    const int w = image.width();
    const int h = image.height();
    const GridGeometry g = gridGeometry(axes, h);
    if (!image.isNull()) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(linePen(Qt::black, Qt::SolidLine));
        p.setBrush(background);
        // Qt's 1-pixel frame of a w x h rectangle lies on its right and bottom
        // neighbours; one pixel less frames exactly the image's edge pixels.
        p.drawRect(0, 0, w - 1, h - 1);
        p.setBrush(Qt::NoBrush);

        // Lines wholly outside the image are skipped: they would leave no
        // pixel, and this keeps far-off positions away from the painter.
        const QPen dotted = linePen(GridGrey, Qt::DotLine);
        p.setPen(dotted);
        for (int x : g.columns)
            if (x >= 0 && x < w)
                p.drawLine(x, 0, x, h);
        if (g.zeroLineShown) {
            p.setPen(linePen(GridGrey, Qt::SolidLine));
            if (g.zeroRow >= 0 && g.zeroRow < h)
                p.drawLine(0, g.zeroRow, w, g.zeroRow);
            p.setPen(dotted);
        }
        for (int y : g.dottedRows)
            if (y >= 0 && y < h)
                p.drawLine(0, y, w, y);
    }
    return {g.zeroLineShown, g.zeroRow};
}

QRect drawCurvePoint(QPainter& p, int height, CurveState& state, const AxisState& axes, double damping,
                     double complement, double time, double potential, const QColor& color)
{
    ScreenCurveStepper stepper(state, axes, height, damping, complement);
    const bool penDown = !stepper.penUp();
    const QPoint from = stepper.lastPixel();
    const QPoint to = stepper.next(time, potential);
    stepper.store(state);
    if (!penDown)
        return {};
    prepareCurvePainter(p, color);
    p.drawLine(from.x(), from.y(), to.x(), to.y());

    QRect touched(QPoint(std::min(from.x(), to.x()), std::min(from.y(), to.y())),
                  QPoint(std::max(from.x(), to.x()), std::max(from.y(), to.y())));
    if (const QPaintDevice* device = p.device())
        touched &= QRect(0, 0, device->width(), device->height());
    return touched;
}

void drawCurvePerSegment(QImage& image, CurveState& state, const CurveSnapshot& curve, const QColor& color)
{
    const AxisState& axes = curve.axes;
    const double damping = curve.damping.damping, complement = curve.damping.complement;
    const DataPoint* points = curve.points.data();
    const qsizetype count = qsizetype(curve.points.size());
    if (count <= 0)
        return;
    const int h = image.height();
    if (image.isNull()) {
        advanceOnly(state, axes, h, damping, complement, points, count);
        return;
    }
    QPainter p(&image);
    prepareCurvePainter(p, color);
    ScreenCurveStepper stepper(state, axes, h, damping, complement);
    for (qsizetype i = 0; i < count; ++i) {
        const bool penDown = !stepper.penUp();
        const QPoint from = stepper.lastPixel();
        const QPoint to = stepper.next(points[i].time, points[i].potential);
        if (penDown)
            p.drawLine(from.x(), from.y(), to.x(), to.y());
    }
    stepper.store(state);
}

// Qt's 1-pixel line from (x, a) to (x, b) covers exactly the pixels of column
// x from row min(a, b) to row max(a, b), whichever way it runs and however
// far its ends lie outside the image; a line of length 0 covers its one
// pixel. Consecutive segments that stay in one column therefore cover the
// column between the lowest and the highest of their ends, and one line over
// that span leaves the same pixels. An opaque pen overwrites, so the order
// of the lines does not matter. Segments that change column are drawn as
// they are.
void drawCurve(QImage& image, CurveState& state, const CurveSnapshot& curve, const QColor& color)
{
    const AxisState& axes = curve.axes;
    const double damping = curve.damping.damping, complement = curve.damping.complement;
    const DataPoint* points = curve.points.data();
    const qsizetype count = qsizetype(curve.points.size());
    if (count <= 0)
        return;
    if (image.isNull()) {
        advanceOnly(state, axes, image.height(), damping, complement, points, count);
        return;
    }
    if (color.alpha() != 255 || image.devicePixelRatio() != 1.0) {
        // A translucent pen blends where segments overlap, and a scaled image
        // widens the lines: only the segment by segment picture is exact.
        drawCurvePerSegment(image, state, curve, color);
        return;
    }

    const int w = image.width();
    const int h = image.height();
    QPainter p(&image);
    prepareCurvePainter(p, color);

    CurveLines lines(ScreenCurveStepper(state, axes, h, damping, complement), points, count);
    QLine line;
    while (lines.next(line)) {
        if (line.x1() == line.x2())
            drawColumnSpan(p, line.x1(), line.y1(), line.y2(), w, h);
        else if (segmentMayTouch(line.p1(), line.p2(), w, h))
            p.drawLine(line.x1(), line.y1(), line.x2(), line.y2());
    }
    lines.stepper().store(state);
}
