// The Sand plot of several measurements of one solution at different
// currents: i·τ against τ^½ is a line whose slope is the Sand constant
// (i·τ^½ of the species, A·s^½) and whose intercept is the charge taken by
// the double layer (A·s = C). From the Sand constant, Sand's equation
// i·τ^½ = n·F·A·C·(π·D)^½ / 2 gives the diffusion coefficient D or the
// concentration C when the other is known. Plain computation, no widgets.
#pragma once

#include <vector>

// One analysed measurement: its current (A, either sign), τ (s) and u(τ)
// (s; NaN or 0 when unknown).
struct SandPoint {
    double current = 0;
    double tau = 0;
    double tauUncertainty = 0;
};

struct SandPlotFit {
    bool valid = false;    // at least two points with different τ > 0
    bool weighted = false; // every point had u(τ) > 0: weighted by it
    int points = 0;        // on the line
    double slope = 0;      // A·s^½, the Sand constant (magnitudes: |i|·τ against τ^½)
    double intercept = 0;  // A·s, the double-layer charge
    double residual = 0;   // A·s, the root mean square deviation from the line
    // Standard errors of slope and intercept. Weighted: from the points'
    // uncertainties, widened by √χ²ᵣ when that is above 1 (the points
    // scatter more than their uncertainties say); unweighted: from the
    // scatter about the line (NaN with two points).
    double slopeUncertainty = 0;
    double interceptUncertainty = 0;
    double reducedChiSquare = 0;  // χ² / (points − 2); NaN unweighted or with two points
    std::vector<double> products; // |i|·τ^½ of each point, in the given order (A·s^½)
    // Of each point, in the given order (NaN for one left out): |i|·τ minus
    // the line at its τ^½, and that difference's standard uncertainty (A·s).
    std::vector<double> residuals;
    std::vector<double> residualUncertainties;
};

// The line of |i|·τ against τ^½ over the points with τ > 0 and a finite
// current; `products` lists |i|·τ^½ of every point (NaN for one that was
// left out). Both coordinates carry τ: a point's deviation from the line
// y = a + b·x moves with τ by |i| − b / (2 τ^½), so its standard
// uncertainty is that times u(τ); the weights 1/u² and the line are found
// together (a few rounds from the unweighted line).
SandPlotFit sandPlotFit(const std::vector<SandPoint>& points);

// What the user knows of the solution and the electrode, in SI units: n,
// the electrode area A (m²) and either the concentration C (mol/m³, the
// same as mmol/L) or the diffusion coefficient D (m²/s).
struct SandSolution {
    int electrons = 0;
    double area = 0;
    bool concentrationGiven = true;
    double concentration = 0;
    double diffusion = 0;
};

// The other of C and D from the Sand constant and its uncertainty:
//  D = 4·S² / (π·n²·F²·A²·C²), u(D)/D = 2·u(S)/S;
//  C = 2·S / (n·F·A·(π·D)^½),  u(C)/C = u(S)/S;
// n, A and the given C or D taken as exact. Not valid without a fit or
// with a quantity that is not above 0.
struct SandDerived {
    bool valid = false;
    bool diffusion = true;  // D was computed (C was given); otherwise C
    double value = 0;       // m²/s or mol/m³
    double uncertainty = 0; // the same unit
};
SandDerived sandDerived(const SandPlotFit& fit, const SandSolution& solution);

inline constexpr double FaradayConstant = 96485.33212; // C/mol
