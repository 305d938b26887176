// The texts of the twelve measurement fields as the user typed or chose
// them: the axis ends with their units, the period, the damping and the
// current. The data file's header, the settings file and the printed report
// carry them as they stand.
#pragma once

#include <QString>

struct MeasurementFieldTexts {
    QString timeMin, timeMax, timeUnit; // Edit4, Edit5, ComboBox2
    QString potMin, potMax, potUnit;    // Edit2, Edit3, ComboBox1
    QString period, periodUnit;         // Edit6, ComboBox3
    QString damping, dampingUnit;       // Edit7, ComboBox4
    QString current, currentUnit;       // Edit8, ComboBox6
};
