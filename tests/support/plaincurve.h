// A curve snapshot for tests of the code that takes one: the points on plain
// axes (seconds and volts: factors 1, unit texts "s" and "V", no decimals),
// the time axis timeMin .. timeMax, the potential axis 0 .. 0, no damping.
// A test sets the rest it needs.
#pragma once

#include "core/curvesnapshot.h"

#include <span>

inline CurveSnapshot plainCurve(std::span<const DataPoint> points = {}, double timeMin = 0,
                                double timeMax = 0)
{
    CurveSnapshot curve;
    curve.points = points;
    curve.axes.timeMin = timeMin;
    curve.axes.timeMax = timeMax;
    curve.axes.timeFactor = 1;
    curve.axes.potFactor = 1;
    curve.timeUnit = QStringLiteral("s");
    curve.potUnit = QStringLiteral("V");
    return curve;
}
