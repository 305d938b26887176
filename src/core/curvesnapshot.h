// The curve as the main window shows it at one moment: the stored points,
// the axis state, the display damping and the texts of the selected units.
// The window builds it in one place; the file writer, the text view, the
// analyses, the graph and the printed report all read the curve from it.
#pragma once

#include "core/axisstate.h"
#include "core/damping.h"
#include "core/datapoint.h"

#include <QString>

#include <span>

struct CurveSnapshot {
    std::span<const TDataPoint> points; // the point store; valid while the store is unchanged
    AxisState axes;                     // as the axis fields last gave it
    DampingWeights damping;             // as the last full redraw left it
    QString timeUnit;                   // text of the selected time unit (ComboBox2)
    QString potUnit;                    // text of the selected potential unit (ComboBox1)
};
