#include "axistext.h"

#include <cmath>

QString gridValueText(double valueInUnit, double spacingInUnit)
{
    if (!std::isfinite(valueInUnit))
        return {};
    int decimals = 0;
    const double spacing = std::fabs(spacingInUnit);
    if (std::isfinite(spacing) && spacing > 0) {
        // One significant digit of the spacing after the point; a little
        // slack keeps 0.1 (stored as 0.1000000000000000055) at one decimal.
        decimals = int(std::ceil(-std::log10(spacing) - 1e-9));
        // 0.25 needs two: add decimals until the spacing is written exactly.
        while (decimals < 12) {
            const double scaled = spacing * std::pow(10.0, decimals);
            if (std::fabs(scaled - std::round(scaled)) < 1e-6 * scaled)
                break;
            ++decimals;
        }
        decimals = std::max(0, std::min(decimals, 12));
    }
    QString text = QString::number(valueInUnit, 'f', decimals);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

QString axisTitle(const QString& quantity, const QString& unit)
{
    return unit.isEmpty() ? quantity : quantity + QStringLiteral(" / ") + unit;
}
