/*
 * Converts the period text to seconds via its unit's factor, else 1 s.
 */
#include "period.h"

#include "mobrixtypes.h"
#include "numbertext.h"

double periodSeconds(const QString& text, int unitRow)
{
    const double period =
        numtext::numberValue(text) * mobrix::factorAt(mobrix::PeriodUnitFactors, unitRow, 0.0);
    return period > 0 ? period : 1.0;
}
