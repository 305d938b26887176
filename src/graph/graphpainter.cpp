#include "graphpainter.h"

#include "core/numbertext.h"
#include "graph/damping.h"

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

double limitCoordinate(double v)
{
    if (v > CurveCoordinateLimit)
        return CurveCoordinateLimit;
    if (!(v >= -CurveCoordinateLimit))
        return -CurveCoordinateLimit; // also NaN
    return v;
}

// v is within the coordinate limit.
int pixelOf(double v) { return static_cast<int>(numtext::nearest(v)); }

// Pixel of the last point drawn, in a box `height` pixels high.
QPoint lastPixel(const CurveState& s, int height)
{
    return {pixelOf(limitCoordinate(s.LastX)), height - pixelOf(limitCoordinate(s.LastY))};
}

// Takes one point into the curve's state and returns its pixel.
inline QPoint advance(CurveState& s, const AxisState& a, int height, const DampingFilter& filter,
                      double time, double potential)
{
    const double x = limitCoordinate((time - a.TimeMin) * a.TimeScale);
    if (s.PenUp)
        s.FilterState = potential; // the filter starts at the first point of a curve
    const double f = filter.step(s.FilterState, potential);
    const double y = limitCoordinate((f - a.PotMin) * a.PotScale);
    s.LastX = x;
    s.LastY = y;
    s.FilterState = f;
    s.PenUp = false;
    return {pixelOf(x), height - pixelOf(y)};
}

void advanceOnly(CurveState& s, const AxisState& axes, int height, double damping,
                 double complement, const TDataPoint* points, qsizetype count)
{
    const DampingFilter filter{damping, complement};
    for (qsizetype i = 0; i < count; ++i)
        advance(s, axes, height, filter, points[i].Time, points[i].Potential);
}

// A segment whose two ends lie beyond the same edge of the image (by more
// than the half pixel a square cap reaches) leaves no pixel in it.
bool segmentMayTouch(QPoint a, QPoint b, int width, int height)
{
    return !(std::max(a.x(), b.x()) < -1 || std::min(a.x(), b.x()) > width
             || std::max(a.y(), b.y()) < -1 || std::min(a.y(), b.y()) > height);
}

} // namespace

