#include "ui/fileanalysis.h"

#include "data/pemmeasurement.h"

#include <QObject>

FileTransitions analyseFileTransitions(const QString& path, TransitionMethod method)
{
    FileTransitions out;
    PemMeasurement m;
    if (!readPemMeasurement(path, m, &out.error))
        return out;
    out.read = true;
    out.programError = m.programError;
    out.current = m.current;
    out.analysis = findTransitions(wholeRunCurve(m.points), method);
    if (!m.programSteps.empty()) {
        out.program = analyseProgramSteps(wholeRunCurve(m.points), m.programSteps, method);
        out.programSteps = std::move(m.programSteps);
    }
    return out;
}

QString fileOutcomeText(TransitionOutcome outcome)
{
    switch (outcome) {
    case TransitionOutcome::StillRising: return QObject::tr("No transition: still rising at the end");
    case TransitionOutcome::TooFewPoints: return QObject::tr("Too few points");
    default: return QObject::tr("No transition");
    }
}
