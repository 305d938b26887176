/*
 * Fits the Sand plot by weighted least squares in which the weights depend on the slope being
 * fitted, then turns the Sand constant into D or C. sandPlotFit filters the usable points and fits
 * an unweighted line with fitLine. When every point carries a positive u(τ), it alternates between
 * deriving weights from the current slope and refitting. Uncertainties, residuals and χ²ᵣ come
 * from the final line, and sandDerived reads only the resulting slope and its uncertainty.
 */
#include "analysis/sandplotfit.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr int WeightRounds = 4; // the weights follow the slope; it settles in two or three

bool usable(const SandPoint& p) { return p.tau > 0 && std::isfinite(p.tau) && std::isfinite(p.current); }

struct Line {
    bool valid = false;
    double slope = 0, intercept = 0;
    // Both variances assume inverse-variance weights; with unit weights they must still be scaled
    // by the scatter about the line, which sandPlotFit does.
    double slopeVariance = 0, interceptVariance = 0; // for weights that are 1/variances
};

// Weighted least squares of y on x.
Line fitLine(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& w)
{
    double sw = 0, sx = 0, sy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sw += w[i];
        sx += w[i] * x[i];
        sy += w[i] * y[i];
    }
    Line line;
    if (!(sw > 0))
        return line;
    const double xm = sx / sw, ym = sy / sw;
    double sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sxx += w[i] * (x[i] - xm) * (x[i] - xm);
        sxy += w[i] * (x[i] - xm) * (y[i] - ym);
    }
    // The centred spread of x must not vanish relative to Σw·x̄²; equal τ everywhere gives sxx = 0
    // and an invalid line.
    if (!(sxx > 1e-12 * sw * xm * xm))
        return line;
    line.valid = true;
    line.slope = sxy / sxx;
    line.intercept = ym - line.slope * xm;
    line.slopeVariance = 1 / sxx;
    line.interceptVariance = 1 / sw + xm * xm / sxx;
    return line;
}

} // namespace

SandPlotFit sandPlotFit(const std::vector<SandPoint>& points)
{
    SandPlotFit fit;
    std::vector<double> x, y, current, tau, u;
    bool allUncertain = true;
    for (const SandPoint& p : points) {
        if (!usable(p)) {
            fit.products.push_back(NaN);
            continue;
        }
        fit.products.push_back(std::fabs(p.current) * std::sqrt(p.tau));
        x.push_back(std::sqrt(p.tau));
        y.push_back(std::fabs(p.current) * p.tau);
        current.push_back(std::fabs(p.current));
        tau.push_back(p.tau);
        u.push_back(p.tauUncertainty);
        allUncertain = allUncertain && std::isfinite(p.tauUncertainty) && p.tauUncertainty > 0;
    }
    const std::size_t n = x.size();
    fit.points = int(n);
    if (n < 2)
        return fit;
    std::vector<double> w(n, 1.0);
    Line line = fitLine(x, y, w);
    if (!line.valid)
        return fit;
    // σ of each point's deviation from the line, for the line's slope b.
    const auto sigma = [&](std::size_t i, double b) { return std::fabs(current[i] - b / (2 * x[i])) * u[i]; };
    fit.weighted = allUncertain;
    if (fit.weighted) {
        for (int round = 0; round < WeightRounds; ++round) {
            for (std::size_t i = 0; i < n; ++i) {
                const double s = sigma(i, line.slope);
                // A zero σ, where |i| equals b/(2√τ), would give an infinite weight, so the whole
                // fit drops back to unit weights.
                if (!(s > 0)) {
                    fit.weighted = false;
                    break;
                }
                w[i] = 1 / (s * s);
            }
            if (!fit.weighted)
                break;
            const Line next = fitLine(x, y, w);
            // A degenerate weighted line returns the fit invalid, with only points and products
            // filled.
            if (!next.valid)
                return fit;
            line = next;
        }
        if (!fit.weighted)
            line = fitLine(x, y, std::vector<double>(n, 1.0));
    }
    fit.valid = true;
    fit.slope = line.slope;
    fit.intercept = line.intercept;
    double squares = 0, chi = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double r = y[i] - (line.intercept + line.slope * x[i]);
        squares += r * r;
        chi += w[i] * r * r;
    }
    fit.residual = std::sqrt(squares / double(n));
    const double dof = double(n) - 2;
    if (fit.weighted) {
        fit.reducedChiSquare = dof > 0 ? chi / dof : NaN;
        const double widen = dof > 0 && chi / dof > 1 ? std::sqrt(chi / dof) : 1.0;
        fit.slopeUncertainty = widen * std::sqrt(line.slopeVariance);
        fit.interceptUncertainty = widen * std::sqrt(line.interceptVariance);
    } else {
        // Unit weights: the variance of a point is estimated from the scatter.
        const double s2 = dof > 0 ? squares / dof : NaN;
        fit.reducedChiSquare = NaN;
        fit.slopeUncertainty = std::sqrt(s2 * line.slopeVariance);
        fit.interceptUncertainty = std::sqrt(s2 * line.interceptVariance);
    }
    std::size_t k = 0;
    // k indexes the compacted arrays; repeating the first pass's usable test keeps it in step with
    // points.
    for (const SandPoint& p : points) {
        if (!usable(p)) {
            fit.residuals.push_back(NaN);
            fit.residualUncertainties.push_back(NaN);
            continue;
        }
        fit.residuals.push_back(y[k] - (fit.intercept + fit.slope * x[k]));
        fit.residualUncertainties.push_back(std::isfinite(u[k]) ? sigma(k, fit.slope) : NaN);
        ++k;
    }
    return fit;
}

SandDerived sandDerived(const SandPlotFit& fit, const SandSolution& s)
{
    SandDerived d;
    // This is set before validation, so an invalid result still tells which quantity was asked
    // for.
    d.diffusion = s.concentrationGiven;
    const double given = s.concentrationGiven ? s.concentration : s.diffusion;
    if (!fit.valid || !(fit.slope > 0) || s.electrons <= 0 || !(s.area > 0) || !(given > 0) ||
        !std::isfinite(given) || !std::isfinite(s.area))
        return d;
    const double nfa = s.electrons * FaradayConstant * s.area;
    const double relative = fit.slopeUncertainty / fit.slope;
    if (s.concentrationGiven) {
        const double root = 2 * fit.slope / (nfa * s.concentration); // (π·D)^½
        d.value = root * root / std::numbers::pi;
        // D goes as S², so its relative uncertainty doubles: 1 % on S gives 2 % on D.
        d.uncertainty = 2 * relative * d.value;
    } else {
        d.value = 2 * fit.slope / (nfa * std::sqrt(std::numbers::pi * s.diffusion));
        d.uncertainty = relative * d.value;
    }
    // valid is false whenever the arithmetic produced an infinite or NaN value.
    d.valid = std::isfinite(d.value);
    return d;
}
