// The fields of a run as the user gave them, in the window's controls or in
// the options of `stepvane measure`, turned into the run's request: the
// checks in one order, with one set of messages, for both.
#pragma once

#include "core/axisstate.h"
#include "core/currentprogram.h"
#include "engine/runengine.h"

#include <QString>
#include <QStringList>

struct RunFields {
    QString current;         // the current field's text; empty runs the program
    int currentUnitRow = -1; // row of the current unit selector
    QStringList program;     // the program's lines (read only when current is empty)
    QString programRefused;  // why the program was refused before its lines were read
    AxisState axes;          // as the axis fields give them
    QString potentialUnit;   // text of the potential axis's unit
    int workingModeRow = -1;
    bool stopIfMaxTime = false;
};

struct RunFieldsCheck {
    enum class Field { None, Current, Program };
    Field field = Field::None; // the field that refused the run
    QString error;             // why, for the user; "" when the request may go to the engine
    RunRequest request;
    ProgramUnits units; // of the program's numbers without their own
    bool ok() const { return field == Field::None; }
};

// The checks of Run before anything reaches the instrument: the current's
// text, its range, then the program (with the current field empty and a
// program with commands: its lines, then parsed in the fields' units).
RunFieldsCheck checkRunFields(const RunFields& fields);

// The program that a run of these fields would run, or why it cannot: none
// when the current field holds a current or the lines hold no command.
ParsedProgram runFieldsProgram(const RunFields& fields, const ProgramUnits& units);
