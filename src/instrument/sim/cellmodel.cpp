/*
 * Simulates an electrochemical cell under an applied current: double-layer charging, the faradaic
 * current of a Nernstian couple whose surface depletion is a convolution of past current with a
 * t^-1/2 kernel, and a background current near the limits. The kernel is a sum of decaying
 * exponentials whose history terms are updated exactly each step. advance splits an interval into
 * equal substeps; each step solves for the potential by a bracketed Newton search, then folds its
 * faradaic current into the history. A cell configured as a load skips all of this.
 */
#include "instrument/sim/cellmodel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double Faraday = 96485.33212;     // C/mol
constexpr double GasConstant = 8.314462618; // J/(mol K)

// Kernel nodes x = ln(rate): rates from 4e-11/s to 2.4e7/s cover intervals
// from well under a microsecond to days; the trapezoid step keeps the
// kernel's relative error near 1e-5.
constexpr double NodeFirst = -24.0;
constexpr double NodeLast = 17.0;
constexpr double NodeStep = 0.8;

double clampedExp(double x) { return std::exp(std::min(x, 700.0)); }

} // namespace

double CellParameters::concentration() const
{
    // Sand equation solved for concentration: c = 2|I|√τ / (nFA√(πD)); a negative Sand time counts
    // as 0.
    return 2 * std::fabs(sandCurrent) * std::sqrt(std::max(sandTime, 0.0)) /
        (electrons * Faraday * area * std::sqrt(std::numbers::pi * diffusion));
}

CellModel::CellModel(const CellParameters& parameters) : p_(parameters)
{
    // nF/RT; for n = 1 at 298.15 K about 38.9 per volt.
    nf_ = p_.electrons * Faraday / (GasConstant * p_.temperature);
    // Normaliser of the deficit: under a constant current equal to sandCurrent the kernel integral
    // is 2I√t, so the deficit reaches 1 exactly at sandTime.
    sand2_ = 2.0 * std::fabs(p_.sandCurrent) * std::sqrt(std::max(p_.sandTime, 0.0));
    if (!(sand2_ > 0.0))
        sand2_ = 1e-30; // no reactant: the couple takes no current
    // With r = e^x, Σ weight·exp(-r t) approximates t^-1/2 by the trapezoid rule; x runs -24,
    // -23.2, …, 16.8, 52 nodes.
    const double norm = NodeStep / std::sqrt(M_PI);
    for (double x = NodeFirst; x <= NodeLast + 1e-9; x += NodeStep) {
        rate_.push_back(std::exp(x));
        weight_.push_back(norm * std::exp(0.5 * x));
    }
    history_.assign(rate_.size(), 0.0);
    decay_.assign(rate_.size(), 0.0);
    gain_.assign(rate_.size(), 0.0);
    reset();
}

void CellModel::reset()
{
    std::fill(history_.begin(), history_.end(), 0.0);
    e_ = restPotential();
}

double CellModel::restPotential() const
{
    // Nernst rest potential; a bulk ratio of 1 gives E0, and the floor keeps the log finite for a
    // ratio of 0.
    return p_.formalPotential + std::log(std::max(p_.bulkRatio, 1e-300)) / nf_;
}

double CellModel::resistanceFor(int electrodes) const
{
    // Four or more electrodes use resistance4, three resistance3, any other count resistance2.
    return electrodes >= 4 ? p_.resistance4 : electrodes == 3 ? p_.resistance3 : p_.resistance2;
}

double CellModel::reactantFraction() const
{
    double deficit = 0.0;
    for (std::size_t k = 0; k < history_.size(); ++k)
        deficit += weight_[k] * history_[k];
    // 1 at rest with an empty history, 0 when the surface is fully depleted.
    return 1.0 - deficit / sand2_;
}

void CellModel::advance(double dt, double current)
{
    if (!(dt > 0.0) || p_.load) // a resistor has no state
        return;
    // Example: dt 0.25 with maxStep 0.1 gives 3 substeps of about 0.0833 each, unless maxSteps is
    // smaller.
    const double steps = std::min(std::ceil(dt / maxStep), maxSteps);
    const double h = dt / steps;
    for (double i = 0; i < steps; i += 1.0)
        step(h, current);
}

