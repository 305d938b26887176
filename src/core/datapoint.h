#pragma once

// One measured point, in base units.
struct TDataPoint {
    double Time = 0.0;      // s from the start of the run: the point's index × Period
    double Current = 0.0;   // A in force when the point was stored
    double Potential = 0.0; // V after zero and scale
};
