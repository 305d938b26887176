#pragma once

// One measured point, in base units.
struct DataPoint {
    double time = 0.0;      // s from the start of the run: the point's index × period
    double current = 0.0;   // A in force when the point was stored
    double potential = 0.0; // V after zero and scale
};
