// The texts of the twelve measurement fields as the user typed or chose
// them: the axis ends with their units, the period, the damping and the
// current. The data file's header, the settings file and the printed report
// carry them as they stand.
#pragma once

#include <QString>

struct MeasurementFieldTexts {
    QString timeMin, timeMax, timeUnit; // timeMinEdit, timeMaxEdit, timeUnitBox
    QString potMin, potMax, potUnit;    // potentialMinEdit, potentialMaxEdit, potentialUnitBox
    QString period, periodUnit;         // periodEdit, periodUnitBox
    QString damping, dampingUnit;       // dampingEdit, dampingUnitBox
    QString current, currentUnit;       // currentEdit, currentUnitBox
};
