// The texts of the analysis result panel for each analysis choice, and
// numbers with an SI prefix. Plain code, no widgets: the main window only
// shows what these return.
#pragma once

#include "analysis/conductancecurve.h"
#include "analysis/programanalysis.h"
#include "analysis/transitionoverlay.h"
#include "analysis/transitiontime.h"

#include <QString>
#include <span>

// The values of the main window's AnalysisMode (the Options menu choice).
namespace analysis {
inline constexpr int SlopeAnalysis = 0;       // τ and i·τ^½; dE/dt at a picked point
inline constexpr int ConductanceAnalysis = 1; // mean I/E; G at a picked point
inline constexpr int ConductanceGraph = 2; // G from the rest potential, drawn; its range; G at a picked point
} // namespace analysis

// `value` in `unit` with 4 significant digits and the SI prefix (p, n, u,
// m, k, M, G; f below and G above those) that puts 1 to 999.9 before it,
// e.g. "632.5 nA·s½"; "—" for a value that is not finite.
QString siText(double value, const QString& unit);

// `value` ± `uncertainty` in `unit` with the SI prefix of the value
// ("4.899 ± 0.002 uA·s½"), to the digits the uncertainty leaves
// (valueWithUncertainty); siText alone when the uncertainty is unknown.
QString siUncertainText(double value, double uncertainty, const QString& unit);

// The sign of a current in words: "anodic" (an oxidation, positive),
// "cathodic" (a reduction, negative); empty for 0.
QString currentSense(double current);

// The currents of a run at constant current whose current was typed during
// it, from its record: "300 nA from 0 s, 600 nA from 18.00 s (typed)", at
// most a dozen, then how many more; "" for any other run.
QString typedCurrentsText(std::span<const AppliedChange> record);

// The first transition in one short line, in the curve's time unit, τ with
// its standard uncertainty when it is known (transitionuncertainty.h):
// "τ 40.02 ± 0.05 s (steepest), iτ½ 632.5 nA·s½ anodic", with ", +2 more" when
// more transitions were found. i·τ½ is shown as |i|·τ½ with the sense of
// the current named. Otherwise "No transition", "No transition: still
// rising at the end of the axis" or "Too few points".
QString transitionText(const TransitionAnalysis& analysis, const CurveSnapshot& curve);

// Every transition, one line each in time order, then the diagnostics of
// the first wave; times in the curve's time unit, potentials in its
// potential unit:
//  "Transition times (tangents), from the start of the current:"
//  "1. τ 599.9 ± 0.6 s, E(τ) 105.2 mV, |i|·τ½ 4.899 ± 0.002 uA·s½ anodic"
//  "First wave: E(τ/4) 63.30 mV; E against ln((τ½ − t½)/t½): slope 12.70 mV,
//   n 2.02 (reversible); against ln(1 − (t/τ)½): slope 17.60 mV, αn 1.46
//   (irreversible)" (one line)
// Without a transition: transitionText alone.
QString transitionDetails(const TransitionAnalysis& analysis, const CurveSnapshot& curve);

// The result over the points on the time axis, for the panel after Stop,
// Open and each full redraw. Empty without stored points or for a mode
// outside the three choices. Times are shown in the curve's time unit
// (axes.timeFactor and timeUnit), slopes in its potential unit per second.
//  SlopeAnalysis:       transitionText of findTransitionsWithUncertainty with `method`
//  ConductanceAnalysis: "Mean G 1.234 uS" ("Mean G —" when every potential is 0)
//  ConductanceGraph:    "G 1.234 uS … 5.678 uS" (the range a conductance curve spans)
QString curveAnalysisText(int mode, const CurveSnapshot& curve,
                          TransitionMethod method = TransitionMethod::Steepest);

// The analysis of the curve as the main window shows it, each part made
// once: the panel's text (curveAnalysisText; a programmed run's slope
// analysis step by step), the whole result (the results window, the
// panel's tip; the text itself for the conductance analyses), and what the
// graph and the report draw over the curve: the transitions' construction
// (the slope analysis) or the conductance curve (the conductance graph).
// With a `record` of a run whose set-point changed (a program, a current
// typed during the run) the slope analysis names each step's transition;
// every τ carries its standard uncertainty (transitionuncertainty.h);
// for a run at one current throughout, or without a record, those over the
// whole curve on the time axis.
struct CurveAnalysis {
    QString text;
    QString details;
    TransitionOverlay construction;
    ValueCurve conductance;
};
CurveAnalysis analyseCurve(int mode, const CurveSnapshot& curve, std::span<const AppliedChange> record,
                           TransitionMethod method);

// What a picked point's result needs of the whole curve, built once after
// each full redraw: the checkpoints of the damped curve (any pick), and the
// rest potentials (the conductance graph). Either may be left empty.
struct PickContext {
    DampedCheckpoints damped;
    RestPotentials rest;
};
PickContext pickContext(int mode, const CurveSnapshot& curve);

// The result at a picked point: "dE/dt 12.34 mV/s" (potential unit per
// second, SlopeAnalysis: the damped curve's slope over the search window)
// or "G 1.234 uS" ("G —" where there is none): I / E in the conductance
// analysis, I / (E − E_rest) in the conductance graph (the value the graph
// draws there). Empty for an index outside the store or a mode outside the
// three choices. A `context` built for the curve makes the pick cost only
// its window.
QString pointAnalysisText(int mode, const CurveSnapshot& curve, qsizetype index,
                          const PickContext* context = nullptr);
