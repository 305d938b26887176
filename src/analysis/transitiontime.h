// The transition time of a chronopotentiogram: the time at which the
// potential rises most steeply, once the reactant at the electrode is used
// up. Sand's law makes i·τ^½ a constant of the species and its concentration,
// so τ at a known current gives concentrations and diffusion coefficients.
// Plain computation over the stored points, no widgets.
#pragma once

#include "core/curvesnapshot.h"

#include <QtGlobal>

// The analyses take the curve as the window's CurveSnapshot holds it: the
// damped curve (the display damping as the last full redraw left it, the
// filter starting at point 0), restricted to the points whose time lies on
// the time axis (axes.TimeMin .. axes.TimeMax, either order).

// Points [first, last) of the store whose time lies within the time axis
// (ends included); the times of the store increase.
struct IndexRange {
    qsizetype first = 0;
    qsizetype last = 0;
    qsizetype size() const { return last - first; }
};
IndexRange pointsOnTimeAxis(const CurveSnapshot& curve);

// Half-width, in points, of the moving least-squares window for `points`
// points on the time axis: the window covers about 1/100 of them (so it spans
// a fixed part of the axis whatever the period: a short period puts more,
// noisier points into it, and averages them), and never fewer than 5 points.
int slopeHalfWidth(qsizetype points);
inline constexpr int MinSlopeHalfWidth = 2;

enum class TransitionOutcome {
    Found,
    NoTransition, // no slope stands out clearly from the rest of the curve
    TooFewPoints, // fewer than a window and two more on the time axis
};

struct TransitionResult {
    TransitionOutcome outcome = TransitionOutcome::TooFewPoints;
    double time = 0;        // s, τ (Found only)
    double current = 0;     // A, in force at the transition point
    double sandProduct = 0; // A·s^½, current × τ^½
    double slope = 0;       // V/s, the window slope at the transition
    qsizetype index = -1;   // the point at the steepest window
    int halfWidth = 0;      // of the window used
};

// τ as the time of the steepest rise of the damped curve on the time axis:
// the least-squares slope over a moving window of 2·h + 1 points (h from
// slopeHalfWidth) is evaluated at every point with a whole window on the
// axis. The transition is the window whose slope rises most above the
// flattest window before it (so the falling slope at the start of a run,
// double-layer charging and the ohmic step, is never taken for it); its
// time is refined between points by a parabola through its slope and its
// neighbours'. With a negative current (a reduction) the steepest fall is
// sought instead. It counts only when it stands out, otherwise NoTransition:
// its rise (above the flattest slope before it and above the median slope)
// must exceed 6 standard deviations of the slope noise, half its own slope,
// and 1 µV over one window. The noise is estimated robustly (1.4826 × the
// median absolute deviation) from the change of slope between windows that
// do not overlap; the median and the deviation use at most about 4096
// windows evenly spread over the axis.
TransitionResult findTransition(const CurveSnapshot& curve);

// dE/dt (V/s) of the damped curve at point `index`: the least-squares slope
// over the points index - halfWidth .. index + halfWidth, cut to the store.
// NaN when the index is outside the store or the window has no time span.
double slopeAt(const CurveSnapshot& curve, qsizetype index, int halfWidth);
