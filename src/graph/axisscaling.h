// Axis ranges, screen scales and the counts of decimals with which times and
// potentials are shown and written. Pure computation, no widgets.
#pragma once

#include "core/axisstate.h"

#include <QString>

// The six axis controls as they stand, and the size of the plot.
struct AxisInput {
    QString timeMinText, timeMaxText;
    int timeUnitRow = -1; // row of the time unit selector, -1 for none
    QString potMinText, potMaxText;
    int potUnitRow = -1;
    int width = 0, height = 0; // plot size in pixels
};

struct AxisUpdate {
    AxisState state;
    bool timeAxisTaken = false;      // the time texts formed a valid pair: labels follow them
    bool potentialAxisTaken = false; // likewise for the potential axis
};

// An axis whose two texts are not two different numbers, whose unit has no
// selected row, or whose ends in base units are not two different finite
// numbers with a finite, nonzero scale between them, keeps its previous
// ends, factor and scale; the decimals
// and the span are always recomputed from what the axes then hold.
AxisUpdate computeAxes(const AxisState& previous, const AxisInput& input);

int timeDecimalsFor(double timeMin, double timeMax, double timeFactor);
int potentialDecimalsFor(double potMin, double potMax, double potFactor);
