#include "analysis/transitiontime.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr qsizetype WindowFraction = 100;   // the search window holds 1/100 of the points
constexpr qsizetype MaxSlopeSamples = 4096; // slopes kept for the noise estimate
constexpr double ClearDeviations = 6.0;     // robust standard deviations of the slope noise
constexpr double MadToSigma = 1.4826;       // normal distribution: σ = 1.4826 × MAD
constexpr double MinWindowRise = 1e-6;      // V over one search window
constexpr std::size_t MinChanges = 16;      // slope changes needed for the noise estimate
constexpr qsizetype NoisePoints = 256;      // each side of a rise, for its potential noise
constexpr double SlopeNoiseShare = 0.05;    // the local fit's slope noise, of the rise
constexpr qsizetype MaxDiagnosticBins = 4096;
constexpr double GasConstant = 8.314462618; // J/(mol·K)
constexpr double Faraday = 96485.33212;     // C/mol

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
    // The line in absolute time; NaN slope without time span.
    FittedLine line() const
    {
        const double d = n_ * stt_ - st_ * st_;
        if (!(n_ > 0) || !(d > 0))
            return {NaN, NaN};
        const double slope = (n_ * ste_ - st_ * se_) / d;
        const double tm = st_ / n_, em = se_ / n_;
        return {slope, e0_ + em - slope * (t0_ + tm)};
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

// The stored points with the potential multiplied by the direction of the
// search (−1 for a reduction), so that every transition is a rise. Each
// potential is the median of the point and its two neighbours (the end
// points as stored): a single point far off the curve (a converter glitch)
// is replaced by one of its neighbours, so that it can neither hide a rise
// nor make one, while a run of points that rises or falls steadily, as a
// transition does, is left exactly as stored.
struct Points {
    const DataPoint* p;
    qsizetype n;
    double dir;
    double t(qsizetype k) const { return p[k].time; }
    double e(qsizetype k) const
    {
        const double b = p[k].potential;
        if (k == 0 || k + 1 >= n)
            return dir * b;
        const double a = p[k - 1].potential, c = p[k + 1].potential;
        return dir * std::max(std::min(a, b), std::min(std::max(a, b), c));
    }

    // Least-squares line over points [lo, hi] (both included).
    FittedLine fit(qsizetype lo, qsizetype hi) const
    {
        lo = std::max<qsizetype>(lo, 0);
        hi = std::min(hi, n - 1);
        if (hi < lo)
            return {NaN, NaN};
        LineSums sums(t(lo), e(lo));
        for (qsizetype k = lo; k <= hi; ++k)
            sums.add(t(k), e(k));
        return sums.line();
    }
    // The first point at or after time `time` within [lo, hi + 1).
    qsizetype at(double time, qsizetype lo, qsizetype hi) const
    {
        return std::lower_bound(p + lo, p + hi + 1, time,
                                [](const DataPoint& a, double v) { return a.time < v; }) -
            p;
    }
};

// One rise of the slope found by the search: the centre of its steepest
// search window, and the store stretch it may be measured on.
struct Candidate {
    qsizetype centre = 0;
    qsizetype lo = 0, hi = 0;
};

// The slope profile of windows of half-width h over centres [a, b] around
// a rise, and what it shows of the rise.
struct RiseProfile {
    int h = 0;
    qsizetype a = 0, b = 0;
    std::vector<double> s; // s[k - a]
    qsizetype peak = 0;
    double base = 0;               // the flattest slope before the peak
    qsizetype left = 0, right = 0; // the outermost centres above half the peak
    double slope(qsizetype k) const { return s[std::size_t(k - a)]; }
    double rise() const { return slope(peak) - base; }
};

RiseProfile profileAround(const Points& pts, qsizetype centre, int h, qsizetype lo, qsizetype hi)
{
    RiseProfile r;
    r.h = h;
    const qsizetype reach = 12 * qsizetype(h) + 8;
    r.a = std::max(centre - reach, lo + h);
    r.b = std::min(centre + reach, hi - h);
    if (r.b < r.a) {
        r.a = r.b = std::clamp(centre, lo, hi);
        r.s.assign(1, 0.0);
        r.peak = r.left = r.right = r.a;
        return r;
    }
    r.s.resize(std::size_t(r.b - r.a + 1));
    LineSums sums(pts.t(r.a), pts.e(r.a));
    for (qsizetype k = r.a - h; k <= r.a + h; ++k)
        sums.add(pts.t(k), pts.e(k));
    for (qsizetype k = r.a;; ++k) {
        r.s[std::size_t(k - r.a)] = sums.slope();
        if (k == r.b)
            break;
        sums.remove(pts.t(k - h), pts.e(k - h));
        sums.add(pts.t(k + h + 1), pts.e(k + h + 1));
    }
    // The peak near the centre: within the middle half of the reach, so a
    // neighbouring rise at the edge of the profile is not taken.
    const qsizetype from = std::max(r.a, centre - reach / 2), to = std::min(r.b, centre + reach / 2);
    r.peak = std::clamp(centre, r.a, r.b);
    for (qsizetype k = std::min(from, to); k <= std::max(from, to); ++k)
        if (r.slope(k) > r.slope(r.peak))
            r.peak = k;
    r.base = r.slope(r.peak);
    for (qsizetype k = r.a; k <= r.peak; ++k)
        r.base = std::min(r.base, r.slope(k));
    const double half = r.base + 0.5 * (r.slope(r.peak) - r.base);
    r.left = r.right = r.peak;
    while (r.left > r.a && r.slope(r.left - 1) > half)
        --r.left;
    while (r.right < r.b && r.slope(r.right + 1) > half)
        ++r.right;
    return r;
}

// The window sizes the local fit steps through: 2, 3, 4, 6, 8, 11, 16, ...
// (a factor √2 apart). A fixed ladder makes the size found for a rise the
// same whatever size the search started from.
int rung(int j) { return std::max(2, int(std::lround(2 * std::pow(std::sqrt(2.0), j)))); }
int rungNear(double h) { return h <= 2 ? 0 : int(std::lround(2 * std::log2(h / 2))); }

// The potential noise (V) of the points around `centre`: from their second
// differences, which a smooth curve hardly enters.
double potentialNoise(const Points& pts, qsizetype centre, qsizetype lo, qsizetype hi)
{
    const qsizetype a = std::max(lo + 1, centre - NoisePoints), b = std::min(hi - 1, centre + NoisePoints);
    std::vector<double> d;
    for (qsizetype k = a; k <= b; ++k)
        d.push_back(std::fabs(pts.e(k + 1) - 2 * pts.e(k) + pts.e(k - 1)));
    if (d.size() < 8)
        return 0;
    return MadToSigma * median(d) / std::sqrt(6.0);
}

// The half-width the local fit of a rise wants: an eighth of the rise's
// width in points, and at least what keeps the noise of the fitted slope
// below 1 % of the rise.
double wantedHalfWidth(const RiseProfile& r, double noise, double spacing)
{
    const double width = double(r.right - r.left + 1);
    double wanted = width / 8;
    const double rise = r.rise();
    if (noise > 0 && rise > 0 && spacing > 0) {
        // The slope noise of 2h + 1 points: noise / (spacing · √(h(h+1)(2h+1)/3)).
        const double ratio = noise / (SlopeNoiseShare * rise * spacing);
        wanted = std::max(wanted, std::cbrt(1.5 * ratio * ratio));
    }
    return wanted;
}

// Least-squares line over the points whose time lies in `span` within
// [lo, hi]; when that holds fewer than 3 points, the 3 (or `fallback`)
// points nearest the given end are taken instead.
FittedLine plateauLine(const Points& pts, TimeSpan& span, qsizetype lo, qsizetype hi, bool before,
                       int fallback)
{
    if (hi < lo)
        return {NaN, NaN};
    qsizetype a = pts.at(span.from, lo, hi), b = pts.at(span.to, lo, hi) - 1;
    if (b - a + 1 < 3) {
        const qsizetype count = std::max(3, fallback);
        if (before) {
            b = hi;
            a = std::max(lo, hi - count + 1);
        } else {
            a = lo;
            b = std::min(hi, lo + count - 1);
        }
    }
    if (b - a + 1 < 2)
        return {NaN, NaN};
    span = {pts.t(a), pts.t(b)};
    return pts.fit(a, b);
}

// The median potential of points [a, b]; NaN for fewer than 3.
double levelAt(const Points& pts, qsizetype a, qsizetype b)
{
    if (b - a + 1 < 3)
        return NaN;
    std::vector<double> e;
    e.reserve(std::size_t(b - a + 1));
    for (qsizetype k = a; k <= b; ++k)
        e.push_back(pts.e(k));
    return median(e);
}

// The transition of a candidate measured on the stored points; nothing when
// the local fit shows no peak of the slope within the candidate's stretch
// (the slope does not come down to half its peak on both sides of it), as
// when noise made one rise look like two, or when the level after the rise
// is not above the level before by at least a quarter of what the tangent
// climbs over the rise's width (a spike).
// The rise's profile at the size of the rise itself: a ladder of window
// sizes walked from the search's size until the wanted size is reached.
RiseProfile riseAtItsSize(const Points& pts, const Candidate& c, int searchHalfWidth, double spacing)
{
    const qsizetype lo = c.lo, hi = c.hi;
    const double noise = potentialNoise(pts, c.centre, lo, hi);
    const int maxRung = std::max(0, rungNear(double(hi - lo) / 8) - 1);
    int j = std::min(rungNear(searchHalfWidth), maxRung);
    RiseProfile r = profileAround(pts, c.centre, rung(j), lo, hi);
    int direction = 0;
    for (int step = 0; step < 64; ++step) {
        const qsizetype centre = r.peak;
        const int wanted = std::min(rungNear(wantedHalfWidth(r, noise, spacing)), maxRung);
        if (wanted > j) {
            if (direction < 0)
                break; // came down from above: this is the size
            direction = 1;
            ++j;
        } else if (wanted < j) {
            if (direction > 0) { // went up one too far
                --j;
                return profileAround(pts, centre, rung(j), lo, hi);
            }
            direction = -1;
            --j;
        } else {
            break;
        }
        r = profileAround(pts, centre, rung(j), lo, hi);
    }
    return r;
}

// The steepest point between points: a parabola through the peak slope
// and its neighbours.
double steepestTimeOf(const Points& pts, const RiseProfile& r)
{
    const qsizetype k = r.peak;
    double time = pts.t(k);
    if (k > r.a && k < r.b) {
        const double sp = r.slope(k - 1), s0 = r.slope(k), sn = r.slope(k + 1);
        const double curvature = sp - 2 * s0 + sn;
        if (curvature < 0) {
            const double offset = std::clamp(0.5 * (sp - sn) / curvature, -0.5, 0.5);
            time += offset * (offset > 0 ? pts.t(k + 1) - pts.t(k) : pts.t(k) - pts.t(k - 1));
        }
    }
    return time;
}

// Tangents: the foot, where the plateau line meets the tangent.
void placeFoot(Transition& tr)
{
    tr.footTime = tr.footPotential = NaN;
    if (!(tr.tangent.slope > tr.plateauBefore.slope))
        return;
    const double foot =
        (tr.plateauBefore.intercept - tr.tangent.intercept) / (tr.tangent.slope - tr.plateauBefore.slope);
    if (foot <= tr.steepestTime) {
        tr.footTime = foot;
        tr.footPotential = tr.plateauBefore.at(foot);
    }
}

// Half height: where the mean of the points over the local window crosses
// the middle of the two plateau lines, nearest the steepest point.
void placeHalfHeight(const Points& pts, const RiseProfile& r, qsizetype lo, qsizetype hi, Transition& tr)
{
    tr.halfHeightTime = tr.halfHeightPotential = NaN;
    if (!std::isfinite(tr.plateauBefore.slope) || !std::isfinite(tr.plateauAfter.slope))
        return;
    const int m = std::max(1, r.h / 2);
    const qsizetype span = r.right - r.left + 1;
    const qsizetype from = std::max(lo + m, r.left - span - 1), to = std::min(hi - m, r.right + span + 1);
    if (from >= to)
        return;
    std::vector<double> gap(std::size_t(to - from + 1));
    double sum = 0;
    for (qsizetype q = from - m; q <= from + m; ++q)
        sum += pts.e(q);
    for (qsizetype q = from;; ++q) {
        const double mid = 0.5 * (tr.plateauBefore.at(pts.t(q)) + tr.plateauAfter.at(pts.t(q)));
        gap[std::size_t(q - from)] = sum / double(2 * m + 1) - mid;
        if (q == to)
            break;
        sum += pts.e(q + m + 1) - pts.e(q - m);
    }
    auto g = [&](qsizetype q) { return gap[std::size_t(q - from)]; };
    qsizetype q = std::clamp(r.peak, from, to);
    qsizetype below = -1; // gap(below) < 0 <= gap(below + 1)
    if (g(q) >= 0) {
        while (q > from && g(q - 1) >= 0)
            --q;
        if (q > from)
            below = q - 1;
    } else {
        while (q < to && g(q + 1) < 0)
            ++q;
        if (q < to)
            below = q;
    }
    if (below < 0)
        return;
    const double g0 = g(below), g1 = g(below + 1);
    const double f = g0 / (g0 - g1);
    tr.halfHeightTime = pts.t(below) + f * (pts.t(below + 1) - pts.t(below));
    tr.halfHeightPotential =
        0.5 * (tr.plateauBefore.at(tr.halfHeightTime) + tr.plateauAfter.at(tr.halfHeightTime));
}

// The method's time and potential, the potentials back from the search's
// direction to the stored ones, and the point nearest the time.
void finishTransition(const Points& pts, qsizetype k, TransitionMethod method, Transition& tr)
{
    switch (method) {
    case TransitionMethod::Steepest:
        tr.time = tr.steepestTime;
        tr.potential = tr.steepestPotential;
        break;
    case TransitionMethod::Tangents:
        tr.time = tr.footTime;
        tr.potential = tr.footPotential;
        break;
    case TransitionMethod::HalfHeight:
        tr.time = tr.halfHeightTime;
        tr.potential = tr.halfHeightPotential;
        break;
    }
    for (FittedLine* line : {&tr.tangent, &tr.plateauBefore, &tr.plateauAfter}) {
        line->slope *= pts.dir;
        line->intercept *= pts.dir;
    }
    tr.potential *= pts.dir;
    tr.steepestPotential *= pts.dir;
    tr.footPotential *= pts.dir;
    tr.halfHeightPotential *= pts.dir;

    tr.current = pts.p[k].current;
    tr.sandProduct = std::isfinite(tr.time) ? tr.current * std::sqrt(std::max(tr.time, 0.0)) : NaN;
    const double t = std::isfinite(tr.time) ? tr.time : tr.steepestTime;
    qsizetype near = pts.at(t, 0, pts.n - 1);
    if (near >= pts.n || (near > 0 && t - pts.t(near - 1) < pts.t(near) - t))
        --near;
    tr.index = near;
}

std::optional<Transition> measure(const Points& pts, const Candidate& c, int searchHalfWidth,
                                  TransitionMethod method)
{
    const qsizetype lo = c.lo, hi = c.hi;
    const double spacing = (pts.t(hi) - pts.t(lo)) / double(std::max<qsizetype>(1, hi - lo));
    const RiseProfile r = riseAtItsSize(pts, c, searchHalfWidth, spacing);
    const int h = r.h;
    const qsizetype k = r.peak;
    if (r.left <= r.a || r.right >= r.b || !(r.rise() > 0))
        return std::nullopt;

    Transition tr;
    tr.method = method;
    tr.fitHalfWidth = h;
    tr.steepestTime = steepestTimeOf(pts, r);
    tr.tangent = pts.fit(k - h, k + h);
    tr.tangentSpan = {pts.t(std::max(k - h, qsizetype(0))), pts.t(std::min(k + h, pts.n - 1))};
    tr.steepestPotential = tr.tangent.at(tr.steepestTime);

    // The rise's own width, and the plateaus on either side of it.
    const double tl = pts.t(r.left), tR = pts.t(r.right);
    const double width = std::max(tR - tl, spacing);
    tr.rise = {tl, tR};
    tr.plateauBeforeSpan = {tl - 2 * width, tl - 0.5 * width};
    tr.plateauBefore = plateauLine(pts, tr.plateauBeforeSpan, lo, r.left - 1, true, h);
    tr.plateauAfterSpan = {tR + 0.5 * width, tR + 2 * width};
    tr.plateauAfter = plateauLine(pts, tr.plateauAfterSpan, r.right + 1, hi, false, h);
    // A transition climbs from one level to another; a spike (a converter
    // glitch) rises and falls back to where it was. The levels on either
    // side are medians, which single points far off do not move.
    const qsizetype side = 2 * (r.right - r.left + 1) + h;
    const double step = levelAt(pts, r.right + 1, std::min(hi, r.right + side)) -
        levelAt(pts, std::max(lo, r.left - side), r.left - 1);
    if (std::isfinite(step) && !(step > 0.25 * tr.tangent.slope * width))
        return std::nullopt;

    placeFoot(tr);
    placeHalfHeight(pts, r, lo, hi, tr);
    finishTransition(pts, k, method, tr);
    return tr;
}

WaveDiagnostics diagnose(const Points& pts, const Transition& tr)
{
    WaveDiagnostics d;
    const double tau = tr.time;
    if (!(tau > 0))
        return d;
    d.quarterTime = tau / 4;
    d.fitted = {0.1 * tau, 0.9 * tau};
    const qsizetype last = pts.n - 1;
    const qsizetype q = std::min(pts.at(d.quarterTime, 0, last), last);
    const int h = std::max(2, tr.fitHalfWidth);
    const FittedLine local = pts.fit(q - h, q + h);
    d.quarterPotential = pts.dir * local.at(d.quarterTime);

    const qsizetype a = pts.at(d.fitted.from, 0, last), b = pts.at(d.fitted.to, 0, last);
    const qsizetype count = b - a;
    if (count < 8)
        return d;
    const qsizetype perBin = (count + MaxDiagnosticBins - 1) / MaxDiagnosticBins;
    const double rootTau = std::sqrt(tau);
    // E against x in each form, each bin of points by its mean time and potential.
    double n = 0, sr = 0, srr = 0, si = 0, sii = 0, se = 0, sre = 0, sie = 0;
    for (qsizetype k = a; k < b; k += perBin) {
        const qsizetype end = std::min(b, k + perBin);
        double st = 0, sp = 0;
        for (qsizetype i = k; i < end; ++i) {
            st += pts.t(i);
            sp += pts.p[i].potential;
        }
        const double t = st / double(end - k), e = sp / double(end - k);
        const double rt = std::sqrt(t);
        if (!(rt > 0) || !(rt < rootTau))
            continue;
        const double xr = std::log((rootTau - rt) / rt), xi = std::log1p(-rt / rootTau);
        n += 1;
        sr += xr;
        srr += xr * xr;
        si += xi;
        sii += xi * xi;
        se += e;
        sre += xr * e;
        sie += xi * e;
    }
    const double dr = n * srr - sr * sr, di = n * sii - si * si;
    if (n < 8 || !(dr > 0) || !(di > 0))
        return d;
    const double rtf = GasConstant * AssumedTemperature / Faraday;
    d.reversibleSlope = (n * sre - sr * se) / dr;
    d.irreversibleSlope = (n * sie - si * se) / di;
    d.n = rtf / std::fabs(d.reversibleSlope);
    d.alphaN = rtf / std::fabs(d.irreversibleSlope);
    d.valid = true;
    return d;
}

// When the current in force on the time axis began: the last change of
// the applied record at or before the axis's first point (the run's start
// without a record), and the first stored point taken under it. The point
// stored at a change holds the readings from before it and belongs to the
// current before.
struct CurrentStart {
    double time = 0;
    qsizetype index = 0;
};
CurrentStart currentStart(const CurveSnapshot& curve, const Points& store)
{
    const double firstOnAxis = std::min(curve.axes.timeMin, curve.axes.timeMax);
    CurrentStart start{store.t(0), 0};
    for (const AppliedChange& change : curve.applied)
        if (change.time <= firstOnAxis && change.time > start.time)
            start.time = change.time;
    if (start.time > store.t(0))
        start.index = std::min(store.n - 1, store.at(std::nextafter(start.time, HUGE_VAL), 0, store.n - 1));
    return start;
}

// The rise at the start of a current is the double layer charging and the
// ohmic drop settling, not a transition; with a ramp from 0 it bends the
// curve like one. That rise begins with its current (on the simulated cell
// within 0.2 to 0.4 of its own width after it), while a transition comes
// after a stretch of the wave under its current (1.5 widths after a short
// reversal through 1 µF, ten and more widths usually): a rise counts only
// when it begins at least its own width after its current began. The rule
// looks at the rise's shape only, never at the noise.
bool startsWithCurrent(const Transition& t, double currentBegan)
{
    const double width = t.rise.to - t.rise.from;
    return t.rise.from - currentBegan < width;
}

} // namespace

