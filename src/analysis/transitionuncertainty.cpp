#include "analysis/transitionuncertainty.h"

#include "core/numbertext.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double MadToSigma = 1.4826;  // normal distribution: σ = 1.4826 × MAD
constexpr qsizetype NoisePoints = 256; // each side of the steepest point, for σ
constexpr int Resamples = 20;
constexpr double AddedNoise = 0.5;          // of σ: small enough to keep the method's choices
constexpr unsigned ResampleSeed = 20140917; // fixed: the same curve gives the same u
constexpr qsizetype MaxStretch = 200000;    // points remeasured at most

double method(const Transition& t, TransitionMethod m)
{
    switch (m) {
    case TransitionMethod::Steepest: return t.steepestTime;
    case TransitionMethod::Tangents: return t.footTime;
    case TransitionMethod::HalfHeight: return t.halfHeightTime;
    }
    return NaN;
}

double median(std::vector<double>& values)
{
    if (values.empty())
        return NaN;
    const auto mid = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), mid, values.end());
    return *mid;
}

qsizetype indexAt(std::span<const DataPoint> points, double time)
{
    return std::lower_bound(points.begin(), points.end(), time,
                            [](const DataPoint& p, double v) { return p.time < v; }) -
        points.begin();
}

// σ of the stored potentials around point `centre`: from their second
// differences (a smooth curve hardly enters them), the median absolute one.
double potentialNoise(std::span<const DataPoint> points, qsizetype centre)
{
    const qsizetype n = qsizetype(points.size());
    const qsizetype a = std::max<qsizetype>(1, centre - NoisePoints);
    const qsizetype b = std::min<qsizetype>(n - 2, centre + NoisePoints);
    std::vector<double> d;
    for (qsizetype k = a; k <= b; ++k)
        d.push_back(std::fabs(points[std::size_t(k + 1)].potential - 2 * points[std::size_t(k)].potential +
                              points[std::size_t(k - 1)].potential));
    if (d.size() < 8)
        return 0;
    return MadToSigma * median(d) / std::sqrt(6.0);
}

// The period near point `centre`: the median spacing of its neighbours.
double spacingNear(std::span<const DataPoint> points, qsizetype centre)
{
    const qsizetype n = qsizetype(points.size());
    const qsizetype a = std::max<qsizetype>(1, centre - 16), b = std::min<qsizetype>(n - 1, centre + 16);
    std::vector<double> d;
    for (qsizetype k = a; k <= b; ++k)
        d.push_back(points[std::size_t(k)].time - points[std::size_t(k - 1)].time);
    const double s = median(d);
    return std::isfinite(s) && s > 0 ? s : 0.0;
}

// The transition of `found` that is `t` measured again: the one whose
// steepest point is nearest t's, within t's rise widened by its width.
const Transition* sameRise(const TransitionAnalysis& found, const Transition& t)
{
    const double width = std::max(t.rise.to - t.rise.from, 0.0);
    const Transition* best = nullptr;
    for (const Transition& c : found.transitions) {
        if (c.steepestTime < t.rise.from - width || c.steepestTime > t.rise.to + width)
            continue;
        if (!best ||
            std::fabs(c.steepestTime - t.steepestTime) < std::fabs(best->steepestTime - t.steepestTime))
            best = &c;
    }
    return best;
}

} // namespace

double methodShare(TransitionMethod m)
{
    switch (m) {
    case TransitionMethod::Steepest: return SteepestShare;
    case TransitionMethod::Tangents: return TangentsShare;
    case TransitionMethod::HalfHeight: return HalfHeightShare;
    }
    return TangentsShare;
}

TauUncertainty transitionUncertainty(const CurveSnapshot& curve, const Transition& t, TransitionMethod m)
{
    TauUncertainty out;
    const double tau = method(t, m);
    const std::span<const DataPoint> points = curve.points;
    if (!std::isfinite(tau) || points.size() < 8) {
        out.u = NaN;
        return out;
    }
    const qsizetype n = qsizetype(points.size());
    const qsizetype steepest = std::clamp<qsizetype>(indexAt(points, t.steepestTime), 0, n - 1);
    out.spacing = spacingNear(points, steepest);
    out.potentialNoise = potentialNoise(points, steepest);
    out.period = out.spacing / std::sqrt(12.0);
    out.method = methodShare(m) * std::max(t.rise.to - t.rise.from, 0.0);

    if (out.potentialNoise > 0) {
        const double axisLo = std::min(curve.axes.timeMin, curve.axes.timeMax);
        const double axisHi = std::max(curve.axes.timeMin, curve.axes.timeMax);
        // The stretch around the rise, on the axis it was found on: with
        // its plateaus and several times its width on either side, so that
        // the search sees it stand out as it did on the whole axis; the
        // whole axis when the rise is not found again there.
        const double width = std::max(t.rise.to - t.rise.from, 4 * out.spacing);
        const auto stretchOf = [&](double from, double to) {
            qsizetype a = std::clamp<qsizetype>(indexAt(points, std::max(from, axisLo)), 0, n - 1);
            qsizetype b = std::clamp<qsizetype>(indexAt(points, std::min(to, axisHi)), 0, n - 1);
            if (b - a > MaxStretch) {
                a = std::max(a, steepest - MaxStretch / 2);
                b = std::min(b, a + MaxStretch);
            }
            return std::vector<DataPoint>(points.begin() + a, points.begin() + b + 1);
        };
        std::vector<DataPoint> stretch =
            stretchOf(std::min(t.plateauBeforeSpan.from, t.rise.from) - 8 * width,
                      std::max(t.plateauAfterSpan.to, t.rise.to) + 8 * width);
        CurveSnapshot local = wholeRunCurve(stretch);
        const TransitionAnalysis again = findTransitions(local, m);
        const Transition* base = sameRise(again, t);
        if (!base) {
            stretch = stretchOf(axisLo, axisHi);
            local = wholeRunCurve(stretch);
        }
        const double tau0 = base && std::isfinite(method(*base, m)) ? method(*base, m) : tau;

        std::mt19937 rng(ResampleSeed);
        std::normal_distribution<double> gauss(0.0, AddedNoise * out.potentialNoise);
        std::vector<DataPoint> noisy(stretch.size());
        double squares = 0;
        const double lostShift = std::max(t.rise.to - t.rise.from, out.spacing);
        for (int k = 0; k < Resamples; ++k) {
            for (std::size_t i = 0; i < stretch.size(); ++i) {
                noisy[i] = stretch[i];
                noisy[i].potential += gauss(rng);
            }
            local.points = noisy;
            const TransitionAnalysis r = findTransitions(local, m);
            const Transition* same = sameRise(r, t);
            double shift = 0;
            if (same && std::isfinite(method(*same, m))) {
                shift = (method(*same, m) - tau0) / AddedNoise;
            } else {
                // The rise not found again: τ is no better known than the
                // rise's width.
                shift = lostShift;
                ++out.lost;
            }
            squares += shift * shift;
            ++out.resamples;
        }
        out.noise = std::sqrt(squares / out.resamples);
    }
    out.u = std::sqrt(out.noise * out.noise + out.period * out.period + out.method * out.method);
    return out;
}

