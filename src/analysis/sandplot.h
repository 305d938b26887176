// The Sand plot of several measurements of one solution at different
// currents: i·τ against τ^½ is a line whose slope is the Sand constant
// (i·τ^½ of the species, A·s^½) and whose intercept is the charge taken by
// the double layer (A·s = C). Plain computation, no widgets.
#pragma once

#include <vector>

// One analysed measurement: its current (A, either sign) and τ (s).
struct SandPoint {
    double current = 0;
    double tau = 0;
};

struct SandPlotFit {
    bool valid = false;           // at least two points with different τ > 0
    double slope = 0;             // A·s^½, the Sand constant (magnitudes: |i|·τ against τ^½)
    double intercept = 0;         // A·s, the double-layer charge
    double residual = 0;          // A·s, the root mean square deviation from the line
    std::vector<double> products; // |i|·τ^½ of each point, in the given order (A·s^½)
};

// The least-squares line of |i|·τ against τ^½ over the points with τ > 0
// and a finite current; `products` lists |i|·τ^½ of every point (NaN for
// one that was left out).
SandPlotFit sandPlotFit(const std::vector<SandPoint>& points);
