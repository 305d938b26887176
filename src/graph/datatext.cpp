#include "datatext.h"

#include "core/numbertext.h"
#include "core/damping.h"

#include <algorithm>
#include <charconv>

QByteArray buildDataText(const CurveSnapshot& curve)
{
    const std::span<const DataPoint> points = curve.points;
    const qsizetype count = qsizetype(points.size());
    if (count <= 0)
        return QByteArrayLiteral("No data");
    QByteArray out = (QStringLiteral("Point nr\tTime [") + curve.timeUnit + QStringLiteral("]\tPotential [") +
                      curve.potUnit + QLatin1Char(']'))
                         .toUtf8();

    // One buffer for all lines, formatted in place. An ordinary line takes
    // some 20 bytes; room for the longest possible line (a double in fixed
    // notation has up to 309 digits before the point) is made before each.
    const int timeDecimals = std::clamp(curve.axes.timeDecimals, 0, 400);
    const int potDecimals = std::clamp(curve.axes.potDecimals, 0, 400);
    const qsizetype longestLine = 20 + 2 * 330 + timeDecimals + potDecimals + 3;
    qsizetype used = out.size();
    out.resize(used + count * (timeDecimals + potDecimals + 18) + longestLine);
    char* buf = out.data();
    DampingFilter filter{curve.damping.damping, curve.damping.complement};
    for (qsizetype i = 0; i < count; ++i) {
        if (out.size() - used < longestLine) {
            out.resize(std::max(out.size() * 2, used + longestLine));
            buf = out.data();
        }
        const DataPoint& p = points[std::size_t(i)];
        char* cur = buf + used;
        char* const last = buf + out.size();
        *cur++ = '\n';
        cur = std::to_chars(cur, last, i + 1).ptr;
        *cur++ = '\t';
        cur = numtext::formatFixed(cur, last, p.time / curve.axes.timeFactor, timeDecimals);
        *cur++ = '\t';
        cur = numtext::formatFixed(cur, last, filter.next(p.potential) / curve.axes.potFactor, potDecimals);
        used = cur - buf;
    }
    out.resize(used);
    out.squeeze();
    return out;
}
