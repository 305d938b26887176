/*
 * Reads one measurement file and copies its notes, program error and current into the result. It
 * then analyses the whole-run curve either step by step or as one transition. fileOutcomeText
 * gives the wording for a whole-run outcome.
 */
#include "ui/fileanalysis.h"

#include "data/pemmeasurement.h"

#include <QObject>

FileTransitions analyseFileTransitions(const QString& path, TransitionMethod method)
{
    FileTransitions out;
    PemMeasurement m;
    // On a read failure the result goes back with read still false and the reader's error in it.
    if (!readPemMeasurement(path, m, &out.error))
        return out;
    out.read = true;
    out.notes = m.notes;
    out.programError = m.programError;
    out.current = m.current;
    const CurveSnapshot curve = wholeRunCurve(m.points, m.applied);
    // An empty applied record, or one that constantThroughout accepts, gets the whole-run analysis
    // and leaves program unset.
    if (!m.applied.empty() && !constantThroughout(m.applied))
        out.program = analyseAppliedSteps(curve, m.applied, method);
    else
        out.analysis = findTransitions(curve, method);
    out.programSteps = std::move(m.programSteps);
    return out;
}

QString fileOutcomeText(TransitionOutcome outcome)
{
    switch (outcome) {
    case TransitionOutcome::StillRising: return QObject::tr("No transition: still rising at the end");
    case TransitionOutcome::TooFewPoints: return QObject::tr("Too few points");
    // Every outcome not named above, Found included, reads as a plain "No transition".
    default: return QObject::tr("No transition");
    }
}
