#include "data/pemmeasurement.h"

#include "core/currentprogram.h"
#include "core/mobrixtypes.h"
#include "core/numbertext.h"
#include "core/period.h"
#include "data/documentfields.h"

#include <new>
#include <span>

namespace {

// The row whose name is exactly `text`, or `fallback`.
int rowOf(std::span<const char* const> names, const QString& text, int fallback)
{
    for (std::size_t i = 0; i < names.size(); ++i)
        if (text == QLatin1String(names[i]))
            return int(i);
    return fallback;
}

// The names a unit field's text must be one of; none for another field.
std::span<const char* const> unitNames(PemField field)
{
    switch (field) {
    case PemField::TimeUnit: return mobrix::TimeUnitNames;
    case PemField::PotUnit: return mobrix::PotentialUnitNames;
    case PemField::PeriodUnit: return mobrix::PeriodUnitNames;
    case PemField::CurrentUnit: return mobrix::CurrentUnitNames;
    case PemField::DampingUnit: return mobrix::DampingUnitNames;
    default: return {};
    }
}

} // namespace

bool readPemMeasurement(const QString& path, PemMeasurement& out, QString* error)
{
    out = PemMeasurement();
    PemReadResult file;
    try {
        if (!readPemFile(path, file, error))
            return false;
        out.notes = pemReadNotes(path, file);
        for (const DocumentField& field : DocumentFields)
            out.fields.*field.text = QString(field.key.def);
        // A unit text that names no unit keeps the unit before it, as the
        // window's selectors do.
        for (const auto& [pem, text] : file.assignments) {
            const std::span<const char* const> names = unitNames(pem);
            if (names.empty() || rowOf(names, text, -1) >= 0)
                out.fields.*documentField(pem).text = text;
        }
        out.description = file.description;
        out.program = file.program;
        const PemHeaderTexts& f = out.fields;
        out.timeFactor =
            mobrix::factorAt(mobrix::TimeUnitFactors, rowOf(mobrix::TimeUnitNames, f.timeUnit, -1), 1.0);
        out.potFactor = mobrix::factorAt(mobrix::PotentialUnitFactors,
                                         rowOf(mobrix::PotentialUnitNames, f.potUnit, -1), 1.0);
        out.period = periodSeconds(f.period, rowOf(mobrix::PeriodUnitNames, f.periodUnit, -1));
        out.current = numtext::numberValue(f.current) *
            mobrix::factorAt(mobrix::CurrentUnitFactors, rowOf(mobrix::CurrentUnitNames, f.currentUnit, -1),
                             0.0);
        convertPemPoints(file, out.timeFactor, out.potFactor, out.period, out.current, out.points);
        if (!file.applied.empty()) {
            out.applied = std::move(file.applied);
            out.appliedFromFile = true;
            applyAppliedCurrents(out.applied, out.points);
        } else if (f.current.trimmed().isEmpty() && programHasCommands(file.program)) {
            ProgramUnits units;
            units.currentFactor = mobrix::factorAt(mobrix::CurrentUnitFactors,
                                                   rowOf(mobrix::CurrentUnitNames, f.currentUnit, -1), 1e-9);
            units.currentUnit = f.currentUnit;
            units.potentialFactor = out.potFactor;
            units.potentialUnit = f.potUnit;
            const ParsedProgram program = parseCurrentProgram(file.program, units);
            if (program.ok()) {
                applyProgramCurrents(program.steps, out.points);
                out.applied = recordFromProgram(program.steps, out.points);
                out.programSteps = program.steps;
            } else
                out.programError = program.error;
        }
    } catch (const std::bad_alloc&) {
        out = PemMeasurement();
        if (error)
            *error = QStringLiteral("there is not enough memory to hold it");
        return false;
    }
    return true;
}