QColor colorFromBgr(int bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

int bgrFromColor(const QColor& color)
{
    const QColor c = color.toRgb();
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

GridGeometry gridGeometry(const AxisState& a, int width, int height)
{
    Q_UNUSED(width);
    GridGeometry g;

    // Vertical lines at whole tenths of TimeMax counted from 0 s, until t
    // reaches TimeMax. A step that no longer moves t (a tenth of TimeMax too
    // small for a double) or an axis that is not a number ends the loop too.
    const double step = a.TimeMax / 10;
    double t = 0;
    for (int n = 0; n < MaxGridSteps; ++n) {
        const double before = t;
        t += step;
        const double x = (t - a.TimeMin) * a.TimeScale;
        if (std::isfinite(x))
            g.columns.append(numtext::nearestInt(x));
        if (t >= a.TimeMax || t == before || std::isnan(t))
            break;
    }

    const double product = a.PotMax * a.PotMin;
    if (product >= 0) {
        // The range does not cross 0 V: lines every tenth of the height from
        // the top. A box under 6 pixels has a step of 0 and gets one line.
        const int rowStep = numtext::nearestInt(height * 0.1);
        int y = 0;
        do {
            y += rowStep;
            g.dottedRows.append(y);
        } while (y < height && rowStep > 0);
    } else if (product < 0) {
        // Anchored at 0 V, spaced at a tenth of the range, at most 9 lines on
        // each side within the box.
        const int y0 = numtext::nearestInt(a.PotMax * a.PotScale);
        g.zeroLineShown = true;
        g.zeroRow = y0;
        for (int i = 1; i <= 9; ++i) {
            const qint64 d = numtext::nearestInt((a.PotMax - a.PotMin) * (i * 0.1) * a.PotScale);
            if (y0 - d > 0)
                g.dottedRows.append(static_cast<int>(y0 - d));
            if (y0 + d < height)
                g.dottedRows.append(static_cast<int>(y0 + d));
        }
    }
    return g;
}

GridResult drawBackgroundAndGrid(QImage& image, const AxisState& axes, const QColor& background)
{
    const int w = image.width();
    const int h = image.height();
    const GridGeometry g = gridGeometry(axes, w, h);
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

QRect drawCurvePoint(QPainter& p, int height, CurveState& state, const AxisState& axes,
                     double damping, double complement, double time, double potential,
                     const QColor& color)
{
    const bool penDown = !state.PenUp;
    const QPoint from = lastPixel(state, height);
    const QPoint to = advance(state, axes, height, DampingFilter{damping, complement}, time,
                              potential);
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

void drawCurvePerSegment(QImage& image, CurveState& state, const AxisState& axes, double damping,
                         double complement, const TDataPoint* points, qsizetype count,
                         const QColor& color)
{
    if (count <= 0)
        return;
    const int h = image.height();
    if (image.isNull()) {
        advanceOnly(state, axes, h, damping, complement, points, count);
        return;
    }
    QPainter p(&image);
    prepareCurvePainter(p, color);
    const DampingFilter filter{damping, complement};
    for (qsizetype i = 0; i < count; ++i) {
        const bool penDown = !state.PenUp;
        const QPoint from = lastPixel(state, h);
        const QPoint to = advance(state, axes, h, filter, points[i].Time, points[i].Potential);
        if (penDown)
            p.drawLine(from.x(), from.y(), to.x(), to.y());
    }
}

// Qt's 1-pixel line from (x, a) to (x, b) covers exactly the pixels of column
// x from row min(a, b) to row max(a, b), whichever way it runs and however
// far its ends lie outside the image; a line of length 0 covers its one
// pixel. Consecutive segments that stay in one column therefore cover the
// column between the lowest and the highest of their ends, and one line over
// that span leaves the same pixels. An opaque pen overwrites, so the order
// of the lines does not matter. Segments that change column are drawn as
// they are.
void drawCurve(QImage& image, CurveState& state, const AxisState& axes, double damping,
               double complement, const TDataPoint* points, qsizetype count, const QColor& color)
{
    if (count <= 0)
        return;
    if (image.isNull()) {
        advanceOnly(state, axes, image.height(), damping, complement, points, count);
        return;
    }
    if (color.alpha() != 255 || image.devicePixelRatio() != 1.0) {
        // A translucent pen blends where segments overlap, and a scaled image
        // widens the lines: only the segment by segment picture is exact.
        drawCurvePerSegment(image, state, axes, damping, complement, points, count, color);
        return;
    }

    const int w = image.width();
    const int h = image.height();
    QPainter p(&image);
    prepareCurvePainter(p, color);
    const DampingFilter filter{damping, complement};

    CurveState s = state;
    bool havePrevious = !s.PenUp;
    QPoint previous = lastPixel(s, h);
    bool inRun = false; // consecutive segments in column previous.x()
    int runTop = 0, runBottom = 0;

    auto flushRun = [&] {
        if (!inRun)
            return;
        inRun = false;
        const int x = previous.x();
        if (x < 0 || x >= w || runBottom < 0 || runTop >= h)
            return;
        p.drawLine(x, std::max(runTop, 0), x, std::min(runBottom, h - 1));
    };

    for (qsizetype i = 0; i < count; ++i) {
        const QPoint pt = advance(s, axes, h, filter, points[i].Time, points[i].Potential);
        if (havePrevious) {
            if (pt.x() == previous.x()) {
                if (!inRun) {
                    inRun = true;
                    runTop = runBottom = previous.y();
                }
                runTop = std::min(runTop, pt.y());
                runBottom = std::max(runBottom, pt.y());
            } else {
                flushRun();
                if (segmentMayTouch(previous, pt, w, h))
                    p.drawLine(previous.x(), previous.y(), pt.x(), pt.y());
            }
        }
        previous = pt;
        havePrevious = true;
    }
    flushRun();
    state = s;
}
