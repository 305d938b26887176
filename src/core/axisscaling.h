// Axis ranges, screen scales and the counts of decimals with which times and
// potentials are shown and written. Pure computation, no widgets.
#pragma once

#include "core/axisstate.h"

#include <QList>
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

// The times of the vertical grid lines: tenths of TimeMax counted from 0 s
// until TimeMax is reached (lines outside the axis are listed too; drawing
// leaves them out). The screen and the printout draw the same lines.
QList<double> gridTimes(const AxisState& axes);

// The potentials of the horizontal grid lines, a tenth of the range apart:
// anchored at 0 V when the range crosses it (the highest tenth counted from
// 0 not above PotMax, then downwards), else starting a tenth below PotMax;
// never on PotMax itself. Each line stands at its value, so the value
// written beside it is round where the range is (180, 160, ... on 0 to 200).
QList<double> gridPotentials(const AxisState& axes);
