// The curve the drawing benchmarks draw: a chronopotentiogram over 0..100 s
// (charging, a slow rise, the transition near 60 s) with 5 mV of converter
// noise, at 100 µA, the same on every run.
#pragma once

#include "core/datapoint.h"

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

inline std::vector<DataPoint> chronopotentiogram(int n)
{
    std::mt19937 rng(2024);
    std::normal_distribution<double> noise(0, 0.005);
    std::vector<DataPoint> pts(static_cast<std::size_t>(n));
    const double period = 100.0 / n;
    for (int i = 0; i < n; ++i) {
        const double t = i * period;
        const double e = 0.1 + 0.05 * std::log1p(t) + 0.9 / (1 + std::exp(-(t - 60) / 1.5));
        pts[static_cast<std::size_t>(i)] = {t, 1e-4, e + noise(rng)};
    }
    return pts;
}
