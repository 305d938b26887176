// The measured points as a table of text, as the text view shows and copies
// it: a heading with the axis units, then per point its number (from 1), its
// time and its potential after the display damping, in the axis units with
// the axis decimals. Plain code over the point store.
#pragma once

#include "core/datapoint.h"

#include <QByteArray>
#include <QString>

struct DataTextInput {
    const TDataPoint* points = nullptr;
    qsizetype pointCount = 0;
    double timeFactor = 1; // s per selected time unit
    double potFactor = 1;  // V per selected potential unit
    int timeDecimals = 0;
    int potDecimals = 0;
    double damping = 0;    // as the last full redraw left it
    double complement = 1; // 1 - damping
    QString timeUnit;      // texts of the selected units
    QString potUnit;
};

// UTF-8, lines separated by "\n", no line end after the last line; "No data"
// when there are no points.
QByteArray buildDataText(const DataTextInput& in);
