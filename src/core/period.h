// The measurement period from its field and unit row.
#pragma once

#include <QString>

// Seconds for the period text in the unit of `unitRow` ("ms", "s"). Anything
// that is not a positive number of seconds (zero, negative, not a number,
// no unit row) makes the period 1 s: the planned point count divides by it.
double periodSeconds(const QString& text, int unitRow);
