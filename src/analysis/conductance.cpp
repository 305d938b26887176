#include "analysis/conductance.h"

#include "core/damping.h"

#include <algorithm>
#include <limits>

double conductance(double current, double potential)
{
    if (potential == 0)
        return std::numeric_limits<double>::quiet_NaN();
    return current / potential;
}

double conductanceAt(const CurveView& curve, qsizetype index)
{
    if (!curve.points || index < 0 || index >= curve.count)
        return std::numeric_limits<double>::quiet_NaN();
    const double e = dampedPotentialAt(curve.points, index, curve.damping, curve.complement);
    return conductance(curve.points[index].Current, e);
}

ConductanceSummary conductanceSummary(const CurveView& curve)
{
    ConductanceSummary summary;
    const IndexRange range = pointsOnTimeAxis(curve);
    if (range.size() <= 0)
        return summary;
    DampingFilter filter{curve.damping, curve.complement};
    for (qsizetype i = 0; i < range.first; ++i)
        filter.next(curve.points[i].Potential);
    double sum = 0;
    for (qsizetype i = range.first; i < range.last; ++i) {
        const double e = filter.next(curve.points[i].Potential);
        if (e == 0)
            continue;
        const double g = curve.points[i].Current / e;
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
