#include "analysis/transitiontime.h"

#include "core/damping.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr qsizetype WindowFraction = 100;   // the window holds 1/100 of the points
constexpr qsizetype MaxSlopeSamples = 4096; // slopes kept for the median and deviation
constexpr double ClearDeviations = 6.0;     // robust standard deviations above the median
constexpr double MadToSigma = 1.4826;       // normal distribution: σ = 1.4826 × MAD
constexpr double MinWindowRise = 1e-6;      // V over one window
constexpr std::size_t MinChanges = 16;      // slope changes needed for the noise estimate

// Running least-squares sums of a window of (t, e), taken relative to a
// reference point so that they stay small.
class LineSums {
public:
    LineSums(double t0, double e0) : t0_(t0), e0_(e0) {}
    void add(double t, double e)
    {
        t -= t0_;
        e -= e0_;
        n_ += 1;
        st_ += t;
        stt_ += t * t;
        se_ += e;
        ste_ += t * e;
    }
    void remove(double t, double e)
    {
        t -= t0_;
        e -= e0_;
        n_ -= 1;
        st_ -= t;
        stt_ -= t * t;
        se_ -= e;
        ste_ -= t * e;
    }
    // 0 for a window without time span.
    double slope() const
    {
        const double d = n_ * stt_ - st_ * st_;
        return d > 0 ? (n_ * ste_ - st_ * se_) / d : 0.0;
    }

private:
    double t0_, e0_;
    double n_ = 0, st_ = 0, stt_ = 0, se_ = 0, ste_ = 0;
};

double median(std::vector<double>& values)
{
    const auto mid = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), mid, values.end());
    return *mid;
}

} // namespace

IndexRange pointsOnTimeAxis(const CurveSnapshot& curve)
{
    IndexRange range;
    if (curve.points.empty())
        return range;
    const double lo = std::min(curve.axes.TimeMin, curve.axes.TimeMax);
    const double hi = std::max(curve.axes.TimeMin, curve.axes.TimeMax);
    const TDataPoint* begin = curve.points.data();
    const TDataPoint* end = begin + curve.points.size();
    const TDataPoint* first =
        std::lower_bound(begin, end, lo, [](const TDataPoint& p, double t) { return p.Time < t; });
    const TDataPoint* last =
        std::upper_bound(first, end, hi, [](double t, const TDataPoint& p) { return t < p.Time; });
    range.first = first - begin;
    range.last = last - begin;
    return range;
}

int slopeHalfWidth(qsizetype points)
{
    const qsizetype h = points / (2 * WindowFraction);
    return static_cast<int>(std::clamp<qsizetype>(h, MinSlopeHalfWidth, std::numeric_limits<int>::max() / 4));
}

