// The curve as the main window shows it at one moment: the stored points,
// the axis state, the display damping and the texts of the selected units.
// The window builds it in one place; the file writer, the text view, the
// analyses, the graph and the printed report all read the curve from it.
#pragma once

#include "core/appliedrecord.h"
#include "core/axisstate.h"
#include "core/damping.h"
#include "core/datapoint.h"

#include <QString>

#include <span>

struct CurveSnapshot {
    std::span<const DataPoint> points; // the point store; valid while the store is unchanged
    AxisState axes;                    // as the axis fields last gave it
    DampingWeights damping;            // as the last full redraw left it
    QString timeUnit;                  // text of the selected time unit (timeUnitBox)
    QString potUnit;                   // text of the selected potential unit (potentialUnitBox)
    // What the run applied (none for points of a file that keeps no record);
    // valid while the document is unchanged.
    std::span<const AppliedChange> applied;
};

// The whole run as a curve on its own: the time axis from the first point
// to the last, times in s and potentials in V (factors 1), no damping. What
// a file's analysis without a window looks at.
inline CurveSnapshot wholeRunCurve(std::span<const DataPoint> points,
                                   std::span<const AppliedChange> applied = {})
{
    CurveSnapshot curve;
    curve.points = points;
    curve.applied = applied;
    if (!points.empty()) {
        curve.axes.timeMin = points.front().time;
        curve.axes.timeMax = points.back().time;
    }
    curve.axes.timeFactor = 1;
    curve.axes.potFactor = 1;
    return curve;
}
