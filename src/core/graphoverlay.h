// What is drawn over the curve after a full redraw, as plain values: the
// construction of the transition times the slope analysis found, and a second
// curve on a scale of its own (the conductance graph). The window fills them
// from the analyses; the screen graph and the printed report draw them.
#pragma once

#include "fittedline.h"

#include <QString>

#include <vector>

// A fitted line drawn from t = from to t = to (s from the start of the run).
struct OverlayLine {
    FittedLine line;
    double from = 0;
    double to = 0;
};

// A point of the curve to mark: t in s, E in V.
struct OverlayMarker {
    double time = 0;
    double potential = 0;
};

struct TransitionOverlay {
    std::vector<OverlayMarker> markers; // each a small cross
    std::vector<OverlayLine> lines;     // the construction lines
    bool empty() const { return markers.empty() && lines.empty(); }
};

// A curve of another quantity against the same time axis, on a scale from
// `min` (bottom of the plot) to `max` (top). A value that is not finite
// lifts the pen: the curve is not drawn there.
struct ValueCurve {
    std::vector<double> times;  // s from the start of the run
    std::vector<double> values; // same length as times
    double min = 0;
    double max = 0;
    QString minText; // the scale's texts, e.g. "1.234 uS"
    QString maxText;
    unsigned rgb = 0x008C00; // its colour, 0xRRGGBB (green)
    bool empty() const { return times.empty(); }
};
