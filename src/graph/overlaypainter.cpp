/*
 * Draws the overlays of a full redraw onto the backing image with a 1-pixel cosmetic pen and
 * antialiasing off. Times and potentials become pixel positions through columnOf and rowOf, which
 * clamp with limitCoordinate but leave rounding to the caller. Overlay lines are cut to the image
 * by clipToImage before they are drawn, and markers are drawn only when their centre pixel lies
 * inside. drawValueCurve walks the value curve point by point, merging runs within one column into
 * a vertical line, then writes the scale texts at the right corners.
 */
#include "graph/overlaypainter.h"

#include "graph/curvelines.h"
#include "graph/graphpainter.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>

#include <cmath>
#include <utility>

namespace {

QPen overlayPen(const QColor& color)
{
    QPen pen(color);
    pen.setWidth(1);
    pen.setCosmetic(true);
    return pen;
}

double columnOf(const AxisState& axes, double time)
{
    // Kept as a double so clipping works on the unrounded position.
    return limitCoordinate<CurveCoordinateLimit>((time - axes.timeMin) * axes.timeScale);
}

double rowOf(const AxisState& axes, int height, double potential)
{
    // Rows count down from the bottom: the unrounded counterpart of overlayPixel's row.
    return height - limitCoordinate<CurveCoordinateLimit>((potential - axes.potMin) * axes.potScale);
}

} // namespace

QPoint overlayPixel(const AxisState& axes, int height, double time, double potential)
{
    // The offset is rounded first and then subtracted from height, as in the curve's pixel rule,
    // so a marker lands on the pixel the curve uses.
    return {pixelOf(columnOf(axes, time)),
            height -
                pixelOf(limitCoordinate<CurveCoordinateLimit>((potential - axes.potMin) * axes.potScale))};
}

// Liang–Barsky: the part of the segment with 0 <= x <= width − 1 and
// 0 <= y <= height − 1.
bool clipToImage(double x0, double y0, double x1, double y1, int width, int height, QPoint& from, QPoint& to)
{
    // An empty image or a non-finite end draws nothing.
    if (width <= 0 || height <= 0 || !std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) ||
        !std::isfinite(y1))
        return false;
    const double dx = x1 - x0, dy = y1 - y0;
    double t0 = 0, t1 = 1;
    // Each pair (p, q) means the point at t lies inside that edge when p · t <= q, for the left,
    // right, top and bottom edges in that order.
    const std::pair<double, double> edges[] = {
        {-dx, x0}, {dx, width - 1 - x0}, {-dy, y0}, {dy, height - 1 - y0}};
    for (const auto& [p, q] : edges) {
        // A segment parallel to this edge lies wholly inside or wholly outside it.
        if (p == 0) {
            if (q < 0)
                return false;
            continue;
        }
        // r is the t where the segment crosses the edge. Entering (p < 0) raises t0 and leaving
        // lowers t1. Example: x from −10 to 10 with width 11 gives r = 0.5 on the left edge, so t0
        // = 0.5 and the visible part runs from x = 0 to x = 10.
        const double r = q / p;
        if (p < 0) {
            if (r > t1)
                return false;
            t0 = std::max(t0, r);
        } else {
            if (r < t0)
                return false;
            t1 = std::min(t1, r);
        }
    }
    // The ends are rounded only after clipping.
    from = {pixelOf(x0 + t0 * dx), pixelOf(y0 + t0 * dy)};
    to = {pixelOf(x0 + t1 * dx), pixelOf(y0 + t1 * dy)};
    return true;
}

void drawTransitionOverlay(QImage& image, const AxisState& axes, const TransitionOverlay& overlay,
                           const QColor& color)
{
    if (image.isNull() || overlay.empty())
        return;
    const int w = image.width(), h = image.height();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(overlayPen(color));
    for (const OverlayLine& l : overlay.lines) {
        QPoint a, b;
        // Each line is evaluated at the ends of its own time span.
        if (clipToImage(columnOf(axes, l.from), rowOf(axes, h, l.line.at(l.from)), columnOf(axes, l.to),
                        rowOf(axes, h, l.line.at(l.to)), w, h, a, b))
            p.drawLine(a, b);
    }
    for (const OverlayMarker& m : overlay.markers) {
        if (!std::isfinite(m.time) || !std::isfinite(m.potential))
            continue;
        const QPoint c = overlayPixel(axes, h, m.time, m.potential);
        // A marker whose centre is off the image is skipped, even where its arms would reach in.
        if (c.x() < 0 || c.x() >= w || c.y() < 0 || c.y() >= h)
            continue;
        p.drawLine(c.x() - MarkerArm, c.y(), c.x() + MarkerArm, c.y());
        p.drawLine(c.x(), c.y() - MarkerArm, c.x(), c.y() + MarkerArm);
    }
}

double valueRow(const ValueCurve& curve, int height, double value)
{
    // Fraction 0 maps to the bottom row and 1 to the top. With height 100 the scale runs from row
    // 96 up to row 3, and 0.5 gives 49.5 before rounding.
    const double top = ValueCurveMargin, bottom = height - 1 - ValueCurveMargin;
    return limitCoordinate<CurveCoordinateLimit>(bottom - curve.fraction(value) * (bottom - top));
}

void drawValueCurve(QImage& image, const AxisState& axes, const ValueCurve& curve, const QColor& color)
{
    if (image.isNull() || curve.empty())
        return;
    const int w = image.width(), h = image.height();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setPen(overlayPen(color));

    // One vertical line per run of points in one column, and the segments
    // between columns as they are.
    bool penDown = false;
    // lo and hi are the rows the pen has covered in column lastX.
    int lastX = 0, lastY = 0, lo = 0, hi = 0;
    const auto flush = [&] {
        // A column's vertical run is drawn only for x from −1 to w.
        if (penDown && lastX >= -1 && lastX <= w)
            p.drawLine(lastX, lo, lastX, hi);
    };
    const std::size_t n = std::min(curve.times.size(), curve.values.size());
    for (std::size_t i = 0; i < n; ++i) {
        const double v = curve.values[i];
        // A value that cannot be placed breaks the curve: the open column is flushed and the pen
        // is lifted, so the next point starts a new piece with no connecting segment.
        if (!std::isfinite(v) || !std::isfinite(curve.fraction(v))) {
            flush();
            penDown = false;
            continue;
        }
        const int x = pixelOf(columnOf(axes, curve.times[i]));
        const int y = pixelOf(valueRow(curve, h, v));
        // A point in the same column only widens the vertical run.
        if (penDown && x == lastX) {
            lo = std::min(lo, y);
            hi = std::max(hi, y);
        } else {
            flush();
            // On entering a new column, the old column's run is drawn first and then the segment
            // into the new point.
            if (penDown)
                p.drawLine(lastX, lastY, x, y);
            lo = hi = y;
            penDown = true;
        }
        lastX = x;
        lastY = y;
    }
    flush();

    const QFontMetrics metrics(p.font());
    const int textHeight = metrics.height();
    // Both text boxes end ValueCurveMargin + 1 pixels from the right edge. The top box starts at
    // the scale's top row and the bottom box ends at its bottom row.
    const QRect top(0, ValueCurveMargin, w - ValueCurveMargin - 1, textHeight);
    const QRect bottom(0, h - 1 - ValueCurveMargin - textHeight, w - ValueCurveMargin - 1, textHeight);
    p.drawText(top, Qt::AlignRight | Qt::AlignTop, curve.maxText);
    p.drawText(bottom, Qt::AlignRight | Qt::AlignBottom, curve.footText());
}
