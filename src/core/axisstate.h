// The state of the graph's two axes as the axis fields last gave it: ends,
// unit factors, pixel scales and decimals. Computed by graph/axisscaling.h;
// read by everything that draws, writes or analyses the curve.
#pragma once

// Everything the axis fields and the plot size give. Times in s, potentials in V.
struct AxisState {
    double TimeMin = 0, TimeMax = 0;
    double TimeFactor = 0; // s per selected time unit
    double TimeScale = 0;  // px per s (negative when the axis runs backwards)
    double PotMin = 0, PotMax = 0;
    double PotFactor = 0;     // V per selected potential unit
    double PotScale = 0;      // px per V
    double PotentialSpan = 0; // V, the larger magnitude of PotMin and PotMax
    int TimeDecimals = 0;
    int PotDecimals = 0;
};
