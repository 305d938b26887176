// What a full redraw draws over the curve: the construction of the
// transition times (markers and lines) and a second curve on a scale of its
// own at the right side of the plot. Plain drawing code over a QImage, after
// the curve; the pixels of the grid and the curve are not touched elsewhere.
//
// Pixel rules as for the curve: x = nearest((t − TimeMin) · TimeScale),
// y = height − nearest((E − PotMin) · PotScale); 1-pixel lines, no
// antialiasing.
#pragma once

#include "core/axisstate.h"
#include "core/graphoverlay.h"

#include <QColor>
#include <QImage>
#include <QPoint>

// The colours of what is drawn over the curve (fixed: the curve's colour is
// the user's, these must stay apart from it on any background).
inline const QColor TransitionOverlayColor{160, 0, 0};                     // dark red
inline const QColor ValueCurveColor{QRgb(0xFF000000u | ValueCurve().rgb)}; // green

// Half the length of a marker's arms, pixels.
inline constexpr int MarkerArm = 4;

// The pixel of (t, E) on an image `height` pixels high, coordinates limited
// to ±CurveCoordinateLimit.
QPoint overlayPixel(const AxisState& axes, int height, double time, double potential);

// The line from (from.x, from.y) to (to.x, to.y), in pixels as doubles, cut to
// the image's pixels 0..width−1, 0..height−1. False when nothing of it lies
// within; otherwise the ends, rounded to pixels.
bool clipToImage(double x0, double y0, double x1, double y1, int width, int height, QPoint& from, QPoint& to);

// Each marker as a cross of arms MarkerArm pixels long (markers off the
// image are left out), each line over its time span, cut to the image.
void drawTransitionOverlay(QImage& image, const AxisState& axes, const TransitionOverlay& overlay,
                           const QColor& color);

// The rows of the value curve's scale on an image `height` pixels high: max
// at row ValueCurveMargin, min at row height − 1 − ValueCurveMargin.
inline constexpr int ValueCurveMargin = 3;
double valueRow(const ValueCurve& curve, int height, double value);

// The curve over the time axis (segments that stay in one pixel column
// merged into one vertical line), and its scale: maxText at the top right
// corner, minText at the bottom right corner, in the curve's colour.
void drawValueCurve(QImage& image, const AxisState& axes, const ValueCurve& curve, const QColor& color);
