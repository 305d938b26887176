// The transitions of a measurement file taken whole: the file read as
// `stepvane --analyze` and the Sand plot window read it (every point, no
// damping, the currents from what the run applied, or from the program of a
// file that keeps no record of it), then analysed: step by step when the
// set-point changed during the run, as a whole when it did not; every τ
// with its standard uncertainty.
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

// A file's point of the Sand plot: its first transition at a constant
// current, or why there is none.
struct SandFileRow {
    QString file;              // the path as given
    bool ok = false;           // a transition was found
    double current = 0;        // A, in force at the steepest point (the file's current when none was found)
    double tau = 0;            // s
    double tauUncertainty = 0; // s, u(τ)
    double product = 0;        // |i|·τ½, A·s½
    double productUncertainty = 0; // A·s½
    double potential = 0;          // V, the curve at τ
    TransitionMethod method = TransitionMethod::Steepest;
    QString problem;   // why there is no transition (unreadable file, none found)
    QStringList notes; // what the reading tells the user: a cut last line, bad record lines
};

// The Sand plot's point of an analysed file: for a run at one current its
// first transition; for a run whose set-point changed the first step of
// constant current whose own transition was found, timed from its start
// (not one ended at its limit, a ramp, or the reverse step of a reversal).
// `step`, when given, receives that step's index (-1 for none or a run at
// one current).
SandFileRow sandRow(const QString& path, const FileTransitions& file, TransitionMethod method,
                    int* step = nullptr);

// Why a whole file has no transition: "No transition", "No transition:
// still rising at the end", "Too few points".
QString fileOutcomeText(TransitionOutcome outcome);
