// Synthetic chronopotentiograms for the analysis tests, built from closed
// forms rather than from the code under test: Sand waves of reversible and
// irreversible couples, the background process capping them, a rounding of
// the corners, the ohmic drop, an RC start from the rest potential and
// seeded Gaussian noise.
#pragma once

#include "core/datapoint.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace synthetic {

inline constexpr double RtOverF = 0.0256926; // V at 298.15 K

// One wave as an oxidation (the potential rises towards τ):
//  reversible:   E = E½ − (RT/nF)  ln((τ½ − t½)/t½)
//  irreversible: E = E½ − (RT/αnF) ln(1 − (t/τ)½)   (E½ here: E at t = 0)
// `slope` is RT/nF or RT/αnF in V.
struct Wave {
    double tau = 600;
    double eHalf = 0.1;
    double slope = RtOverF;
    bool reversible = true;

    double at(double t) const
    {
        const double u = std::sqrt(std::max(t, 0.0) / tau);
        if (u >= 1)
            return std::numeric_limits<double>::infinity();
        if (reversible)
            return u > 0 ? eHalf + slope * std::log(u / (1 - u)) : -std::numeric_limits<double>::infinity();
        return eHalf - slope * std::log1p(-u);
    }
};

struct Curve {
    std::vector<Wave> waves; // none: the curve is the limit alone
    double limit = 0.5;     // V, the background process that caps every wave
    double rounding = 0.0;  // V, the scale of the soft minimum of waves and limit (0: sharp)
    double rest = -0.1;     // V, the potential before the current starts
    double rc = 0.0;        // s, the double layer's time constant at the start
    double ohmic = 0.0;     // V, i·R (added to the whole curve)
    double noise = 0.0;     // V, standard deviation
    double current = 1e-6;  // A; a negative current mirrors the potential (a reduction)
    double period = 0.1;    // s
    double duration = 100;  // s, points at 0, period, ... below it
    unsigned seed = 11;

    // The potential without noise, as an oxidation.
    double faradaic(double t) const
    {
        std::vector<double> e;
        for (const Wave& w : waves)
            e.push_back(w.at(t));
        e.push_back(limit);
        const double m = *std::min_element(e.begin(), e.end());
        if (!std::isfinite(m))
            return rest;
        double v = m;
        if (rounding > 0) {
            double sum = 0;
            for (double x : e)
                sum += std::isfinite(x) ? std::exp(-(x - m) / rounding) : 0.0;
            v = m - rounding * std::log(sum);
        }
        return std::max(v, rest);
    }
    double clean(double t) const
    {
        double e = faradaic(t);
        if (rc > 0)
            e = rest + (e - rest) * (1 - std::exp(-t / rc));
        return (current < 0 ? -1.0 : 1.0) * (e + ohmic);
    }
    std::vector<DataPoint> points() const
    {
        std::mt19937 rng(seed);
        std::normal_distribution<double> gauss(0.0, 1.0);
        std::vector<DataPoint> out;
        for (long i = 0; double(i) * period < duration; ++i) {
            const double t = double(i) * period;
            out.push_back({t, current, clean(t) + (noise > 0 ? noise * gauss(rng) : 0.0)});
        }
        return out;
    }
};

} // namespace synthetic
