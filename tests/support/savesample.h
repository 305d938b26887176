// What the save-failure tests save: a measurement of a given number of
// points, or the settings file with a description of a given number of
// lines, built the same way in the test and in the program that saves it
// under a file-size limit.
#pragma once

#include "data/inifile.h"
#include "data/pemfile.h"
#include "data/programsettings.h"

#include <QStringList>

#include <cmath>
#include <vector>

namespace savesample {

inline std::vector<DataPoint> points(qsizetype count)
{
    std::vector<DataPoint> p(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < p.size(); ++i)
        p[i] = {double(i) * 0.1, 1e-7, 0.2 * std::sin(double(i) / 50.0)};
    return p;
}

// The .pem file of `points` with the start-up axes (s and mV).
inline PemWriteInput pemInput(const std::vector<DataPoint>& points)
{
    PemWriteInput in;
    in.header = {"0", "100", "s", "0", "200", "mV", "100", "ms", "0", "%", "100", "nA"};
    in.description = {"Save test"};
    in.curve.points = points;
    in.curve.axes.timeFactor = 1.0;
    in.curve.axes.potFactor = 0.001;
    in.curve.axes.timeDecimals = 2;
    in.curve.axes.potDecimals = 1;
    return in;
}

// The settings file at `path` as the window leaves it at close, with
// `lines` description lines.
inline IniFile settings(const QString& path, qsizetype lines)
{
    IniFile ini(path);
    QStringList description;
    for (qsizetype i = 0; i < lines; ++i)
        description << QStringLiteral("Line %1 of the cell's description").arg(i);
    DescriptionSettings{description, {"Level 100,10"}}.write(ini);
    return ini;
}

} // namespace savesample
