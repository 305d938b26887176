/*
 * Reads one measurement file, analyses it, and picks the transition it gives the Sand plot.
 * analyseFileTransitions analyses each applied step when the set-point changes and searches the
 * whole curve otherwise, with uncertainties filled in either way. sandRow reads that result and,
 * for a program, takes the first step fit for a Sand point.
 */
#include "commands/fileanalysis.h"

#include "analysis/transitionuncertainty.h"
#include "data/pemmeasurement.h"

#include <QObject>

#include <cmath>

FileTransitions analyseFileTransitions(const QString& path, TransitionMethod method)
{
    FileTransitions out;
    PemMeasurement m;
    // On a failed read the result keeps read false and the reader's error text.
    if (!readPemMeasurement(path, m, &out.error))
        return out;
    out.read = true;
    out.notes = m.notes;
    out.programError = m.programError;
    out.current = m.current;
    const CurveSnapshot curve = wholeRunCurve(m.points, m.applied);
    // Any change in the applied set-points sends the run through step analysis; an empty or
    // constant list is searched as one curve.
    if (!m.applied.empty() && !constantThroughout(m.applied)) {
        out.program = analyseAppliedSteps(curve, m.applied, method);
        addUncertainties(*out.program, curve, method);
    } else {
        out.analysis = findTransitionsWithUncertainty(curve, method);
    }
    out.programSteps = std::move(m.programSteps);
    return out;
}

SandFileRow sandRow(const QString& path, const FileTransitions& file, TransitionMethod method, int* step)
{
    SandFileRow row;
    row.file = path;
    row.method = method;
    // The step index is reset first so that every early return leaves -1.
    if (step)
        *step = -1;
    if (!file.read) {
        row.problem = QObject::tr("Cannot be read: %1").arg(file.error);
        return row;
    }
    row.notes = file.notes;
    row.current = file.current;
    if (!file.programError.isEmpty()) {
        row.problem = QObject::tr("Its current program cannot be run: %1").arg(file.programError);
        return row;
    }
    if (file.program) {
        const ProgramAnalysis& program = *file.program;
        for (std::size_t i = 0; i < program.steps.size(); ++i) {
            const StepTransition& s = program.steps[i];
            const bool reverse = program.reversal && int(i) == program.reversal->forwardStep + 1;
            // A step is skipped when it has no transition, ended at its limit, is a ramp, is a
            // reversal's reverse step, or has a τ not above 0 (a NaN τ fails too). If step 0 ended
            // at its limit and step 1 qualifies, step 1 is the point.
            if (!s.found || s.atLimit || s.ramp() || reverse || !(s.tau > 0))
                continue;
            row.ok = true;
            row.current = s.current;
            row.tau = s.tau;
            row.tauUncertainty = s.tauUncertainty;
            row.product = std::fabs(s.sandQuantity);
            row.productUncertainty = s.sandQuantityUncertainty;
            const Transition* found = program.transitionOf(s);
            row.potential = found ? found->potential : qQNaN();
            if (step)
                *step = int(i);
            return row;
        }
        // With no step fit for the plot, the row shows the first step's current, or 0 for an empty
        // program.
        row.current = program.steps.empty() ? 0.0 : program.steps.front().current;
        row.problem = QObject::tr("No transition in a step of constant current");
        return row;
    }
    const Transition* t = file.analysis.first();
    if (!t) {
        row.problem = fileOutcomeText(file.analysis.outcome);
        return row;
    }
    // A NaN, infinite or non-positive τ gives no point.
    if (!std::isfinite(t->time) || t->time <= 0) {
        row.problem = QObject::tr("No τ by this method");
        return row;
    }
    row.ok = true;
    row.current = t->current;
    row.tau = t->time;
    row.tauUncertainty = t->timeUncertainty;
    row.product = std::fabs(t->sandProduct);
    row.productUncertainty = t->sandProductUncertainty;
    row.potential = t->potential;
    return row;
}

QString fileOutcomeText(TransitionOutcome outcome)
{
    switch (outcome) {
    case TransitionOutcome::StillRising: return QObject::tr("No transition: still rising at the end");
    case TransitionOutcome::TooFewPoints: return QObject::tr("Too few points");
    // Every outcome other than these two reads as plain "No transition".
    default: return QObject::tr("No transition");
    }
}
