// Zoom frame and point cursor of the graph: pixel ↔ value conversions, the
// texts a zoom writes into the axis fields, the search for the point nearest
// in time to a click, and the two figures drawn by inverting pixels (the
// dotted zoom frame and the cursor cross). Pure code over AxisState and
// QImage; the window holds the state and writes the controls.
#pragma once

#include "core/curvesnapshot.h"
#include "core/datapoint.h"
#include "core/axisscaling.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <array>

// Time at pixel column `column`, in seconds.
double timeAtColumnSeconds(const AxisState& axes, double column);
// Time at pixel column `column`, in the selected time unit.
double timeAtColumn(const AxisState& axes, double column);
// Potential at pixel row `row` of a box `height` pixels high, in the
// selected potential unit.
double potentialAtRow(const AxisState& axes, int height, double row);

// The read-out while a zoom frame is dragged: time with one decimal more
// than the axis shows, potential with the axis's decimals (no unit).
QString zoomTimeText(const AxisState& axes, int column);
QString zoomPotentialText(const AxisState& axes, int height, int row);

// The frame from the press point (left, top) to the release point (right,
// bottom). Only a frame dragged to the right and downwards zooms.
struct ZoomFrame {
    int left = 0, top = 0, right = 0, bottom = 0;
};
bool zoomFrameZooms(const ZoomFrame& frame);

// New texts of the axis fields for a frame that zooms, in the order time
// minimum, time maximum, potential minimum, potential maximum (timeMinEdit, timeMaxEdit,
// potentialMinEdit, potentialMaxEdit).
std::array<QString, 4> zoomAxisTexts(const AxisState& axes, int height, const ZoomFrame& frame);

// Index of the stored point nearest in time to `seconds`: a halving search
// over real positions (steps down to 0.1) followed by one look at the
// neighbours, which is made only for 1 < k < count - 1. Every index is
// limited to 0 .. count - 1. Needs count > 0.
qsizetype nearestPointIndex(const DataPoint* points, qsizetype count, double seconds);

// A point picked by the cursor: its index, the point and its damped
// potential (V), and the centre of the cross in pixels of the box.
struct PointPick {
    qsizetype index = -1;
    DataPoint point;
    double dampedPotential = 0;
    int cursorX = 0, cursorY = 0;
};

// The pick on the curve at pixel column `column` of a box `height` pixels
// high: the nearest point, the curve's damping filter run over points
// 0 .. index, and the cross centre (kept within CurveCoordinateLimit of the
// box). Needs a curve with points.
PointPick pickPoint(const CurveSnapshot& curve, int height, int column);

// Inverting figures: every pixel drawn becomes the inverse of its RGB
// colour, so drawing the same figure twice restores the picture. Pixels
// outside the image are skipped.
//
// The cursor cross: a horizontal and a vertical segment of 11 pixels through
// (x, y), each inverted on its own (so the centre pixel, covered by both,
// keeps its colour, as two inverting lines leave it).
void invertCross(QImage& image, int x, int y);
// The dotted focus frame over the rectangle spanned by the two corners (in
// either order; the right and bottom edges lie one pixel inside the larger
// coordinate): every other pixel of its outline, those with x + y even. A
// frame without width or height draws nothing.
void invertFocusFrame(QImage& image, const ZoomFrame& frame);
