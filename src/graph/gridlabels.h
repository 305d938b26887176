// The values of the graph's grid lines, written beside the plot where they
// fit: times under it at the vertical lines, potentials left of it at the
// horizontal ones. Plain layout over font metrics; the window paints them.
#pragma once

#include "core/axisstate.h"
#include "graph/graphpainter.h"

#include <QFontMetrics>
#include <QList>
#include <QRect>
#include <QString>

struct GridLabel {
    QRect rect; // where the text goes, in the coordinates of `GridLabelPlace`
    QString text;
    bool operator==(const GridLabel&) const = default;
};

struct GridLabelPlace {
    QRect plot;             // the plot box
    int timeRowTop = 0;     // top of the row of time values under the plot
    int potentialRight = 0; // right edge of the potential values left of the plot
    QRect area;             // no value leaves this (the frame around the plot)
    QList<QRect> taken;     // texts already there: the axis end labels, the "0" marker
};

// Times are written at whole tenths of TimeMax, as the lines stand, in the
// time unit; potentials at the value each line stands at (a tenth of the
// range apart: from zero on an axis that crosses 0 V, else from PotMax
// down), in the potential unit, one value per line. A value that would
// overlap another text, or leave `area`, is left out.
QList<GridLabel> gridLabels(const AxisState& axes, const GridGeometry& grid, const GridLabelPlace& place,
                            const QFontMetrics& metrics);

// The rectangle a label's text takes within the label's own rectangle.
QRect textExtent(const QRect& labelRect, const QString& text, Qt::Alignment alignment,
                 const QFontMetrics& metrics);
