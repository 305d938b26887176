// The transitions of a measurement file taken whole: the file read as
// `stepvane --analyze` and the Sand plot window read it (every point, no
// damping, the currents from what the run applied, or from the program of a
// file that keeps no record of it), then analysed: step by step when the
// set-point changed during the run, as a whole when it did not.
// Plain code; the one place where the file readers and the analyses meet.
#pragma once

#include "analysis/programanalysis.h"
#include "analysis/transitiontime.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct FileTransitions {
    bool read = false;    // the file could be read as a measurement
    QString error;        // why not
    QString programError; // a programmed run whose program cannot run (its currents are then 0)
    QStringList notes;    // what the reading tells the user (pemReadNotes): a cut last line, bad record lines
    double current = 0;   // A, the file's current field
    TransitionAnalysis analysis;
    // A run whose set-point changed (a program, a current typed during the
    // run): each step's transition, timed from the step's start, and the
    // reversal. None for a run at one current throughout.
    std::optional<ProgramAnalysis> program;
    std::vector<ProgramStep> programSteps;
};

FileTransitions analyseFileTransitions(const QString& path, TransitionMethod method);

// Why a whole file has no transition: "No transition", "No transition:
// still rising at the end", "Too few points".
QString fileOutcomeText(TransitionOutcome outcome);