QString transitionMethodName(TransitionMethod method)
{
    switch (method) {
    case TransitionMethod::Steepest: return QStringLiteral("steepest");
    case TransitionMethod::Tangents: return QStringLiteral("tangents");
    case TransitionMethod::HalfHeight: return QStringLiteral("half height");
    }
    return {};
}

TransitionMethod transitionMethodFromInt(int value)
{
    switch (value) {
    case 1: return TransitionMethod::Tangents;
    case 2: return TransitionMethod::HalfHeight;
    default: return TransitionMethod::Steepest;
    }
}

IndexRange pointsOnTimeAxis(const CurveSnapshot& curve)
{
    IndexRange range;
    if (curve.points.empty())
        return range;
    const double lo = std::min(curve.axes.timeMin, curve.axes.timeMax);
    const double hi = std::max(curve.axes.timeMin, curve.axes.timeMax);
    const DataPoint* begin = curve.points.data();
    const DataPoint* end = begin + curve.points.size();
    const DataPoint* first =
        std::lower_bound(begin, end, lo, [](const DataPoint& p, double t) { return p.time < t; });
    const DataPoint* last =
        std::upper_bound(first, end, hi, [](double t, const DataPoint& p) { return t < p.time; });
    range.first = first - begin;
    range.last = last - begin;
    return range;
}

