// The transitions of a programmed run, step by step: each Level step's own
// transition, timed from the step's start, and for a current reversal (a
// Level followed by one of the opposite sign) the forward time, the reverse
// transition time and their ratio (a third for a soluble product absent
// from the solution). Plain computation over the stored points.
#pragma once

#include "analysis/transitiontime.h"
#include "core/currentprogram.h"

#include <optional>

struct StepTransition {
    int step = 0;              // index into the program's steps
    double start = 0, end = 0; // s from the start of the run
    double current = 0;        // A of the step
    bool found = false;        // a transition within the step
    bool atLimit = false;      // the step ended at its potential limit: τ is when it passed
    double tau = 0;            // s from the step's start
    // The transition as found on the step's stretch (not at a limit): what
    // the graph draws of it.
    std::optional<Transition> transition;
};

struct ReversalResult {
    int forwardStep = 0;
    double forwardTime = 0; // s, t_f: the forward step's length
    double reverseTau = 0;  // s, the reverse transition from the reversal
    double ratio = 0;       // reverseTau / forwardTime
};

struct ProgramAnalysis {
    std::vector<StepTransition> steps; // the Level steps with a current, in order
    std::optional<ReversalResult> reversal;
};

// Each Level step is searched on its own stretch of the curve with
// findTransitions (the method given); a step ended by its limit has its
// transition where the limit was passed. The reversal is the first Level
// step without a transition of its own followed by a Level step of the
// opposite sign that has one.
ProgramAnalysis analyseProgramSteps(const CurveSnapshot& curve, const std::vector<ProgramStep>& steps,
                                    TransitionMethod method);

// One line for the analysis panel, times in the curve's time unit:
//  "Reversal: τr 6.010 s after tf 18.00 s, τr/tf 0.334"
//  "Step 1: τ 40.02 s; step 3: τ 12.10 s (at its limit)" (at most three, then "+N more")
//  "No transition in any step"
QString programAnalysisText(const ProgramAnalysis& analysis, const CurveSnapshot& curve);

// Every Level step with a current, one line each, then the reversal when
// there is one, times in the curve's time unit:
//  "Step 1 (100.0 nA, from 0 s): no transition"
//  "Step 2 (-100.0 nA, from 18 s): τ 6.01 s after its start"
//  "Step 4 (200.0 nA, from 40 s): τ 3.1 s after its start (at its limit)"
//  "Reversal: τr 6.010 s after tf 18 s, τr/tf 0.334"
QString programAnalysisDetails(const ProgramAnalysis& analysis, const CurveSnapshot& curve);
