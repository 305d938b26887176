// A straight line of potential against time, as the analyses fit it and the
// graph and the report draw it.
#pragma once

// E = intercept + slope · t, in V and V/s, t in s from the start of the run.
struct FittedLine {
    double slope = 0;
    double intercept = 0;
    double at(double t) const { return intercept + slope * t; }
};
