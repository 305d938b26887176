// Chronopotentiograms from a direct solution of the diffusion problem, for
// the analysis tests: a planar electrode in semi-infinite linear diffusion,
// a reversible couple Ox + n e- = Red (Nernst at the surface, equal
// diffusion coefficients, Red in the bulk with a fraction of Ox; or a
// slow couple with Butler-Volmer kinetics), an
// optional double-layer capacitance in parallel, a background process with
// Tafel curves that bounds the potential once the couple's reactant is used
// up, an optional uncompensated resistance in series, and seeded Gaussian
// noise on every point.
//
// Diffusion is solved by Crank-Nicolson finite volumes on a grid that
// widens away from the electrode (the first steps after every change of
// the current are backward Euler, so that a jump of the current does not
// ring). Each time step solves the surface charge balance
//     C_dl dE/dt + I_f(E) + I_bg(E) = I(t)
// for the interface potential E, with I_f the couple's current that keeps
// the surface concentrations at their Nernst ratio. Space is measured in
// √s (x/√D): the electrode area, D and the bulk concentration enter only
// through the Sand constant n F A √(πD) c / 2 = I·τ^½.
//
// The true transition times are read off the solution, not off the curve:
// each is where the surface concentration of the species being used up
// (Red for an anodic current, Ox for a cathodic one) falls to 1 % of Red's
// bulk, extrapolated along its slope there to where it would reach 0: the
// time the reactant is used up, before the background or the double layer
// take over the current. On Sand's wave this is the Sand time to 1e-4.
#pragma once

#include "core/appliedrecord.h"
#include "core/datapoint.h"

#include <optional>
#include <vector>

namespace diffusion {

// The cell. Anodic current (an oxidation of Red) is positive.
struct Cell {
    double formalPotential = 0.0; // V, E0 of the couple
    int electrons = 1;            // n
    double temperature = 298.15;  // K
    double bulkRatio = 0.01;      // bulk Ox / bulk Red
    double sandConstant = 6.32456e-7; // A s^½: I·τ^½ at a constant anodic current
    double doubleLayer = 0.0;     // F, C_dl (0: none)
    double resistance = 0.0;      // Ω, uncompensated: the potential read is E + I·R
    // A slow electron transfer (Butler-Volmer) in place of the Nernst
    // ratio at the surface: the couple's current at E0 per unit of either
    // surface fraction (A, n F A k0 times Red's bulk concentration), 0 for
    // a reversible couple; `alpha` is the transfer coefficient.
    double exchangeCurrent = 0.0;
    double alpha = 0.5;
    // Background: `backgroundCurrent` (A) at `anodicLimit` (V), growing
    // e-fold every `backgroundSlope` volts, and its mirror at `cathodicLimit`.
    double anodicLimit = 0.3;
    double cathodicLimit = -0.3;
    double backgroundCurrent = 1e-8;
    double backgroundSlope = 0.013;
};

// One step of the applied current: `current` (A) at its start, changing by
// `rate` (A/s), for `duration` seconds, or ended early when the potential
// read passes `limit` (V) in the direction the current drives it (upwards
// while the current is positive, downwards while it is negative). After
// the last step the current is 0.
struct Step {
    double current = 0.0;
    double rate = 0.0;
    double duration = 0.0;
    std::optional<double> limit;
};

struct Case {
    std::vector<Step> steps;
    Cell cell;
    double period = 0.1;   // s between points
    double duration = 0.0; // s: points at 0, period, ... below it (0: the steps' total time)
    double noise = 0.0;    // V, standard deviation of the Gaussian noise on each point
    unsigned seed = 1;
};

struct StepSpan {
    double start = 0.0; // s
    double end = 0.0;   // s (its programmed end, or where its limit was passed)
    bool endedByLimit = false;
};

struct Curve {
    std::vector<double> times;      // s: 0, period, 2·period, ...
    std::vector<double> potentials; // V, as read: E + I·R, with the noise
    std::vector<double> currents;   // A in force at each point
    std::vector<double> transitions; // s, the true transition times, in order
    std::vector<StepSpan> steps;     // the steps that began before the end
    std::vector<DataPoint> points() const;
};

Curve diffusionCurve(const Case& c);

// The record a run of `steps` keeps when they ran over `spans` (a curve's
// steps): a change at each step's start, a limit where the step before was
// ended by its limit, and the end when every step began.
AppliedRecord appliedRecord(const std::vector<Step>& steps, const std::vector<StepSpan>& spans);

} // namespace diffusion
