/*
 * Converts between pixels and axis values by inverting the curve's mapping, finds the stored point
 * under a click, and draws the zoom frame and cursor cross by XOR-inverting pixels. pickPoint ties
 * these parts together: a column becomes a time in seconds, nearestPointIndex finds the nearest
 * point, its damped potential is computed over points 0 .. index, and the cross centre goes where
 * the curve's pixel rule puts that point.
 */
#include "zoomcursor.h"

#include "core/numbertext.h"
#include "core/damping.h"
#include "graph/graphpainter.h"

#include <algorithm>
#include <cmath>

double timeAtColumnSeconds(const AxisState& axes, double column)
{
    // Inverse of column = (t − timeMin) · timeScale. With timeScale 100 and timeMin 0.5, column 50
    // gives 1.0 s.
    return column / axes.timeScale + axes.timeMin;
}

double timeAtColumn(const AxisState& axes, double column)
{
    return timeAtColumnSeconds(axes, column) / axes.timeFactor;
}

double potentialAtRow(const AxisState& axes, int height, double row)
{
    // height − row is the height above the bottom edge. With height 200, row 150, potScale 100,
    // potMin −1 and potFactor 1, this gives 50 / 100 − 1 = −0.5.
    return ((height - row) / axes.potScale + axes.potMin) / axes.potFactor;
}

QString zoomTimeText(const AxisState& axes, int column)
{
    return numtext::fixedText(timeAtColumn(axes, column), axes.timeDecimals + 1);
}

QString zoomPotentialText(const AxisState& axes, int height, int row)
{
    return numtext::fixedText(potentialAtRow(axes, height, row), axes.potDecimals);
}

bool zoomFrameZooms(const ZoomFrame& frame) { return frame.left < frame.right && frame.top < frame.bottom; }

std::array<QString, 4> zoomAxisTexts(const AxisState& axes, int height, const ZoomFrame& frame)
{
    // The bottom row gives the minimum potential and the top row the maximum.
    return {zoomTimeText(axes, frame.left), zoomTimeText(axes, frame.right),
            zoomPotentialText(axes, height, frame.bottom), zoomPotentialText(axes, height, frame.top)};
}

namespace {

qsizetype indexAt(double pos, qsizetype count)
{
    // Rounds and clamps to 0 .. count − 1; a negative or NaN position gives 0.
    const double r = numtext::nearest(pos);
    if (!(r >= 0))
        return 0;
    if (r >= double(count - 1))
        return count - 1;
    return qsizetype(r);
}

} // namespace

qsizetype nearestPointIndex(const DataPoint* points, qsizetype count, double seconds)
{
    // The search starts at the middle and halves its step. With count 8 the steps are 2, 1, 0.5,
    // 0.25, 0.125 and 0.0625, so the position moves six times before the loop ends.
    double pos = double(count) / 2;
    double step = double(count) / 2;
    do {
        step /= 2;
        if (points[indexAt(pos, count)].time >= seconds)
            pos -= step;
        else
            pos += step;
    } while (!(step < 0.1));
    qsizetype k = indexAt(pos, count);
    // On a tie, the point found by the search is kept; the left neighbour is checked before the
    // right.
    if (1 < k && k < count - 1) {
        const double here = std::fabs(seconds - points[k].time);
        if (std::fabs(seconds - points[k - 1].time) < here)
            --k;
        else if (std::fabs(seconds - points[k + 1].time) < here)
            ++k;
    }
    return k;
}

PointPick pickPoint(const CurveSnapshot& curve, int height, int column)
{
    const AxisState& axes = curve.axes;
    const DataPoint* points = curve.points.data();
    PointPick pick;
    pick.index = nearestPointIndex(points, qsizetype(curve.points.size()), timeAtColumnSeconds(axes, column));
    pick.point = points[pick.index];
    pick.dampedPotential =
        dampedPotentialAt(points, pick.index, curve.damping.damping, curve.damping.complement);
    // Clamps to ±CurveCoordinateLimit.
    auto limited = [](double px) {
        if (!(px >= -CurveCoordinateLimit)) // also NaN
            return int(-CurveCoordinateLimit);
        return int(std::min(px, CurveCoordinateLimit));
    };
    pick.cursorX = limited(numtext::nearest((pick.point.time - axes.timeMin) * axes.timeScale));
    pick.cursorY = height - limited(numtext::nearest((pick.dampedPotential - axes.potMin) * axes.potScale));
    return pick;
}

namespace {

void invertPixel(QImage& image, int x, int y)
{
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
        return;
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    // Treats the scanline as 32-bit pixels and flips the 24 colour bits; the top byte is kept.
    line[x] ^= 0x00FFFFFFu;
}

} // namespace

void invertCross(QImage& image, int x, int y)
{
    for (int i = -5; i <= 5; ++i)
        invertPixel(image, x + i, y);
    for (int i = -5; i <= 5; ++i)
        invertPixel(image, x, y + i);
}

void invertFocusFrame(QImage& image, const ZoomFrame& frame)
{
    const int left = std::min(frame.left, frame.right);
    // The right and bottom edges lie one pixel inside the larger coordinate.
    const int right = std::max(frame.left, frame.right) - 1;
    const int top = std::min(frame.top, frame.bottom);
    const int bottom = std::max(frame.top, frame.bottom) - 1;
    if (right < left || bottom < top)
        return;
    // Each outline pixel once, also where the frame is one pixel wide or high.
    auto dot = [&image](int x, int y) {
        if (((x + y) & 1) == 0)
            invertPixel(image, x, y);
    };
    for (int x = left; x <= right; ++x) {
        dot(x, top);
        // A frame one row high inverts that row only once.
        if (bottom != top)
            dot(x, bottom);
    }
    // The sides skip the top and bottom rows, which the loop above already covered.
    for (int y = top + 1; y < bottom; ++y) {
        dot(left, y);
        if (right != left)
            dot(right, y);
    }
}