TransitionResult findTransition(const CurveSnapshot& curve)
{
    TransitionResult result;
    const IndexRange range = pointsOnTimeAxis(curve);
    const qsizetype n = range.size();
    const int h = slopeHalfWidth(n);
    result.halfWidth = h;
    const qsizetype width = 2 * qsizetype(h) + 1;
    if (n < width + 2)
        return result;

    // pts[0] is the first point on the axis.
    const TDataPoint* pts = curve.points.data() + range.first;
    // A reduction (negative current) drives the potential down at its
    // transition: the search runs on direction × potential.
    const double direction = pts[0].Current < 0 ? -1.0 : 1.0;

    DampingFilter filter{curve.damping.damping, curve.damping.complement};
    for (qsizetype i = 0; i < range.first; ++i)
        filter.next(curve.points[std::size_t(i)].Potential);

    // The damped potentials of the window in a ring.
    const std::size_t ringSize = std::bit_ceil(static_cast<std::size_t>(width));
    const std::size_t mask = ringSize - 1;
    std::vector<double> ring(ringSize);
    LineSums sums(pts[0].Time, direction * filter.next(pts[0].Potential));
    ring[0] = filter.value;
    sums.add(pts[0].Time, direction * ring[0]);
    for (qsizetype j = 1; j < width; ++j) {
        ring[std::size_t(j) & mask] = filter.next(pts[j].Potential);
        sums.add(pts[j].Time, direction * ring[std::size_t(j) & mask]);
    }

    const qsizetype centres = n - 2 * qsizetype(h);
    const qsizetype stride = std::max<qsizetype>(1, centres / MaxSlopeSamples);
    std::vector<double> samples, changes;
    samples.reserve(static_cast<std::size_t>(centres / stride + 1));
    changes.reserve(static_cast<std::size_t>(centres / stride + 1));
    std::vector<double> slopes(ringSize); // the last slopes, to compare windows that do not overlap

    // The transition is the largest slope that rises above a lower slope
    // before it: the score of a window is its slope less the smallest slope
    // of the windows before it (the plateau). The fall of the slope at the
    // start of a run (double-layer charging, the ohmic step) never scores.
    double valley = std::numeric_limits<double>::infinity();
    double bestScore = -std::numeric_limits<double>::infinity();
    double peak = 0, peakPrev = 0, peakNext = 0, prev = 0;
    bool wantNext = false, peakHasPrev = false, peakHasNext = false;
    qsizetype peakCentre = -1;
    for (qsizetype c = 0; c < centres; ++c) {
        // The window holds points c .. c + 2h, centred on point c + h.
        const double s = sums.slope();
        if (wantNext) {
            peakNext = s;
            peakHasNext = true;
            wantNext = false;
        }
        const double score = s - valley;
        if (score > bestScore) {
            bestScore = score;
            peak = s;
            peakCentre = c;
            peakPrev = prev;
            peakHasPrev = c > 0;
            peakHasNext = false;
            wantNext = true;
        }
        valley = std::min(valley, s);
        if (c % stride == 0) {
            samples.push_back(s);
            if (c >= width)
                changes.push_back(s - slopes[std::size_t(c - width) & mask]);
        }
        slopes[std::size_t(c) & mask] = s;
        prev = s;

        const qsizetype in = c + width; // the point entering the window
        if (in >= n)
            break;
        const std::size_t out = std::size_t(c) & mask;
        sums.remove(pts[c].Time, direction * ring[out]);
        ring[std::size_t(in) & mask] = filter.next(pts[in].Potential);
        sums.add(pts[in].Time, direction * ring[std::size_t(in) & mask]);
    }

    // The noise of a window's slope: from the change between windows that do
    // not overlap (a difference of two independent slopes: √2 σ), which the
    // smooth course of the curve hardly enters; from the slopes themselves
    // when the axis holds too few windows for that.
    const double typical = median(samples);
    double spread = 0;
    if (changes.size() >= MinChanges) {
        const double typicalChange = median(changes);
        for (double& v : changes)
            v = std::fabs(v - typicalChange);
        spread = MadToSigma * median(changes) / std::sqrt(2.0);
    } else {
        for (double& v : samples)
            v = std::fabs(v - typical);
        spread = MadToSigma * median(samples);
    }
    const double rise = std::min(bestScore, peak - typical);
    const double span = std::fabs(pts[n - 1].Time - pts[0].Time);
    const double windowSeconds = span * double(2 * h) / double(n - 1);
    const bool clear = peakCentre >= 0 && peak > 0 && rise > ClearDeviations * spread && rise > 0.5 * peak &&
        rise * windowSeconds > MinWindowRise;
    if (!clear) {
        result.outcome = TransitionOutcome::NoTransition;
        return result;
    }

    // The steepest point, between points by a parabola through the steepest
    // window's slope and its neighbours.
    const qsizetype k = peakCentre + h;
    double steepest = pts[k].Time;
    if (peakHasPrev && peakHasNext) {
        const double curvature = peakPrev - 2 * peak + peakNext;
        if (curvature < 0) {
            const double offset = std::clamp(0.5 * (peakPrev - peakNext) / curvature, -0.5, 0.5);
            steepest += offset * (offset > 0 ? pts[k + 1].Time - pts[k].Time : pts[k].Time - pts[k - 1].Time);
        }
    }

    result.outcome = TransitionOutcome::Found;
    result.time = steepest;
    result.index = range.first + k;
    result.current = pts[k].Current;
    result.sandProduct = result.current * std::sqrt(std::max(steepest, 0.0));
    result.slope = direction * peak;
    return result;
}

double slopeAt(const CurveSnapshot& curve, qsizetype index, int halfWidth)
{
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    const qsizetype count = qsizetype(curve.points.size());
    if (index < 0 || index >= count || halfWidth < 1)
        return NaN;
    const TDataPoint* points = curve.points.data();
    const qsizetype lo = std::max<qsizetype>(0, index - halfWidth);
    const qsizetype hi = std::min<qsizetype>(count - 1, index + halfWidth);
    std::vector<double> damped(static_cast<std::size_t>(hi + 1));
    dampedPotentials(points, hi + 1, curve.damping.damping, curve.damping.complement, damped.data());
    // Centred on the picked point's time and potential.
    const double tc = points[index].Time;
    const double ec = damped[std::size_t(index)];
    double st = 0, stt = 0, se = 0, ste = 0;
    for (qsizetype j = lo; j <= hi; ++j) {
        const double t = points[j].Time - tc;
        const double e = damped[std::size_t(j)] - ec;
        st += t;
        stt += t * t;
        se += e;
        ste += t * e;
    }
    const double m = static_cast<double>(hi - lo + 1);
    const double denominator = m * stt - st * st;
    return denominator > 0 ? (m * ste - st * se) / denominator : NaN;
}