double sandProductUncertainty(double current, double tau, double tauUncertainty)
{
    if (!(tau > 0))
        return NaN;
    return std::fabs(current) * tauUncertainty / (2 * std::sqrt(tau));
}

double rampSandQuantityUncertainty(double current, double slope, double tau, double tauUncertainty)
{
    if (!(tau > 0))
        return NaN;
    const double root = std::sqrt(tau);
    return std::fabs(current / (2 * root) + slope * root) * tauUncertainty;
}

TransitionAnalysis findTransitionsWithUncertainty(const CurveSnapshot& curve, TransitionMethod m)
{
    TransitionAnalysis found = findTransitions(curve, m);
    for (Transition& t : found.transitions) {
        t.timeUncertainty = transitionUncertainty(curve, t, m).u;
        // τ from the start of the run: i·τ½ as the analysis gives it.
        t.sandProductUncertainty = sandProductUncertainty(t.current, t.time, t.timeUncertainty);
    }
    return found;
}

void addUncertainties(ProgramAnalysis& analysis, const CurveSnapshot& curve, TransitionMethod m)
{
    for (StepTransition& step : analysis.steps) {
        if (!step.found)
            continue;
        Transition* found = analysis.transitionOf(step);
        if (step.atLimit || !found) {
            // The limit was passed somewhere within the period before the
            // reading that saw it, and τ is that reading's time: late by
            // half a period on average. The root mean square distance from
            // the period's end to a moment spread evenly over it is
            // period/√3; period/√12 would be the spread alone, around a
            // centre τ is not at.
            const qsizetype k = std::clamp<qsizetype>(indexAt(curve.points, step.start + step.tau), 0,
                                                      qsizetype(curve.points.size()) - 1);
            step.tauUncertainty = spacingNear(curve.points, k) / std::sqrt(3.0);
        } else {
            CurveSnapshot part = curve;
            part.axes.timeMin = std::nextafter(step.start, step.end);
            part.axes.timeMax = step.end;
            step.tauUncertainty = transitionUncertainty(part, *found, m).u;
            found->timeUncertainty = step.tauUncertainty;
        }
        step.sandQuantityUncertainty =
            rampSandQuantityUncertainty(step.current, step.slope, step.tau, step.tauUncertainty);
    }
    if (analysis.reversal) {
        ReversalResult& r = *analysis.reversal;
        const StepTransition& reverse = analysis.steps[std::size_t(r.forwardStep + 1)];
        r.reverseTauUncertainty = reverse.tauUncertainty;
        r.ratioUncertainty = r.forwardTime > 0 ? reverse.tauUncertainty / r.forwardTime : NaN;
    }
}

QString valueWithUncertainty(double value, double uncertainty, double factor, const QString& unit)
{
    if (!(factor > 0))
        factor = 1;
    const QString tail = unit.isEmpty() ? QString() : QLatin1Char(' ') + unit;
    if (!std::isfinite(value))
        return QStringLiteral("—");
    value /= factor;
    uncertainty /= factor;
    if (!std::isfinite(uncertainty) || !(uncertainty > 0))
        return numtext::formatStr(value, 4) + tail;
    // The decimal place of the uncertainty's last significant digit.
    const int lead = int(std::floor(std::log10(uncertainty)));
    const double leading = uncertainty / std::pow(10.0, lead);
    const int last = lead - (leading < 3 ? 1 : 0);
    const int decimals = std::max(0, -last);
    if (last > 0) {
        // Whole numbers: rounded to the uncertainty's digits.
        const double scale = std::pow(10.0, last);
        return QString::number(std::round(value / scale) * scale, 'f', 0) + QStringLiteral(" ± ") +
            QString::number(std::round(uncertainty / scale) * scale, 'f', 0) + tail;
    }
    return QString::number(value, 'f', decimals) + QStringLiteral(" ± ") +
        QString::number(uncertainty, 'f', decimals) + tail;
}
