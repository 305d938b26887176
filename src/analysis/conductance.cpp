/*
 * Computes the cell's conductance I / E from the stored points, always with the damped potential,
 * the one the curve draws. conductanceAt takes that potential from dampedPotentialOf, which starts
 * from the nearest checkpoint when the checkpoints were built for these points and this damping,
 * and otherwise runs the filter from point 0. conductanceSummary runs its own filter once over the
 * whole store and collects the mean, minimum and maximum of I / E over the points on the time
 * axis.
 */
#include "analysis/conductance.h"

#include "core/damping.h"

#include <algorithm>
#include <limits>

double conductance(double current, double potential)
{
    // An exact 0 gives NaN, not an infinity, so that callers can leave the point out.
    if (potential == 0)
        return std::numeric_limits<double>::quiet_NaN();
    return current / potential;
}

double dampedPotentialOf(const CurveSnapshot& curve, qsizetype index, const DampedCheckpoints* checkpoints)
{
    // Checkpoints built for other points or another damping would give a wrong potential, so they
    // are used only when they match.
    if (checkpoints && checkpoints->matches(curve.points, curve.damping)) {
        double e = 0;
        checkpoints->damped(curve.points, index, index + 1, &e);
        return e;
    }
    return dampedPotentialAt(curve.points.data(), index, curve.damping.damping, curve.damping.complement);
}

double conductanceAt(const CurveSnapshot& curve, qsizetype index, const DampedCheckpoints* checkpoints)
{
    if (index < 0 || index >= qsizetype(curve.points.size()))
        return std::numeric_limits<double>::quiet_NaN();
    return conductance(curve.points[std::size_t(index)].current,
                       dampedPotentialOf(curve, index, checkpoints));
}

ConductanceSummary conductanceSummary(const CurveSnapshot& curve)
{
    ConductanceSummary summary;
    const IndexRange range = pointsOnTimeAxis(curve);
    if (range.size() <= 0)
        return summary;
    const DataPoint* points = curve.points.data();
    DampingFilter filter{curve.damping.damping, curve.damping.complement};
    // The points before the axis are fed through the filter so that the first damped value on the
    // axis is the one the curve shows there; starting the filter at range.first would restart the
    // damping.
    for (qsizetype i = 0; i < range.first; ++i)
        filter.next(points[i].potential);
    double sum = 0;
    for (qsizetype i = range.first; i < range.last; ++i) {
        const double e = filter.next(points[i].potential);
        // A point with a damped potential of 0 is skipped: it counts in neither `used` nor the
        // mean, min or max.
        if (e == 0)
            continue;
        const double g = points[i].current / e;
        // The first used value seeds min and max, so that a leftover 0 never bounds them: for G of
        // 2 uS and 3 uS, min is 2 uS, not 0.
        if (summary.used == 0) {
            summary.min = summary.max = g;
        } else {
            summary.min = std::min(summary.min, g);
            summary.max = std::max(summary.max, g);
        }
        sum += g;
        ++summary.used;
    }
    if (summary.used > 0)
        summary.mean = sum / static_cast<double>(summary.used);
    return summary;
}
