// How sure a transition time is: a standard uncertainty u(τ) from what the
// curve itself shows, and what it makes of the quantities computed from τ.
// Plain computation over the stored points, no widgets.
//
// u(τ)² = u_noise² + u_period² + u_method², three parts taken as independent:
//  noise:  the curve's potential noise σ (from the second differences of
//          the points around the transition) passed through the method
//          itself: the stretch of the curve around the rise is measured
//          again with seeded Gaussian noise of σ/2 added, a few dozen times,
//          and the root mean square shift of τ, doubled, is u_noise. So the
//          steepness of the rise, the local fit's window and each method's
//          own sensitivity to noise enter as the method meets them;
//  period: where τ falls between two points: the period / √12, the spread
//          of a time known only to within one period;
//  method: where within the rise the method puts τ: on solved diffusion
//          curves each method lies off the time the reactant is used up by
//          up to about a share of the rise's width (the span where the
//          slope exceeds half its peak); that share of the width
//          (methodShare) is taken as a standard uncertainty, since the
//          wave's shape that sets it is not known.
// Not covered: a wrong model of the cell (convection, a wrong n, iR drop
// that changes during the rise, adsorption), drift, and noise that is not
// white (hum, a converter that steps): these shift τ without showing in u.
#pragma once

#include "analysis/programanalysis.h"
#include "analysis/transitiontime.h"

#include <span>

// The share of the rise's width taken as the method's part of u(τ): for
// each method, the share that lets τ ± 2u cover the true τ of 95 % of a
// calibration set of 432 solved curves (reversible couples with and without
// a double layer, a slow couple; constant currents, reversals and ramps;
// 250 to 2000 points before τ; noise 0.03 to 1 mV). The coverage test checks them on
// curves of other currents, concentrations and noise seeds.
inline constexpr double SteepestShare = 0.34;
inline constexpr double HalfHeightShare = 0.34;
inline constexpr double TangentsShare = 0.55;
double methodShare(TransitionMethod method);

struct TauUncertainty {
    double u = 0;              // s, the standard uncertainty of τ (NaN when τ is not finite)
    double noise = 0;          // s, the noise's part
    double period = 0;         // s, the sampling's part
    double method = 0;         // s, the method's part
    double potentialNoise = 0; // V, σ of the points around the transition
    double spacing = 0;        // s, the period near τ
    int resamples = 0;         // remeasurements made
    int lost = 0;              // of them, where the rise was not found again
};

// u(τ) of transition `t` of `curve` by `method`: `t` as findTransitions
// found it on `curve` (whose time axis it came from).
TauUncertainty transitionUncertainty(const CurveSnapshot& curve, const Transition& t,
                                     TransitionMethod method);

// findTransitions, with every transition's timeUncertainty and
// sandProductUncertainty filled in.
TransitionAnalysis findTransitionsWithUncertainty(const CurveSnapshot& curve,
                                                  TransitionMethod method = TransitionMethod::Steepest);

// The same for a programmed run: each step's u(τ) (a step ended at its
// limit: the period / √3, since τ is the time of the reading that passed
// the limit, somewhere in the period before it), its Sand quantity's and
// the reversal ratio's.
void addUncertainties(ProgramAnalysis& analysis, const CurveSnapshot& curve, TransitionMethod method);

// Propagation, the current and the times of the program taken as exact:
//  u(|i|·τ½) = |i| · u(τ) / (2 τ½);
//  a ramp's Sand quantity i0·τ½ + (2/3)·β·τ^(3/2): |i0 / (2 τ½) + β·τ½| · u(τ);
//  τr/tf: u(τr) / tf.
double sandProductUncertainty(double current, double tau, double tauUncertainty);
double rampSandQuantityUncertainty(double current, double slope, double tau, double tauUncertainty);

// "22.28 ± 0.05 s": the value to the digits its uncertainty leaves (the
// uncertainty with two significant digits when they start with 1 or 2, one
// otherwise), divided by `factor`, with `unit`; the value alone with 4
// significant digits when the uncertainty is not finite or not above 0.
QString valueWithUncertainty(double value, double uncertainty, double factor, const QString& unit);
