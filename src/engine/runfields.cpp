/*
 * Turns the fields of a run into either a request for the engine or a refusal that names the field
 * at fault. checkRunFields sets the program units first, then checks the current's text, then its
 * range in amperes, then the program from runFieldsProgram, and fills the request only when all of
 * these pass.
 */
#include "runfields.h"

#include "core/runcontroller.h"

#include <QCoreApplication>

ParsedProgram runFieldsProgram(const RunFields& fields, const ProgramUnits& units)
{
    // A current in the field means the run does not use the program, so the program's lines are
    // not read.
    if (!fields.current.isEmpty())
        return {};
    if (!fields.programRefused.isEmpty()) {
        ParsedProgram refused;
        refused.error = fields.programRefused;
        return refused;
    }
    if (!programHasCommands(fields.program))
        return {};
    return parseCurrentProgram(fields.program, units);
}

RunFieldsCheck checkRunFields(const RunFields& fields)
{
    RunFieldsCheck check;
    check.units = programUnits(fields.currentUnitRow, fields.axes.potFactor, fields.potentialUnit);
    // Refusals return a copy of check, so the units set above travel with the error.
    const auto refuse = [&check](RunFieldsCheck::Field field, const QString& error) {
        check.field = field;
        check.error = error;
        return check;
    };
    if (const QString refused = RunController::currentTextError(fields.current); !refused.isEmpty())
        return refuse(RunFieldsCheck::Field::Current, refused);
    const double amperes = currentAmperes(fields.current, fields.currentUnitRow);
    if (const QString refused = currentRangeError(amperes); !refused.isEmpty())
        return refuse(RunFieldsCheck::Field::Current, refused);
    ParsedProgram program = runFieldsProgram(fields, check.units);
    // The parser's error follows a translated heading.
    if (!program.ok())
        return refuse(RunFieldsCheck::Field::Program,
                      QCoreApplication::translate("RunFields", "The current program cannot run.\n\n") +
                          program.error);
    check.request = {amperes,
                     std::move(program.steps),
                     fields.axes.potentialSpan,
                     fields.workingModeRow,
                     fields.axes.timeMax,
                     fields.stopIfMaxTime};
    return check;
}
