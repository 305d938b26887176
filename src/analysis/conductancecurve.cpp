#include "analysis/conductancecurve.h"

#include "analysis/analysistext.h"
#include "analysis/conductance.h"
#include "analysis/transitiontime.h"
#include "core/damping.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A curve whose largest value is more than this times its smallest is
// drawn on a logarithmic scale.
constexpr double LogScaleRatio = 10.0;

} // namespace

RestPotentials::RestPotentials(std::span<const DataPoint> points)
    : data_(points.data()), count_(qsizetype(points.size()))
{
    if (points.empty())
        return;
    changes_.push_back({0, points.front().potential});
    double sum = 0;
    qsizetype count = 0;
    for (qsizetype i = 0; i < count_; ++i) {
        const DataPoint& p = points[std::size_t(i)];
        if (p.current == 0) {
            sum += p.potential;
            ++count;
        } else if (count > 0) {
            changes_.push_back({i, sum / double(count)});
            sum = 0;
            count = 0;
        }
    }
}

double RestPotentials::at(qsizetype index) const
{
    if (index < 0 || index >= count_ || data_[index].current == 0 || changes_.empty())
        return std::numeric_limits<double>::quiet_NaN();
    const auto after = std::upper_bound(changes_.begin(), changes_.end(), index,
                                        [](qsizetype i, const Change& c) { return i < c.from; });
    return after[-1].rest;
}

double conductanceFromRestAt(const CurveSnapshot& curve, qsizetype index, const RestPotentials& rest,
                             const DampedCheckpoints* checkpoints)
{
    if (index < 0 || index >= qsizetype(curve.points.size()))
        return std::numeric_limits<double>::quiet_NaN();
    const double r = rest.matches(curve.points) ? rest.at(index) : RestPotentials(curve.points).at(index);
    const double e = dampedPotentialOf(curve, index, checkpoints);
    const double d = e - r;
    const double current = curve.points[std::size_t(index)].current;
    if (current == 0 || d == 0 || !std::isfinite(d))
        return std::numeric_limits<double>::quiet_NaN();
    return current / d;
}

ValueCurve conductanceCurve(const CurveSnapshot& curve)
{
    ValueCurve g;
    const IndexRange range = pointsOnTimeAxis(curve);
    if (range.size() <= 0)
        return g;
    const RestPotentials rest(curve.points);
    const DataPoint* points = curve.points.data();
    DampingFilter filter{curve.damping.damping, curve.damping.complement};
    for (qsizetype i = 0; i < range.first; ++i)
        filter.next(points[i].potential);
    g.times.reserve(std::size_t(range.size()));
    g.values.reserve(std::size_t(range.size()));
    bool any = false;
    for (qsizetype i = range.first; i < range.last; ++i) {
        const double e = filter.next(points[i].potential);
        const double d = e - rest.at(i);
        double value = std::numeric_limits<double>::quiet_NaN();
        if (points[i].current != 0 && d != 0 && std::isfinite(d))
            value = points[i].current / d;
        g.times.push_back(points[i].time);
        g.values.push_back(value);
        if (std::isfinite(value)) {
            g.min = any ? std::min(g.min, value) : value;
            g.max = any ? std::max(g.max, value) : value;
            any = true;
        }
    }
    // The charging of the double layer at the start gives G far above the
    // rest of the run: over more than a decade the scale is logarithmic, so
    // that the curve after it, its transition included, fills the plot. A
    // potential that crosses the rest potential (a reversed current) sends G
    // off to both infinities there: when most values are above 0 the scale
    // then spans the values above 0 from their 1st to their 99th percentile,
    // linear or logarithmic by the same rule.
    std::vector<double> positive;
    qsizetype finite = 0;
    for (const double v : g.values) {
        finite += std::isfinite(v) ? 1 : 0;
        if (std::isfinite(v) && v > 0)
            positive.push_back(v);
    }
    if (positive.size() >= 2 && double(positive.size()) >= 0.9 * double(finite)) {
        std::sort(positive.begin(), positive.end());
        const std::size_t n = positive.size();
        const bool crossing = qsizetype(n) < finite;
        const double lo = crossing ? positive[n / 100] : positive.front();
        const double hi = crossing ? positive[n - 1 - n / 100] : positive.back();
        g.logarithmic = hi > LogScaleRatio * lo;
        if (crossing) {
            g.min = lo;
            g.max = hi;
        }
    } else if (qsizetype(positive.size()) < finite && finite >= 2) {
        // Many values at or below 0 (a reversed current for a long
        // stretch): a linear scale from the 1st to the 99th percentile of
        // all values, so that the crossing's spikes do not flatten the rest.
        std::vector<double> all;
        all.reserve(std::size_t(finite));
        for (const double v : g.values)
            if (std::isfinite(v))
                all.push_back(v);
        std::sort(all.begin(), all.end());
        const std::size_t n = all.size();
        if (all[n - 1 - n / 100] > all[n / 100]) {
            g.min = all[n / 100];
            g.max = all[n - 1 - n / 100];
        }
    }
    g.minText = siText(any ? g.min : std::numeric_limits<double>::quiet_NaN(), QStringLiteral("S"));
    g.maxText = siText(any ? g.max : std::numeric_limits<double>::quiet_NaN(), QStringLiteral("S"));
    return g;
}
