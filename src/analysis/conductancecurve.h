// The conductance graph: G(t) = I / (E − E_rest) over the points on the time
// axis, with E the damped potential (the curve as drawn) and E_rest the
// potential of the cell at rest, before the current came on. I / E itself
// says little: E is measured against a reference electrode, so near E = 0 it
// grows without bound while nothing happens in the cell. Taken from the rest
// potential, E − E_rest is the polarisation the current causes, and G the
// current the cell carries per volt of it. Plain computation, no widgets.
#pragma once

#include "core/curvesnapshot.h"
#include "core/graphoverlay.h"

#include <QtGlobal>

#include <vector>

// E_rest in force at each stored point, NaN for a point at open circuit
// (no current: the cell is at rest, G is not measured). The rest potential
// is the mean stored potential of the latest stretch of points without
// current before the point (the start of a run that waits before switching
// on, an Open or Close step of a current program); a run whose current is
// on from its first point has none, and its first point stands for it (the
// nearest the store comes to the cell before the current).
std::vector<double> restPotentials(const CurveSnapshot& curve);

// G (S) of each point on the time axis; NaN where the point has no current
// or E − E_rest is 0 (left out, not infinite). min and max over the finite
// values, their texts with an SI prefix ("1.234 uS"); an empty curve
// without points on the axis, and "—" texts when no value is finite.
ValueCurve conductanceCurve(const CurveSnapshot& curve);
