// Drawing of the potential-time graph into the backing image: background and
// frame, grid, zero line and the damped potential curve. Plain drawing code
// over QImage/QPainter; the window owns the fields and calls these.
//
// Pixel rules: column 0 is the left edge, row 0 the top edge; positions
// computed as doubles become pixels by numtext::nearest (halves to even).
// All lines are 1 pixel wide, solid or dotted, never antialiased.
#pragma once

#include "core/bgrcolor.h"
#include "core/curvesnapshot.h"
#include "core/datapoint.h"
#include "core/axisscaling.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QRect>

// Colours as the settings store them: 0x00BBGGRR, red in the low byte.
inline QColor colorFromBgr(int bgr) { return QColor::fromRgb(rgbFromBgr(bgr)); }
inline int bgrFromColor(const QColor& color) { return bgrFromRgb(color.rgb()); }

// Where the grid lies for the axes and a box `height` pixels high. Positions
// outside the box are listed as the loops make them; drawing skips them.
struct GridGeometry {
    QList<int> columns;          // x of the dotted vertical lines, at tenths of timeMax from 0 s
    QList<int> dottedRows;       // y of the dotted horizontal lines
    QList<double> rowPotentials; // V, the value each of dottedRows stands at
    bool zeroLineShown = false;  // the potential range crosses 0 V
    int zeroRow = 0;             // y of the solid zero line (when shown)
};
GridGeometry gridGeometry(const AxisState& axes, int height);

struct GridResult {
    bool zeroLineShown = false; // the window shows its "0" marker at zeroRow
    int zeroRow = 0;
};

// Fills the whole image with the background, frames its edge pixels with a
// 1-pixel black line and draws the grid (grey 128,128,128: dotted lines, a
// solid zero line).
GridResult drawBackgroundAndGrid(QImage& image, const AxisState& axes, const QColor& background);

// The curve's drawing state between points.
struct CurveState {
    double filterState = 0; // V, damped potential of the last point drawn
    double lastX = 0;       // px from the left edge, not yet rounded
    double lastY = 0;       // px above the bottom edge, not yet rounded
    bool penUp = false;     // the next point starts a new curve
};

// Coordinates handed to the drawing layer stay within this many pixels of the
// box's origin, however far a point lies outside the axis range.
inline constexpr double CurveCoordinateLimit = 10000;

// Adds one point to the curve in a box `height` pixels high: a segment from
// the previous point unless the pen is up. Returns the rectangle of pixels
// the segment may touch (empty when nothing was drawn), limited to the
// painter's device.
QRect drawCurvePoint(QPainter& p, int height, CurveState& state, const AxisState& axes, double damping,
                     double complement, double time, double potential, const QColor& color);

// Full redraw of the curve's points with its axes and damping: exactly the
// pixels and the final state that drawCurvePoint gives for every point in
// order, with the segments that stay in one pixel column merged into one
// vertical line (BM_DrawGraph against BM_DrawGraphPerSegment in
// bench/graph_bench.cpp: about fifteen times faster at a million points).
void drawCurve(QImage& image, CurveState& state, const CurveSnapshot& curve, const QColor& color);

// The same picture with one line per segment (the reference for drawCurve).
void drawCurvePerSegment(QImage& image, CurveState& state, const CurveSnapshot& curve, const QColor& color);