int slopeHalfWidth(qsizetype points)
{
    const qsizetype h = points / (2 * WindowFraction);
    return static_cast<int>(std::clamp<qsizetype>(h, MinSlopeHalfWidth, std::numeric_limits<int>::max() / 4));
}

namespace {

// The slope of every search window, kept per block of about h/4 windows as
// the block's largest and smallest slope: the profile of the slope at the
// resolution of the window, in little memory.
struct SlopeBlocks {
    qsizetype blockSize = 1, count = 0;
    std::vector<double> max, min;
    std::vector<qsizetype> peak;
    std::vector<double> fall;    // the smallest slope after the block's largest, within the block
    std::vector<double> samples; // every stride-th slope
    std::vector<double> changes; // between windows that do not overlap, every stride-th
};

SlopeBlocks slopeBlocks(const Points& store, qsizetype first, qsizetype n, int h)
{
    const qsizetype width = 2 * qsizetype(h) + 1;
    const qsizetype centres = n - 2 * qsizetype(h);
    SlopeBlocks p;
    p.blockSize = std::max<qsizetype>(1, h / 4);
    p.count = (centres + p.blockSize - 1) / p.blockSize;
    p.max.assign(std::size_t(p.count), -std::numeric_limits<double>::infinity());
    p.min.assign(std::size_t(p.count), std::numeric_limits<double>::infinity());
    p.peak.assign(std::size_t(p.count), 0);
    p.fall.assign(std::size_t(p.count), std::numeric_limits<double>::infinity());
    const qsizetype stride = std::max<qsizetype>(1, centres / MaxSlopeSamples);
    p.samples.reserve(std::size_t(centres / stride + 1));
    p.changes.reserve(std::size_t(centres / stride + 1));
    // The last slopes, to compare windows that do not overlap.
    std::vector<double> recent(std::size_t(width) + 1);

    LineSums sums(store.t(first), store.e(first));
    for (qsizetype j = 0; j < width; ++j)
        sums.add(store.t(first + j), store.e(first + j));
    for (qsizetype c = 0; c < centres; ++c) {
        // The window holds points c .. c + 2h of the axis, centred on c + h.
        const double s = sums.slope();
        const std::size_t b = std::size_t(c / p.blockSize);
        if (s > p.max[b]) {
            p.max[b] = s;
            p.peak[b] = first + c + h;
            p.fall[b] = std::numeric_limits<double>::infinity();
        } else {
            p.fall[b] = std::min(p.fall[b], s);
        }
        p.min[b] = std::min(p.min[b], s);
        const std::size_t slot = std::size_t(c % qsizetype(recent.size()));
        if (c % stride == 0) {
            p.samples.push_back(s);
            if (c >= width)
                p.changes.push_back(s - recent[std::size_t((c - width) % qsizetype(recent.size()))]);
        }
        recent[slot] = s;
        if (c + 1 == centres)
            break;
        sums.remove(store.t(first + c), store.e(first + c));
        sums.add(store.t(first + c + width), store.e(first + c + width));
    }
    return p;
}

// The noise of a window's slope: from the change between windows that do
// not overlap (a difference of two independent slopes: √2 σ), which the
// smooth course of the curve hardly enters; from the slopes themselves when
// the axis holds too few windows for that. Uses up the samples.
double slopeSpread(SlopeBlocks& p, double typical)
{
    if (p.changes.size() >= MinChanges) {
        const double typicalChange = median(p.changes);
        for (double& v : p.changes)
            v = std::fabs(v - typicalChange);
        return MadToSigma * median(p.changes) / std::sqrt(2.0);
    }
    for (double& v : p.samples)
        v = std::fabs(v - typical);
    return MadToSigma * median(p.samples);
}

// Rises of the slope above the flattest slope since the last transition.
// One counts once the slope has fallen again by half of its rise; a clear
// rise still under way at the end of the axis is no transition, but said.
std::vector<Candidate> risesOf(const SlopeBlocks& p, double clearRise, double typical, bool& stillRising)
{
    std::vector<Candidate> found;
    double valley = std::numeric_limits<double>::infinity();
    bool rising = false;
    double peak = 0;
    qsizetype peakCentre = 0;
    for (qsizetype b = 0; b < p.count; ++b) {
        const double hiSlope = p.max[std::size_t(b)], loSlope = p.min[std::size_t(b)];
        if (!rising) {
            if (hiSlope - valley > clearRise) {
                rising = true;
                peak = hiSlope;
                peakCentre = p.peak[std::size_t(b)];
            }
            valley = std::min(valley, loSlope);
            continue;
        }
        // The slopes after the peak: the whole block, or what follows a new
        // peak within it.
        double after = loSlope;
        if (hiSlope > peak) {
            peak = hiSlope;
            peakCentre = p.peak[std::size_t(b)];
            after = p.fall[std::size_t(b)];
        }
        const double rise = peak - valley;
        if (after <= peak - std::max(0.5 * rise, clearRise)) {
            if (peak > 0 && rise > clearRise && rise > 0.5 * peak && peak - typical > clearRise)
                found.push_back({peakCentre, 0, 0});
            rising = false;
            valley = after;
        }
    }
    stillRising = rising && peak > 0 && peak - valley > clearRise && peak - valley > 0.5 * peak &&
        peak - typical > clearRise;
    return found;
}

} // namespace

