/*
 * Turns the typed damping value into the filter's weight of the past, and runs the filter from
 * point 0 to get one or many damped potentials.
 */
#include "core/damping.h"

#include <cmath>

double dampingCoefficient(double value, int unitRow, double period)
{
    double d = value;
    switch (unitRow) {
    case 0: // "%": the weight of the past directly
        d = value / 100;
        break;
    case 1: // "ms": time constant in milliseconds, period in seconds
        // A time of 0 or less is not converted, so the clamp below maps it to 0 or 1. For example,
        // 100 ms at a 0.1 s period gives exp(−1) ≈ 0.368.
        if (value > 0)
            d = std::exp(-1000 * period / value);
        break;
    case 2: // "s"
        if (value > 0)
            d = std::exp(-period / value);
        break;
    default: break;
    }
    // The negated test catches NaN as well as negative values.
    if (!(d >= 0))
        return 0;
    if (d > 1)
        return 1;
    return d;
}

double dampedPotentialAt(const DataPoint* points, qsizetype k, double damping, double complement)
{
    if (k < 0 || !points)
        return 0;
    // This costs k + 1 filter steps every call; DampedCheckpoints bounds that cost for picks on a
    // long curve.
    DampingFilter filter{damping, complement};
    for (qsizetype i = 0; i < k; ++i)
        filter.next(points[i].potential);
    return filter.next(points[k].potential);
}

void dampedPotentials(const DataPoint* points, qsizetype count, double damping, double complement,
                      double* out)
{
    DampingFilter filter{damping, complement};
    for (qsizetype i = 0; i < count; ++i)
        out[i] = filter.next(points[i].potential);
}
