#include "programanalysis.h"

#include "analysis/analysistext.h"

#include <cmath>

namespace {

QString timeText(double seconds, const CurveSnapshot& curve)
{
    const double factor = curve.axes.TimeFactor > 0 ? curve.axes.TimeFactor : 1.0;
    return QString::number(seconds / factor, 'g', 4) + QLatin1Char(' ') +
        (curve.axes.TimeFactor > 0 ? curve.timeUnit : QStringLiteral("s"));
}

} // namespace

ProgramAnalysis analyseProgramSteps(const CurveSnapshot& curve, const std::vector<ProgramStep>& steps,
                                    TransitionMethod method)
{
    ProgramAnalysis out;
    for (const ProgramStepSpan& span : programStepSpans(steps, curve.points)) {
        const ProgramStep& step = steps[std::size_t(span.step)];
        if (step.kind != ProgramStep::Kind::Level || step.startCurrent == 0 || !(span.end > span.start))
            continue;
        StepTransition t;
        t.step = span.step;
        t.start = span.start;
        t.end = span.end;
        t.current = step.startCurrent;
        if (span.endedByLimit) {
            t.found = true;
            t.atLimit = true;
            t.tau = span.end - span.start;
        } else {
            CurveSnapshot part = curve;
            // The point at the step's start belongs to the step before: it
            // was stored as the step began, with the readings before it.
            part.axes.TimeMin = std::nextafter(span.start, span.end);
            part.axes.TimeMax = span.end;
            const TransitionAnalysis found = findTransitions(part, method);
            if (const Transition* first = found.first()) {
                t.found = true;
                t.tau = first->time - span.start;
                t.transition = *first;
            }
        }
        out.steps.push_back(t);
    }
    for (std::size_t i = 0; i + 1 < out.steps.size(); ++i) {
        const StepTransition& forward = out.steps[i];
        const StepTransition& reverse = out.steps[i + 1];
        if (!forward.found && reverse.step == forward.step + 1 && reverse.found && !reverse.atLimit &&
            forward.current * reverse.current < 0 && reverse.start == forward.end) {
            const double tf = forward.end - forward.start;
            out.reversal = ReversalResult{forward.step, tf, reverse.tau, reverse.tau / tf};
            break;
        }
    }
    return out;
}

QString programAnalysisText(const ProgramAnalysis& analysis, const CurveSnapshot& curve)
{
    if (const auto& r = analysis.reversal)
        return QStringLiteral("Reversal: τr %1 after tf %2, τr/tf %3")
            .arg(timeText(r->reverseTau, curve), timeText(r->forwardTime, curve),
                 QString::number(r->ratio, 'f', 3));
    QStringList parts;
    int more = 0;
    for (const StepTransition& t : analysis.steps) {
        if (!t.found)
            continue;
        if (parts.size() == 3) {
            ++more;
            continue;
        }
        QString text = QStringLiteral("%1 %2: τ %3")
                           .arg(parts.isEmpty() ? QStringLiteral("Step") : QStringLiteral("step"))
                           .arg(t.step + 1)
                           .arg(timeText(t.tau, curve));
        if (t.atLimit)
            text += QStringLiteral(" (at its limit)");
        parts << text;
    }
    if (parts.isEmpty())
        return QStringLiteral("No transition in any step");
    QString text = parts.join(QStringLiteral("; "));
    if (more > 0)
        text += QStringLiteral(", +%1 more").arg(more);
    return text;
}

QString programAnalysisDetails(const ProgramAnalysis& analysis, const CurveSnapshot& curve)
{
    QStringList lines;
    for (const StepTransition& t : analysis.steps) {
        QString line = QStringLiteral("Step %1 (%2, from %3): ")
                           .arg(t.step + 1)
                           .arg(siText(t.current, QStringLiteral("A")), timeText(t.start, curve));
        if (!t.found)
            line += QStringLiteral("no transition");
        else
            line += QStringLiteral("τ %1 after its start").arg(timeText(t.tau, curve)) +
                (t.atLimit ? QStringLiteral(" (at its limit)") : QString());
        lines << line;
    }
    if (analysis.reversal)
        lines << programAnalysisText(analysis, curve);
    if (lines.isEmpty())
        return programAnalysisText(analysis, curve);
    return lines.join(QLatin1Char('\n'));
}