TransitionAnalysis findTransitions(const CurveSnapshot& curve, TransitionMethod method)
{
    TransitionAnalysis result;
    result.method = method;
    const IndexRange range = pointsOnTimeAxis(curve);
    const qsizetype n = range.size();
    const int h = slopeHalfWidth(n);
    result.halfWidth = h;
    if (n < 2 * qsizetype(h) + 3)
        return result;

    // A reduction (negative current) drives the potential down at its
    // transitions: the search runs on direction × potential.
    const Points store{curve.points.data(), qsizetype(curve.points.size()),
                       curve.points[std::size_t(range.first)].current < 0 ? -1.0 : 1.0};
    const qsizetype first = range.first;
    SlopeBlocks blocks = slopeBlocks(store, first, n, h);
    const double typical = median(blocks.samples);
    const double spread = slopeSpread(blocks, typical);
    const double span = std::fabs(store.t(range.last - 1) - store.t(first));
    const double windowSeconds = span * double(2 * h) / double(n - 1);
    const double clearRise =
        std::max(ClearDeviations * spread, windowSeconds > 0 ? MinWindowRise / windowSeconds : 0.0);
    bool stillRising = false;
    std::vector<Candidate> found = risesOf(blocks, clearRise, typical, stillRising);
    if (found.empty()) {
        result.outcome = stillRising ? TransitionOutcome::StillRising : TransitionOutcome::NoTransition;
        return result;
    }
    // Each rise is measured on the store between its neighbours' centres,
    // and never on points from before the current in force began.
    const CurrentStart start = currentStart(curve, store);
    for (std::size_t i = 0; i < found.size(); ++i) {
        found[i].lo = i == 0 ? start.index : (found[i - 1].centre + found[i].centre) / 2;
        found[i].hi = i + 1 == found.size() ? store.n - 1 : (found[i].centre + found[i + 1].centre) / 2;
    }
    for (const Candidate& c : found) {
        if (c.centre <= c.lo)
            continue;
        const std::optional<Transition> t = measure(store, c, h, method);
        if (!t || startsWithCurrent(*t, start.time))
            continue;
        // Two candidates of one rise give the same steepest point: it counts once.
        if (result.transitions.empty() || result.transitions.back().steepestTime < t->rise.from)
            result.transitions.push_back(*t);
    }
    if (result.transitions.empty()) {
        result.outcome = TransitionOutcome::NoTransition;
        return result;
    }
    result.diagnostics = diagnose(store, result.transitions.front());
    result.outcome = TransitionOutcome::Found;
    return result;
}

