#include "analysis/conductancecurve.h"

#include "analysis/analysistext.h"
#include "analysis/transitiontime.h"
#include "core/damping.h"

#include <algorithm>
#include <cmath>
#include <limits>

std::vector<double> restPotentials(const CurveSnapshot& curve)
{
    constexpr double none = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> rest(curve.points.size(), none);
    if (curve.points.empty())
        return rest;
    double inForce = curve.points.front().Potential;
    double sum = 0;
    qsizetype count = 0;
    for (std::size_t i = 0; i < curve.points.size(); ++i) {
        const TDataPoint& p = curve.points[i];
        if (p.Current == 0) {
            sum += p.Potential;
            ++count;
            continue;
        }
        if (count > 0) {
            inForce = sum / double(count);
            sum = 0;
            count = 0;
        }
        rest[i] = inForce;
    }
    return rest;
}

ValueCurve conductanceCurve(const CurveSnapshot& curve)
{
    ValueCurve g;
    const IndexRange range = pointsOnTimeAxis(curve);
    if (range.size() <= 0)
        return g;
    const std::vector<double> rest = restPotentials(curve);
    const TDataPoint* points = curve.points.data();
    DampingFilter filter{curve.damping.damping, curve.damping.complement};
    for (qsizetype i = 0; i < range.first; ++i)
        filter.next(points[i].Potential);
    g.times.reserve(std::size_t(range.size()));
    g.values.reserve(std::size_t(range.size()));
    bool any = false;
    for (qsizetype i = range.first; i < range.last; ++i) {
        const double e = filter.next(points[i].Potential);
        const double d = e - rest[std::size_t(i)];
        double value = std::numeric_limits<double>::quiet_NaN();
        if (points[i].Current != 0 && d != 0 && std::isfinite(d))
            value = points[i].Current / d;
        g.times.push_back(points[i].Time);
        g.values.push_back(value);
        if (std::isfinite(value)) {
            g.min = any ? std::min(g.min, value) : value;
            g.max = any ? std::max(g.max, value) : value;
            any = true;
        }
    }
    g.minText = siText(any ? g.min : std::numeric_limits<double>::quiet_NaN(), QStringLiteral("S"));
    g.maxText = siText(any ? g.max : std::numeric_limits<double>::quiet_NaN(), QStringLiteral("S"));
    return g;
}
