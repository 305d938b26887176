/*
 * Reads a measurement file into a PemMeasurement. readPemFile splits the file into header
 * assignments, description, program, data lines and an optional applied record. The header texts
 * are laid over the defaults, and each unit text is checked against its unit's name list. The
 * chosen units then give the factors, period and current that convertPemPoints uses. The points'
 * currents come from the file's applied record, or else from parsing and running the program when
 * the current field is blank.
 */
#include "data/pemmeasurement.h"

#include "core/currentprogram.h"
#include "core/mobrixtypes.h"
#include "core/numbertext.h"
#include "core/period.h"
#include "data/documentfields.h"

#include <new>
#include <span>

namespace {

// The names a unit field's text must be one of; none for another field.
std::span<const char* const> unitNames(PemField field)
{
    // Only these five unit fields are checked against a name list; the empty span for any other
    // field tells the caller to take its text as it stands.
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
    // out is cleared first so that a failed read keeps nothing from an earlier measurement.
    out = PemMeasurement();
    PemReadResult file;
    try {
        if (!readPemFile(path, file, error))
            return false;
        out.notes = pemReadNotes(path, file);
        out.fields = defaultHeaderTexts();
        // A unit text that names no unit keeps the unit before it, as the
        // window's selectors do.
        for (const auto& [pem, text] : file.assignments) {
            const std::span<const char* const> names = unitNames(pem);
            if (names.empty() || mobrix::unitRow(names, text) >= 0)
                out.fields.*documentField(pem).text = text;
        }
        out.description = file.description;
        out.program = file.program;
        const PemHeaderTexts& f = out.fields;
        out.timeFactor = mobrix::factorAt(mobrix::TimeUnitFactors,
                                          mobrix::unitRow(mobrix::TimeUnitNames, f.timeUnit), 1.0);
        out.potFactor = mobrix::factorAt(mobrix::PotentialUnitFactors,
                                         mobrix::unitRow(mobrix::PotentialUnitNames, f.potUnit), 1.0);
        out.period = periodSeconds(f.period, mobrix::unitRow(mobrix::PeriodUnitNames, f.periodUnit));
        out.current = currentAmperes(f.current, mobrix::unitRow(mobrix::CurrentUnitNames, f.currentUnit));
        convertPemPoints(file, out.timeFactor, out.potFactor, out.period, out.current, out.points);
        // A record in the file takes precedence: when there is one, the program is not parsed at
        // all, even if the current field is blank.
        if (!file.applied.empty()) {
            out.applied = std::move(file.applied);
            out.appliedFromFile = true;
            applyAppliedCurrents(out.applied, out.points);
        } else if (f.current.trimmed().isEmpty() && programHasCommands(file.program)) {
            const ParsedProgram program =
                parseCurrentProgram(file.program,
                                    programUnits(mobrix::unitRow(mobrix::CurrentUnitNames, f.currentUnit),
                                                 out.potFactor, f.potUnit));
            // On a parse failure only programError is set; applied and programSteps stay empty.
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
