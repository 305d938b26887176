/*
 * Fits |i|·τ against √τ by unweighted least squares over points with finite positive τ and finite
 * current, and records |i|·√τ of every point (NaN when skipped) in input order.
 */
#include "analysis/sandplot.h"

#include <cmath>
#include <limits>

SandPlotFit sandPlotFit(const std::vector<SandPoint>& points)
{
    SandPlotFit fit;
    double n = 0, sx = 0, sxx = 0, sy = 0, sxy = 0;
    for (const SandPoint& p : points) {
        if (!(p.tau > 0) || !std::isfinite(p.tau) || !std::isfinite(p.current)) {
            fit.products.push_back(std::numeric_limits<double>::quiet_NaN());
            continue;
        }
        const double x = std::sqrt(p.tau), y = std::fabs(p.current) * p.tau;
        fit.products.push_back(std::fabs(p.current) * x);
        n += 1;
        sx += x;
        sxx += x * x;
        sy += y;
        sxy += x * y;
    }
    const double d = n * sxx - sx * sx;
    // Fewer than two usable points, or τ values so alike that d vanishes relative to n·Σx² (all τ
    // equal gives d = 0), leave valid false with zero slope and intercept.
    if (n < 2 || !(d > 1e-12 * n * sxx))
        return fit;
    fit.slope = (n * sxy - sx * sy) / d;
    fit.intercept = (sy - fit.slope * sx) / n;
    double squares = 0;
    for (const SandPoint& p : points) {
        if (!(p.tau > 0) || !std::isfinite(p.tau) || !std::isfinite(p.current))
            continue;
        const double r = std::fabs(p.current) * p.tau - (fit.intercept + fit.slope * std::sqrt(p.tau));
        squares += r * r;
    }
    fit.residual = std::sqrt(squares / n);
    fit.valid = true;
    return fit;
}
