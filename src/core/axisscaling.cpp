#include "core/axisscaling.h"

#include "core/mobrixtypes.h"
#include "core/numbertext.h"

#include <algorithm>
#include <cmath>

namespace {

struct Pair {
    bool valid = false;
    double a = 0, b = 0;
};

Pair parsePair(const QString& minText, const QString& maxText)
{
    const auto a = numtext::parseNumber(minText);
    if (!a.ok())
        return {};
    const auto b = numtext::parseNumber(maxText);
    if (!b.ok() || a.value == b.value)
        return {};
    return {true, a.value, b.value};
}

// Decimals from the larger end m (in the displayed unit) and the relative or
// absolute span r: the loops test their stop condition after the body, so a
// loop whose entry test passed always changes d at least once.
int decimalsFor(double m, double span, int upLimit, int spanLimit)
{
    int d = 3;
    double r = m;
    if (r > 10) {
        do {
            r /= 10;
            --d;
        } while (!(r <= 10 || d == 0));
    }
    if (r <= 1) {
        do {
            r *= 10;
            ++d;
        } while (!(r > 1 || d >= upLimit));
    }
    r = span;
    if (r < 0.1) {
        do {
            r *= 10;
            ++d;
        } while (!(r >= 0.1 || d >= spanLimit));
    }
    return d;
}

// Ends in base units and the pixels per unit they give. Ends that the unit
// factor made equal or infinite (1e306 .. 2e306 h), or a span too wide or
// too narrow for a finite, nonzero scale, are no axis: like equal typed
// ends, they leave the previous axis as it was.
struct ScaledAxis {
    bool valid = false;
    double min = 0, max = 0, scale = 0;
};

ScaledAxis scaleAxis(const Pair& pair, double factor, int pixels)
{
    ScaledAxis axis;
    axis.min = pair.a * factor;
    axis.max = pair.b * factor;
    axis.scale = pixels / (axis.max - axis.min);
    axis.valid = std::isfinite(axis.min) && std::isfinite(axis.max) && axis.min != axis.max &&
        std::isfinite(axis.scale) && axis.scale != 0;
    return axis;
}

} // namespace

int timeDecimalsFor(double timeMin, double timeMax, double timeFactor)
{
    const double m = std::max(std::fabs(timeMin), std::fabs(timeMax));
    if (!(m > 0) || !(timeFactor > 0))
        return 3; // no valid axis yet: nothing to scale by
    return decimalsFor(m / timeFactor, std::fabs(timeMax - timeMin) / m, 5, 10);
}

int potentialDecimalsFor(double potMin, double potMax, double potFactor)
{
    const double m = std::max(std::fabs(potMin), std::fabs(potMax));
    if (!(m > 0) || !(potFactor > 0))
        return 3;
    return decimalsFor(m / potFactor, std::fabs(potMax - potMin), 6, 5);
}

AxisUpdate computeAxes(const AxisState& previous, const AxisInput& in)
{
    AxisUpdate out;
    out.state = previous;
    AxisState& s = out.state;

    const Pair time = parsePair(in.timeMinText, in.timeMaxText);
    if (time.valid && in.timeUnitRow >= 0 &&
        in.timeUnitRow < static_cast<int>(mobrix::TimeUnitFactors.size())) {
        const double factor = mobrix::TimeUnitFactors[in.timeUnitRow];
        const ScaledAxis axis = scaleAxis(time, factor, in.width);
        if (axis.valid) {
            s.timeFactor = factor;
            s.timeMin = axis.min;
            s.timeMax = axis.max;
            s.timeScale = axis.scale;
            out.timeAxisTaken = true;
        }
    }

    const Pair pot = parsePair(in.potMinText, in.potMaxText);
    if (pot.valid && in.potUnitRow >= 0 &&
        in.potUnitRow < static_cast<int>(mobrix::PotentialUnitFactors.size())) {
        const double factor = mobrix::PotentialUnitFactors[in.potUnitRow];
        const ScaledAxis axis = scaleAxis(pot, factor, in.height);
        if (axis.valid) {
            s.potFactor = factor;
            s.potMin = axis.min;
            s.potMax = axis.max;
            s.potScale = axis.scale;
            out.potentialAxisTaken = true;
        }
    }

    s.timeDecimals = timeDecimalsFor(s.timeMin, s.timeMax, s.timeFactor);
    s.potDecimals = potentialDecimalsFor(s.potMin, s.potMax, s.potFactor);
    s.potentialSpan = std::max(std::fabs(s.potMin), std::fabs(s.potMax));
    return out;
}

namespace {

// A grid loop ends after this many lines whatever the axes hold.
constexpr int MaxGridSteps = 100;

} // namespace

QList<double> gridTimes(const AxisState& axes)
{
    QList<double> times;
    const double tenth = axes.timeMax / 10;
    double time = 0;
    for (int n = 0; n < MaxGridSteps; ++n) {
        const double before = time;
        time += tenth;
        times.append(time);
        if (time >= axes.timeMax || time == before || std::isnan(time))
            break;
    }
    return times;
}

QList<double> gridPotentials(const AxisState& axes)
{
    QList<double> potentials;
    const double span = axes.potMax - axes.potMin;
    double v = axes.potMax * axes.potMin < 0 ? std::trunc(10 * axes.potMax / span) * (span * 0.1)
                                             : axes.potMax - span * 0.1;
    if (v == axes.potMax)
        v -= span * 0.1;
    for (int n = 0; n < MaxGridSteps; ++n) {
        potentials.append(v);
        const double before = v;
        v -= span * 0.1;
        double d = v - axes.potMin;
        if (axes.potMax < axes.potMin)
            d = -d;
        if (!(d > 0) || v == before)
            break;
    }
    return potentials;
}