void CellModel::prepareStep(double dt)
{
    // Equal substeps reuse the same dt, so the exponentials are computed once per new step length.
    if (dt == cachedDt_)
        return;
    cachedDt_ = dt;
    double sum = 0.0;
    for (std::size_t k = 0; k < rate_.size(); ++k) {
        const double x = rate_[k] * dt;
        decay_[k] = std::exp(-x);
        gain_[k] = -std::expm1(-x) / rate_[k]; // ∫ exp(-rate s) ds over the step
        sum += weight_[k] * gain_[k];
    }
    // Deficit added per ampere of faradaic current held constant over the step.
    gainSum_ = sum / sand2_;
}

double CellModel::surfaceDeficit(double e) const
{
    // Nernst: Ox(0)/Red(0) = (ρ + δ)/(1 - δ) = exp(nf (E - E0)); with
    // s = r/(1 + r) this is δ = 1 - (1 + ρ)(1 - s), finite for any E.
    const double s = 1.0 / (1.0 + clampedExp(-nf_ * (e - p_.formalPotential)));
    // Example with ρ = 0: at E = E0, s = 0.5 and the deficit is 0.5; far positive it tends to 1.
    return 1.0 - (1.0 + p_.bulkRatio) * (1.0 - s);
}

double CellModel::backgroundCurrent(double e, double* slope) const
{
    const double b = p_.backgroundSlope;
    // Grows exponentially past the anodic limit and negatively past the cathodic one; the slope
    // feeds Newton's derivative.
    const double up = p_.backgroundCurrent * clampedExp((e - p_.anodicLimit) / b);
    const double down = p_.backgroundCurrent * clampedExp(-(e - p_.cathodicLimit) / b);
    if (slope)
        *slope = (up + down) / b;
    return up - down;
}

void CellModel::step(double dt, double current)
{
    prepareStep(dt);
    // Deficit at the end of the step = carried + gainSum_ × I_f.
    double carried = 0.0;
    for (std::size_t k = 0; k < history_.size(); ++k)
        carried += weight_[k] * history_[k] * decay_[k];
    // Deficit the step would end with if no faradaic current flowed.
    carried /= sand2_;

    const double cap = p_.doubleLayer / dt;
    const double eOld = e_;
    // Derivative of the faradaic term: dδ/dE = (1 + ρ) nf s(1 - s), divided by gainSum_.
    const double fOverB = (1.0 + p_.bulkRatio) * nf_ / gainSum_;
    // g(E) = C_dl (E - E_old)/dt + I_f(E) + I_bg(E) - I, strictly increasing.
    auto g = [&](double e, double* dg) {
        double bgSlope = 0.0;
        const double bg = backgroundCurrent(e, &bgSlope);
        const double deficit = surfaceDeficit(e);
        const double s = 1.0 / (1.0 + clampedExp(-nf_ * (e - p_.formalPotential)));
        *dg = cap + fOverB * s * (1.0 - s) + bgSlope;
        return cap * (e - eOld) + (deficit - carried) / gainSum_ + bg - current;
    };

    // Starts a ±50 mV bracket and doubles its width outward, at most 60 times per side, until g
    // changes sign across it.
    double lo = eOld - 0.05;
    double hi = eOld + 0.05;
    double d = 0.0;
    for (int i = 0; i < 60 && g(lo, &d) > 0.0; ++i)
        lo -= (hi - lo);
    for (int i = 0; i < 60 && g(hi, &d) < 0.0; ++i)
        hi += (hi - lo);

    double e = eOld;
    for (int i = 0; i < 100; ++i) {
        const double value = g(e, &d);
        // Each evaluation shrinks the bracket by the sign of g, so a Newton step that leaves it
        // falls back to bisection.
        if (value > 0.0)
            hi = e;
        else
            lo = e;
        double next = e - value / d;
        if (!(next > lo && next < hi))
            next = 0.5 * (lo + hi);
        // Stops when the step or the bracket is under 1e-12 V, or after 100 iterations.
        const bool done = std::fabs(next - e) < 1e-12 || hi - lo < 1e-12;
        e = next;
        if (done)
            break;
    }
    e_ = e;

    // Faradaic current at the accepted potential, held constant over the step for the exact
    // exponential update of every history term.
    const double faradaic = (surfaceDeficit(e) - carried) / gainSum_;
    for (std::size_t k = 0; k < history_.size(); ++k)
        history_[k] = history_[k] * decay_[k] + faradaic * gain_[k];
}
