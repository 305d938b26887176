// A .pem file as a measurement without a window: its header applied to the
// fields' defaults, its description and program, its data lines converted
// to points with the units, period and current the header names. What
// `stepvane --analyze` reads, and `stepvane measure --from` repeats.
#pragma once

#include "core/currentprogram.h"
#include "core/datapoint.h"
#include "data/pemfile.h"

#include <QString>
#include <QStringList>

#include <vector>

struct PemMeasurement {
    PemHeaderTexts fields;         // the header's texts over the settings defaults
    QStringList description;       // the "%[Info]" lines
    QStringList program;           // the "%[Program]" lines
    double timeFactor = 1;         // s per time unit
    double potFactor = 1;          // V per potential unit
    double period = 1;             // s
    double current = 0;            // A, every point's
    std::vector<DataPoint> points; // times in s, potentials in V
    // What the run applied, from the file's "%[Applied]" section: the
    // points' currents are rebuilt from it. A file without one (written
    // before files kept it) of a programmed run (current field empty, a
    // program with commands) gets a record rebuilt from its program's steps
    // and points, or, when the program cannot run, programError says why
    // and the currents stay 0. Empty for a constant current without record.
    AppliedRecord applied;
    bool appliedFromFile = false;
    std::vector<ProgramStep> programSteps;
    QString programError;
    // What the user is told about the reading (pemReadNotes): a last line
    // cut off, record lines that could not be read.
    QStringList notes;
};

// Reads the file at `path`. False with the reason in *error when it cannot
// be read, is no regular file, holds no "%[Data]" section or is too large
// for the memory left.
// Header fields apply in file order over the settings' defaults (a unit
// text that names no unit leaves the default unit); the conversion is the
// window's (convertPemPoints); the currents come from the record of what was
// applied, or from the program of a file without one, as when the window
// opens it.
bool readPemMeasurement(const QString& path, PemMeasurement& out, QString* error);
