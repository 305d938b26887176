/*
 * Turns transition analyses into overlay markers and line segments. Both entry points defer to
 * addConstruction, which always adds a marker at (τ, E) and then the lines of the chosen method,
 * so the overlay mirrors what that method measured.
 */
#include "analysis/transitionoverlay.h"

#include <algorithm>
#include <cmath>

namespace {

OverlayLine lineOver(const FittedLine& line, double from, double to) { return {line, from, to}; }

void addConstruction(TransitionOverlay& overlay, const Transition& t, TransitionMethod method)
{
    overlay.markers.push_back({t.time, t.potential});
    switch (method) {
    case TransitionMethod::Tangents:
        // Without a foot, the plateau and tangent do not meet at or before the steepest point, so
        // each is drawn over its own fitted span.
        if (std::isfinite(t.footTime)) {
            overlay.lines.push_back(lineOver(t.plateauBefore, t.plateauBeforeSpan.from, t.footTime));
            overlay.lines.push_back(
                lineOver(t.tangent, t.footTime, std::max(t.tangentSpan.to, t.steepestTime)));
        } else {
            overlay.lines.push_back(
                lineOver(t.plateauBefore, t.plateauBeforeSpan.from, t.plateauBeforeSpan.to));
            overlay.lines.push_back(lineOver(t.tangent, t.tangentSpan.from, t.tangentSpan.to));
        }
        break;
    case TransitionMethod::HalfHeight: {
        // A missing half-height time falls back to the steepest time. max and min only lengthen
        // the spans: a span ending at 1.2 s with τ = 1.5 s is drawn to 1.5 s.
        const double tau = std::isfinite(t.time) ? t.time : t.steepestTime;
        overlay.lines.push_back(
            lineOver(t.plateauBefore, t.plateauBeforeSpan.from, std::max(t.plateauBeforeSpan.to, tau)));
        overlay.lines.push_back(
            lineOver(t.plateauAfter, std::min(t.plateauAfterSpan.from, tau), t.plateauAfterSpan.to));
        break;
    }
    case TransitionMethod::Steepest: break;
    }
}

} // namespace

TransitionOverlay transitionOverlay(const TransitionAnalysis& analysis)
{
    TransitionOverlay overlay;
    if (analysis.outcome != TransitionOutcome::Found)
        return overlay;
    for (const Transition& t : analysis.transitions)
        addConstruction(overlay, t, analysis.method);
    return overlay;
}

TransitionOverlay transitionOverlay(const ProgramAnalysis& analysis, TransitionMethod method)
{
    TransitionOverlay overlay;
    // A step for which transitionOf gives null, or that stopped at its potential limit, adds
    // nothing.
    for (const StepTransition& step : analysis.steps)
        if (const Transition* found = analysis.transitionOf(step); found && !step.atLimit)
            addConstruction(overlay, *found, method);
    return overlay;
}
