// The conductance graph: G(t) = I / (E − E_rest) over the points on the time
// axis, with E the damped potential (the curve as drawn) and E_rest the
// potential of the cell at rest, before the current came on. I / E itself
// says little: E is measured against a reference electrode, so near E = 0 it
// grows without bound while nothing happens in the cell. Taken from the rest
// potential, E − E_rest is the polarisation the current causes, and G the
// current the cell carries per volt of it. Plain computation, no widgets.
#pragma once

#include "core/curvesnapshot.h"
#include "core/graphoverlay.h"

#include "core/dampedcheckpoints.h"

#include <QtGlobal>

#include <span>

#include <vector>

// E_rest in force at each stored point. The rest potential is the mean
// stored potential of the latest stretch of points without current before
// the point (the start of a run that waits before switching on, an Open or
// Close step of a current program); a run whose current is on from its
// first point has none, and its first point stands for it (the nearest the
// store comes to the cell before the current). Kept as the points where it
// changes: one pass to build, a binary search per point.
class RestPotentials {
public:
    RestPotentials() = default;
    explicit RestPotentials(std::span<const DataPoint> points);

    // Built for these very points (same store, same count).
    bool matches(std::span<const DataPoint> points) const
    {
        return points.data() == data_ && qsizetype(points.size()) == count_;
    }
    // E_rest at point `index`; NaN for a point at open circuit (no current:
    // the cell is at rest, G is not measured) and outside the points.
    double at(qsizetype index) const;

private:
    struct Change {
        qsizetype from = 0; // the first point with current after the stretch at rest
        double rest = 0;
    };
    const DataPoint* data_ = nullptr;
    qsizetype count_ = 0;
    std::vector<Change> changes_;
};

// G = I / (E − E_rest) at point `index`, E the damped potential there (the
// one the graph draws; with `checkpoints` built for the curve it costs only
// the filter steps from the checkpoint before it). NaN where the point has
// no current, E − E_rest is 0, or outside the store.
double conductanceFromRestAt(const CurveSnapshot& curve, qsizetype index, const RestPotentials& rest,
                             const DampedCheckpoints* checkpoints = nullptr);

// G (S) of each point on the time axis; NaN where the point has no current
// or E − E_rest is 0 (left out, not infinite). min and max over the finite
// values, their texts with an SI prefix ("1.234 uS"); an empty curve
// without points on the axis, and "—" texts when no value is finite. When
// all values are above 0 and the largest is more than ten times the
// smallest (the double layer charging at the start of a run), the scale is
// logarithmic. When at least nine in ten are above 0 (the potential crossed
// the rest potential, where G runs off to both infinities), the scale spans
// the values above 0 from their 1st to their 99th percentile, logarithmic by
// the same rule; with more values at or below 0, a linear scale spans all
// values from their 1st to their 99th percentile. Values beyond run off the
// plot (on a logarithmic scale those at or below 0 are not drawn).
ValueCurve conductanceCurve(const CurveSnapshot& curve);
