// Conductance of the cell, G = I / E, from the current in force and the
// damped potential of the stored points. Plain computation, no widgets.
#pragma once

#include "analysis/transitiontime.h"

// G (S) of one point; NaN where the potential is 0.
double conductance(double current, double potential);

// The damped potential of point `index` (0 <= index < size): from the
// checkpoint before it when `checkpoints` were built for this curve and
// damping, else the filter from point 0.
double dampedPotentialOf(const CurveSnapshot& curve, qsizetype index, const DampedCheckpoints* checkpoints);

// G at point `index` of the store, with the damped potential there (the one
// the point read-out shows). NaN outside the store or where that potential is 0.
double conductanceAt(const CurveSnapshot& curve, qsizetype index,
                     const DampedCheckpoints* checkpoints = nullptr);

// I / E over the points on the time axis whose damped potential is not 0.
struct ConductanceSummary {
    qsizetype used = 0; // points that entered; the values below are 0 without any
    double mean = 0;    // S
    double min = 0;     // S
    double max = 0;     // S
};
ConductanceSummary conductanceSummary(const CurveSnapshot& curve);
