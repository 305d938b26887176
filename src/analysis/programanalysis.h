// The transitions of a run whose set-point changed, step by step, from the
// record of what the run applied: each stretch under one set-point (a
// program's Level or Linear step, a current typed during the run) is
// searched on its own, timed from its start. A step that ended at its
// potential limit has its transition where the limit was passed. For a
// current reversal (a Level followed by one of the opposite sign) the
// forward time, the reverse transition time and their ratio (a third for a
// soluble product absent from the solution). Open and Close steps carry no
// current and are skipped. Plain computation over the stored points.
#pragma once

#include "analysis/transitiontime.h"
#include "core/appliedrecord.h"
#include "core/currentprogram.h"

#include <limits>
#include <optional>
#include <span>

struct StepTransition {
    int step = 0; // 1-based step of the program; 0 for a current typed during the run
    int line = 0; // the step's line in the program; 0 without
    AppliedChange::Kind kind = AppliedChange::Kind::Level;
    bool found = false;        // a transition within the step
    bool atLimit = false;      // the step ended at its potential limit: τ is when it passed
    bool firstReading = false; // ... at its first reading (the limit was passed already)
    double start = 0, end = 0; // s from the start of the run
    double current = 0;        // A at the step's start
    double slope = 0;          // A/s: a ramp's rise (0 for a constant current)
    double tau = 0;            // s from the step's start
    // V at τ: the transition's (by the method), or at a limit the stored
    // point that holds the reading which passed it; NaN without a transition.
    double potential = std::numeric_limits<double>::quiet_NaN();
    // The Sand quantity of the step at τ (A·s½, signed like the current):
    // i·τ½ for a constant current; for a ramp i = i0 + β·t the same
    // diffusion integral gives i0·τ½ + (2/3)·β·τ^(3/2).
    double sandQuantity = 0;
    // Standard uncertainties of tau (s) and sandQuantity (A·s½), NaN until
    // addUncertainties (transitionuncertainty.h) fills them in.
    double tauUncertainty = std::numeric_limits<double>::quiet_NaN();
    double sandQuantityUncertainty = std::numeric_limits<double>::quiet_NaN();
    // The transition as found on the step's stretch (not at a limit), what
    // the graph draws of it: its index in ProgramAnalysis::transitions, -1
    // without. Kept apart, so that a step costs a few points' memory: a
    // record of a million changes is a million steps, few with a
    // transition.
    int transition = -1;
    bool ramp() const { return kind == AppliedChange::Kind::Linear; }
};

struct ReversalResult {
    int forwardStep = 0;    // index into ProgramAnalysis::steps
    double forwardTime = 0; // s, t_f: the forward step's length
    double reverseTau = 0;  // s, the reverse transition from the reversal
    double ratio = 0;       // reverseTau / forwardTime
    double reverseTauUncertainty = std::numeric_limits<double>::quiet_NaN(); // s
    double ratioUncertainty = std::numeric_limits<double>::quiet_NaN();
};

struct ProgramAnalysis {
    std::vector<StepTransition> steps;   // the stretches with a current, in order
    std::vector<Transition> transitions; // those found on a step's stretch, in order
    std::optional<ReversalResult> reversal;

    // The transition found on `step`'s stretch; null without.
    const Transition* transitionOf(const StepTransition& step) const
    {
        return step.transition >= 0 ? &transitions[std::size_t(step.transition)] : nullptr;
    }
    Transition* transitionOf(const StepTransition& step)
    {
        return step.transition >= 0 ? &transitions[std::size_t(step.transition)] : nullptr;
    }
};

// The Sand quantity of a stretch that began with `current` and rises by
// `slope` A/s, at τ seconds from its start.
double rampSandQuantity(double current, double slope, double tau);

// Each stretch of `record` with a current is searched on its own stretch
// of the curve with findTransitions (the method given); a step ended by its
// limit has its transition where the limit was passed. The reversal is the
// first Level step without a transition of its own followed at once by a
// Level step of the opposite sign that has one.
ProgramAnalysis analyseAppliedSteps(const CurveSnapshot& curve, std::span<const AppliedChange> record,
                                    TransitionMethod method);
// The same for a program's steps followed in time over the points (a file
// that keeps no record of what was applied).
ProgramAnalysis analyseProgramSteps(const CurveSnapshot& curve, const std::vector<ProgramStep>& steps,
                                    TransitionMethod method);

// "Step 2 (Level)", "Step 3 (Linear)", "Current typed at 18.00 s".
QString stepName(const StepTransition& step, const CurveSnapshot& curve);

// One line for the analysis panel, times in the curve's time unit, each τ
// with its uncertainty once addUncertainties has given it ("τ 40.02 ± 0.05 s"):
//  "Reversal: τr 6.010 s after tf 18.00 s, τr/tf 0.334"
//  "Step 1: τ 40.02 s; step 3: τ 12.10 s (at its limit)" (at most three, then "+N more")
//  "No transition in any step"
QString programAnalysisText(const ProgramAnalysis& analysis, const CurveSnapshot& curve);

// Every stretch with a current, one line each (the first
// ProgramDetailsMaxSteps, then how many more), then the reversal when
// there is one, times in the curve's time unit:
//  "Step 1 (Level 100.0 nA, from 0.000 s): no transition"
//  "Step 2 (Level -100.0 nA, from 18.00 s): τ 6.010 s after its start, i·τ½ -245.2 nA·s½"
//  "Step 4 (Level 200.0 nA, from 40.00 s): τ 3.100 s after its start (at its limit)"
//  "Step 1 (Linear from 0 A at 10.00 nA/s, from 0.000 s): τ 22.29 s after its start,
//   ramp Sand quantity (2/3)·β·τ^(3/2) 699.4 nA·s½" (one line)
//  "+999000 more steps (stepvane --analyze lists every one)"
//  "Reversal: τr 6.010 s after tf 18.00 s, τr/tf 0.334"
inline constexpr std::size_t ProgramDetailsMaxSteps = 1000;
QString programAnalysisDetails(const ProgramAnalysis& analysis, const CurveSnapshot& curve);
