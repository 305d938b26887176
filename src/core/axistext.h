// Texts that name the axes of the graph and the values of their grid lines,
// the same on screen, on the printed report and in exported images.
#pragma once

#include <QString>

// A grid line's value in the axis unit, written with as many decimals as
// the spacing of the lines needs to tell neighbours apart (a spacing of 10
// writes "20", of 0.25 writes "0.25", of 0.002 writes "0.004"), without
// trailing zeros and never as "-0".
QString gridValueText(double valueInUnit, double spacingInUnit);

// An axis title in the quantity / unit form, "Time / s", "Potential / mV".
QString axisTitle(const QString& quantity, const QString& unit);
