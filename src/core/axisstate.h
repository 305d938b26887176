// The state of the graph's two axes as the axis fields last gave it: ends,
// unit factors, pixel scales and decimals. Computed by core/axisscaling.h;
// read by everything that draws, writes or analyses the curve.
#pragma once

// Everything the axis fields and the plot size give. Times in s, potentials in V.
struct AxisState {
    double timeMin = 0, timeMax = 0;
    double timeFactor = 0; // s per selected time unit
    double timeScale = 0;  // px per s (negative when the axis runs backwards)
    double potMin = 0, potMax = 0;
    double potFactor = 0;     // V per selected potential unit
    double potScale = 0;      // px per V
    double potentialSpan = 0; // V, the larger magnitude of potMin and potMax
    int timeDecimals = 0;
    int potDecimals = 0;
};
