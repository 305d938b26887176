// What the graph draws of the transitions the slope analysis found, as the
// plain values of core/graphoverlay.h: a marker at τ of each transition and
// the construction of its method. Plain code, no widgets.
#pragma once

#include "analysis/programanalysis.h"
#include "analysis/transitiontime.h"
#include "core/graphoverlay.h"

// Each transition: a marker at (τ, E(τ)) by the analysis's method, and
//  Tangents:   the plateau line before the rise from the start of its span
//              to the foot, and the tangent at the steepest point from the
//              foot to the end of its span (each over its own span when
//              they do not meet);
//  HalfHeight: the two plateau lines, each over its span drawn on to τ;
//  Steepest:   the marker alone.
// Nothing when no transition was found.
TransitionOverlay transitionOverlay(const TransitionAnalysis& analysis);

// A programmed run's: the construction of each step's own transition (the
// ones its panel names), by `method`; a step that ended at its potential
// limit has no construction.
TransitionOverlay transitionOverlay(const ProgramAnalysis& analysis, TransitionMethod method);
