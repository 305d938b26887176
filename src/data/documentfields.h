// The twelve measurement fields of the main window that both the settings
// file (section "Setup") and the .pem header carry: axes, period, damping and
// current, each a value text or the text of a unit selector's row.
//
// This table is the only place that ties a control to its settings key and
// default and to its place in the .pem header: reading and writing the
// settings, writing the header and applying a header after Open all walk it.
// Rows are in the order the settings are read and written.
#pragma once

#include "pemfile.h"
#include "settingskeys.h"

#include <QLatin1StringView>
#include <array>

struct DocumentField {
    QLatin1StringView control;     // objectName of the main window's control
    settingskeys::TextKey key;     // key and default in section "Setup"
    PemField pem;                  // its place in the .pem header ...
    QString PemHeaderTexts::*text; // ... and its text there
};

inline constexpr std::array<DocumentField, 12> DocumentFields{{
    {QLatin1StringView("Edit2"), settingskeys::PotentialMin, PemField::PotMin, &PemHeaderTexts::potMin},
    {QLatin1StringView("Edit3"), settingskeys::PotentialMax, PemField::PotMax, &PemHeaderTexts::potMax},
    {QLatin1StringView("ComboBox1"), settingskeys::PotentialUnits, PemField::PotUnit,
     &PemHeaderTexts::potUnit},
    {QLatin1StringView("Edit4"), settingskeys::TimeMin, PemField::TimeMin, &PemHeaderTexts::timeMin},
    {QLatin1StringView("Edit5"), settingskeys::TimeMax, PemField::TimeMax, &PemHeaderTexts::timeMax},
    {QLatin1StringView("ComboBox2"), settingskeys::TimeUnits, PemField::TimeUnit, &PemHeaderTexts::timeUnit},
    {QLatin1StringView("Edit6"), settingskeys::Period, PemField::Period, &PemHeaderTexts::period},
    {QLatin1StringView("ComboBox3"), settingskeys::PeriodUnits, PemField::PeriodUnit,
     &PemHeaderTexts::periodUnit},
    {QLatin1StringView("Edit7"), settingskeys::Damping, PemField::Damping, &PemHeaderTexts::damping},
    {QLatin1StringView("ComboBox4"), settingskeys::DampingUnits, PemField::DampingUnit,
     &PemHeaderTexts::dampingUnit},
    {QLatin1StringView("Edit8"), settingskeys::Current, PemField::Current, &PemHeaderTexts::current},
    {QLatin1StringView("ComboBox6"), settingskeys::CurrentUnits, PemField::CurrentUnit,
     &PemHeaderTexts::currentUnit},
}};

// The fields as they stand before any setting or file changed them: each
// one's default.
inline PemHeaderTexts defaultHeaderTexts()
{
    PemHeaderTexts texts;
    for (const DocumentField& field : DocumentFields)
        texts.*field.text = QString(field.key.def);
    return texts;
}

// The row of a header field.
inline const DocumentField& documentField(PemField field)
{
    for (const DocumentField& row : DocumentFields)
        if (row.pem == field)
            return row;
    Q_UNREACHABLE();
}
