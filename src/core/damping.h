// Display smoothing of the potential: a first-order filter over the stored
// potentials, used by the screen curve, the cursor read-out, the text view and
// the printed report. It changes only what is shown, never the stored points.
#pragma once

#include "core/datapoint.h"

#include <QtGlobal>

// The damping coefficient from the "Damping" value and its unit row
// ("%", "ms", "s"; any other row, e.g. -1 for no selection, takes the value
// as it is). A time is the time constant of the smoothing sampled at the
// measurement period (s). The result is limited to 0..1; NaN gives 0.
double dampingCoefficient(double value, int unitRow, double period);

// The two weights of the filter below, as the last full redraw left them.
struct DampingWeights {
    double damping = 0;    // weight of the previous damped value, 0..1
    double complement = 1; // weight of the new potential, 1 - damping

    static DampingWeights of(double damping) { return {damping, 1 - damping}; }
};

// y0 = p0; yi = y(i-1) * damping + pi * complement.
// Build it with the coefficient and its complement (1 - damping) as the last
// full redraw left them, then feed the potentials in order with next().
struct DampingFilter {
    double damping = 0;    // weight of the previous damped value, 0..1
    double complement = 1; // weight of the new potential, 1 - damping
    double value = 0;      // V, the last damped potential
    bool started = false;  // false until the first potential of a sequence

    // One smoothing step from the previous damped value (V).
    double step(double previous, double potential) const
    {
        return previous * damping + potential * complement;
    }
    // Takes the next potential of the sequence and returns its damped value.
    double next(double potential)
    {
        value = started ? step(value, potential) : potential;
        started = true;
        return value;
    }
    // The next potential starts a new sequence.
    void restart()
    {
        value = 0;
        started = false;
    }
};

// The damped potential of point k of a sequence starting at points[0]
// (runs the filter over points 0..k). 0 for k < 0.
double dampedPotentialAt(const DataPoint* points, qsizetype k, double damping, double complement);

// The damped potentials of points[0..count) into out[0..count).
void dampedPotentials(const DataPoint* points, qsizetype count, double damping, double complement,
                      double* out);