double slopeAt(const CurveSnapshot& curve, qsizetype index, int halfWidth,
               const DampedCheckpoints* checkpoints)
{
    const qsizetype count = qsizetype(curve.points.size());
    if (index < 0 || index >= count || halfWidth < 1)
        return NaN;
    const DataPoint* points = curve.points.data();
    const qsizetype lo = std::max<qsizetype>(0, index - halfWidth);
    const qsizetype hi = std::min<qsizetype>(count - 1, index + halfWidth);
    std::vector<double> damped(static_cast<std::size_t>(hi - lo + 1));
    if (checkpoints && checkpoints->matches(curve.points, curve.damping)) {
        checkpoints->damped(curve.points, lo, hi + 1, damped.data());
    } else {
        // Without checkpoints: the filter from point 0, keeping the window.
        DampingFilter filter{curve.damping.damping, curve.damping.complement};
        for (qsizetype j = 0; j <= hi; ++j) {
            const double v = filter.next(points[j].potential);
            if (j >= lo)
                damped[std::size_t(j - lo)] = v;
        }
    }
    // Centred on the picked point's time and potential.
    const double tc = points[index].time;
    const double ec = damped[std::size_t(index - lo)];
    double st = 0, stt = 0, se = 0, ste = 0;
    for (qsizetype j = lo; j <= hi; ++j) {
        const double t = points[j].time - tc;
        const double e = damped[std::size_t(j - lo)] - ec;
        st += t;
        stt += t * t;
        se += e;
        ste += t * e;
    }
    const double m = static_cast<double>(hi - lo + 1);
    const double denominator = m * stt - st * st;
    return denominator > 0 ? (m * ste - st * se) / denominator : NaN;
}
