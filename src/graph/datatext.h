// The measured points as a table of text, as the text view shows and copies
// it: a heading with the axis units, then per point its number (from 1), its
// time and its potential after the display damping, in the axis units with
// the axis decimals. Plain code over the point store.
#pragma once

#include "core/curvesnapshot.h"

#include <QByteArray>

// The curve's points with its axis factors and decimals, its unit texts and
// its damping. UTF-8, lines separated by "\n", no line end after the last
// line; "No data" when there are no points.
QByteArray buildDataText(const CurveSnapshot& curve);
