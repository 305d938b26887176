// The transition times of a chronopotentiogram: where the potential leaves
// a plateau and rises (a reduction: falls) steeply, once a reactant at the
// electrode is used up. Sand's law makes i·τ^½ a constant of the species and
// its concentration, so τ at a known current gives concentrations and
// diffusion coefficients. Plain computation over the stored points, no
// widgets.
#pragma once

#include "core/curvesnapshot.h"
#include "core/dampedcheckpoints.h"
#include "core/fittedline.h"

#include <QString>
#include <QtGlobal>

#include <limits>
#include <vector>

// Points [first, last) of the store whose time lies within the time axis
// (axes.timeMin .. axes.timeMax, either order, ends included); the times of
// the store increase.
struct IndexRange {
    qsizetype first = 0;
    qsizetype last = 0;
    qsizetype size() const { return last - first; }
};
IndexRange pointsOnTimeAxis(const CurveSnapshot& curve);

// Half-width, in points, of the moving least-squares window of the search
// (and of the slope at a picked point) for `points` points on the time axis:
// the window covers about 1/100 of them, and never fewer than 5 points.
int slopeHalfWidth(qsizetype points);
inline constexpr int MinSlopeHalfWidth = 2;

// How τ is placed on a rise (each is computed for every transition; the
// method says which one is reported):
//  Steepest:   the steepest point of the rise (its inflection);
//  Tangents:   the foot: where the line fitted to the plateau before the rise
//              meets the tangent at the steepest point;
//  HalfHeight: where the curve is halfway between the line of the plateau
//              before the rise and the line of the plateau after it.
enum class TransitionMethod { Steepest, Tangents, HalfHeight };
inline constexpr int TransitionMethodCount = 3;

// "steepest", "tangents", "half height": the panel's and the menu's word.
QString transitionMethodName(TransitionMethod method);
// The method of a stored number (0, 1, 2); anything else is Steepest.
TransitionMethod transitionMethodFromInt(int value);

// A stretch of time in s from the start of the run, from <= to.
struct TimeSpan {
    double from = 0;
    double to = 0;
};

// One transition, with what each method gives and what drawing it needs.
// Potentials are the stored (undamped) potentials in V, times in s from the
// start of the run (t = 0), whatever part of the curve the axis shows.
struct Transition {
    TransitionMethod method = TransitionMethod::Steepest;
    double time = 0;        // τ by `method`
    double potential = 0;   // the curve at τ (the local fit)
    double current = 0;     // A, in force at the steepest point
    double sandProduct = 0; // A·s^½, current × τ^½: signed like the current

    // Steepest point: its time, the curve there, and the tangent there (the
    // least-squares line over `tangentSpan`).
    double steepestTime = 0;
    double steepestPotential = 0;
    FittedLine tangent;
    TimeSpan tangentSpan;
    // The rise: where the slope exceeds half its peak above the plateau's.
    TimeSpan rise;
    // The plateaus before and after the rise, each a least-squares line
    // over its span (see the README for the spans).
    FittedLine plateauBefore;
    TimeSpan plateauBeforeSpan;
    FittedLine plateauAfter;
    TimeSpan plateauAfterSpan;
    // Tangents: the intersection of plateauBefore and tangent (NaN when they
    // do not meet before the steepest point).
    double footTime = 0;
    double footPotential = 0;
    // HalfHeight: where the curve crosses the middle of the two plateau
    // lines (NaN when it does not between them).
    double halfHeightTime = 0;
    double halfHeightPotential = 0;

    qsizetype index = -1; // the stored point nearest τ
    int fitHalfWidth = 0; // points each side of the local fit at the steepest point

    // Standard uncertainties of τ (s) and of sandProduct (A·s^½), NaN until
    // transitionuncertainty.h fills them in.
    double timeUncertainty = std::numeric_limits<double>::quiet_NaN();
    double sandProductUncertainty = std::numeric_limits<double>::quiet_NaN();
};

// The diagnostics of the first wave, over 0.1 τ .. 0.9 τ of it (τ by the
// method), at the assumed temperature:
//  E(τ/4): the local fit at τ/4, for a reversible couple E½;
//  reversible: E against ln((τ½ − t½)/t½) is a line of slope RT/nF (its
//      sign follows the current), giving n;
//  irreversible: E against ln(1 − (t/τ)½), slope RT/αnF, giving αn.
inline constexpr double AssumedTemperature = 298.15; // K
struct WaveDiagnostics {
    bool valid = false;           // at least 8 points in the fitted span, τ > 0
    double quarterTime = 0;       // s, τ/4
    double quarterPotential = 0;  // V, E(τ/4)
    TimeSpan fitted;              // 0.1 τ .. 0.9 τ
    double reversibleSlope = 0;   // V
    double n = 0;                 // RT / (F |reversibleSlope|)
    double irreversibleSlope = 0; // V
    double alphaN = 0;            // RT / (F |irreversibleSlope|)
};

enum class TransitionOutcome {
    Found,
    NoTransition, // no slope stands out clearly from the rest of the curve
    StillRising,  // the steepest rise has not fallen again by the end of the axis
    TooFewPoints, // fewer than a window and two more on the time axis
};

struct TransitionAnalysis {
    TransitionOutcome outcome = TransitionOutcome::TooFewPoints;
    TransitionMethod method = TransitionMethod::Steepest;
    std::vector<Transition> transitions; // in time order; the first is the headline
    WaveDiagnostics diagnostics;         // of the first transition's wave
    int halfWidth = 0;                   // of the search window (points)

    const Transition* first() const { return transitions.empty() ? nullptr : &transitions.front(); }
};

// Every clear transition whose rise lies on the time axis.
//
// Search: the least-squares slope over a moving window of 2·h + 1 stored
// (undamped) points, h from slopeHalfWidth, along the points on the axis.
// A transition is a rise of the slope above the flattest slope before it
// (since the previous transition) that stands out of the slope noise, and
// that falls again by at least half that rise before the end of the axis:
// a slope still rising there is StillRising, not a transition. With a
// negative current (a reduction) the falls of the potential are sought.
//
// Each transition found is then measured on the stored points around it,
// independently of the axis and of the display damping: a local fit whose
// window is sized to the rise itself (an eighth of the width over which the
// slope exceeds half its peak, at least what the potential noise needs).
// A rise after which the potential comes back to its level before (a spike)
// is no transition.
TransitionAnalysis findTransitions(const CurveSnapshot& curve,
                                   TransitionMethod method = TransitionMethod::Steepest);

// dE/dt (V/s) of the damped curve at point `index`: the least-squares slope
// over the points index - halfWidth .. index + halfWidth, cut to the store.
// The damped potentials are those of the display filter started at point 0;
// with `checkpoints` built for this curve and damping, only the window and
// the points from the checkpoint before it are filtered. NaN when the index
// is outside the store or the window has no time span.
double slopeAt(const CurveSnapshot& curve, qsizetype index, int halfWidth,
               const DampedCheckpoints* checkpoints = nullptr);
