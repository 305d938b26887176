// What is drawn over the curve after a full redraw, as plain values: the
// construction of the transition times the slope analysis found, and a second
// curve on a scale of its own (the conductance graph). The window fills them
// from the analyses; the screen graph and the printed report draw them.
#pragma once

#include "fittedline.h"

#include <QString>

#include <cmath>
#include <limits>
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
// `min` (bottom of the plot) to `max` (top), linear or logarithmic. A value
// that is not finite (or not above 0 on a logarithmic scale) lifts the pen:
// the curve is not drawn there.
struct ValueCurve {
    std::vector<double> times;  // s from the start of the run
    std::vector<double> values; // same length as times
    double min = 0;
    double max = 0;
    QString minText; // the scale's texts, e.g. "1.234 uS"
    QString maxText;
    unsigned rgb = 0x008C00;  // its colour, 0xRRGGBB (green)
    bool logarithmic = false; // min and max then both above 0
    bool empty() const { return times.empty(); }
    // Where `value` lies on the scale: 0 at min, 1 at max; 0.5 for a scale
    // without span; NaN for a value the scale cannot show.
    double fraction(double value) const
    {
        if (logarithmic) {
            if (!(value > 0) || !(min > 0))
                return std::numeric_limits<double>::quiet_NaN();
            const double span = std::log(max / min);
            return span > 0 ? std::log(value / min) / span : 0.5;
        }
        const double span = max - min;
        return span > 0 ? (value - min) / span : 0.5;
    }
    // The text at the foot of the scale: minText, and on a logarithmic
    // scale "(log scale)" after it.
    QString footText() const { return logarithmic ? minText + QStringLiteral(" (log scale)") : minText; }
};
