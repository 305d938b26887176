/*
 * Splits a run into the stretches under one set-point and finds the transition in each one, then
 * formats the results. analyseAppliedSteps walks the record's segments twice, once to count and
 * reserve room and once to analyse. It takes a limit-ended stretch's length as τ, and otherwise
 * searches a copy of the curve whose time axis is narrowed to the stretch. It then looks for a
 * forward/reverse pair of Level steps. analyseProgramSteps first builds a record from a program.
 * The text functions read the result; uncertainties are NaN until filled in elsewhere, and the
 * texts then show plain values.
 */
#include "programanalysis.h"

#include "analysis/analysistext.h"
#include "analysis/transitionuncertainty.h"
#include "core/numbertext.h"

#include <algorithm>
#include <cmath>

// A step costs a few points: a record of a million changes is read and
// analysed in a few times the memory of a million points.
static_assert(sizeof(StepTransition) <= 4 * sizeof(DataPoint));

namespace {

using Kind = AppliedChange::Kind;

// Four significant digits, trailing zeros kept: "11.00 s", not "11 s".
QString timeText(double seconds, const CurveSnapshot& curve)
{
    // Without a positive time factor both the factor (1) and the unit ("s") fall back together, so
    // the number and the unit always agree: 18 s with factor 60 and "min" gives "0.3000 min".
    const double factor = curve.axes.timeFactor > 0 ? curve.axes.timeFactor : 1.0;
    const QString unit =
        curve.axes.timeFactor > 0 && !curve.timeUnit.isEmpty() ? curve.timeUnit : QStringLiteral("s");
    const double value = seconds / factor;
    // Zero is written as a bare "0" rather than through the four-digit formatting.
    const QString number = value == 0 ? QStringLiteral("0") : numtext::formatStr(value, 4);
    return number + QLatin1Char(' ') + unit;
}

// A time with its standard uncertainty, when that is known.
QString timeText(double seconds, double uncertainty, const CurveSnapshot& curve)
{
    // The !(uncertainty > 0) test also rejects 0 and negative values, which leave the time without
    // "±".
    if (!std::isfinite(uncertainty) || !(uncertainty > 0))
        return timeText(seconds, curve);
    const double factor = curve.axes.timeFactor > 0 ? curve.axes.timeFactor : 1.0;
    const QString unit =
        curve.axes.timeFactor > 0 && !curve.timeUnit.isEmpty() ? curve.timeUnit : QStringLiteral("s");
    // Gets the seconds and the divisor, so the conversion matches the plain timeText.
    return valueWithUncertainty(seconds, uncertainty, factor, unit);
}

QString ratioText(const ReversalResult& r)
{
    // Without an uncertainty the ratio has three decimals: 6.01 / 18 gives "0.334".
    if (!std::isfinite(r.ratioUncertainty) || !(r.ratioUncertainty > 0))
        return QString::number(r.ratio, 'f', 3);
    return valueWithUncertainty(r.ratio, r.ratioUncertainty, 1.0, QString());
}

// What flowed in a stretch, for the details: "Level -100.0 nA",
// "Linear from 0 A at 10.00 nA/s", "Current 600.0 nA".
QString flowText(const StepTransition& t)
{
    if (t.ramp())
        return QStringLiteral("Linear from %1 at %2")
            .arg(siText(t.current, QStringLiteral("A")), siText(t.slope, QStringLiteral("A/s")));
    return appliedKindName(t.kind) + QLatin1Char(' ') + siText(t.current, QStringLiteral("A"));
}

QString endText(const StepTransition& t)
{
    // Tested before atLimit, because analyseAppliedSteps sets firstReading only together with
    // atLimit.
    if (t.firstReading)
        return QStringLiteral(" (at its limit, at its first reading: the limit was passed already)");
    return t.atLimit ? QStringLiteral(" (at its limit)") : QString();
}

} // namespace

double rampSandQuantity(double current, double slope, double tau)
{
    // The !(tau >= 0) test rejects a negative τ and NaN alike.
    if (!(tau >= 0))
        return std::nan("");
    const double root = std::sqrt(tau);
    // For example, current 100 nA, slope 0 and τ 4 s give 200 nA·s½; current 0, slope 3 nA/s and τ
    // 4 s give (2/3)·3e-9·4·2 = 16 nA·s½.
    return current * root + (2.0 / 3.0) * slope * tau * root;
}

ProgramAnalysis analyseAppliedSteps(const CurveSnapshot& curve, std::span<const AppliedChange> record,
                                    TransitionMethod method)
{
    ProgramAnalysis out;
    // The end of the last segment; 0 for an empty store.
    const double lastTime = curve.points.empty() ? 0.0 : curve.points.back().time;
    // The stretches one at a time, the steps' room taken once: a record of
    // many changes costs its steps and nothing beside them.
    const auto analysed = [&](const AppliedSegment& span) {
        const AppliedChange& c = span.change;
        // A Linear step from 0 A has a current of 0 but a slope, so it is kept; a stretch with
        // neither, or with no length, is skipped. The positive length also keeps tf above 0 in the
        // reversal ratio.
        return span.flowing() && !(c.current == 0 && c.slope == 0) && span.end > span.start;
    };
    std::size_t count = 0;
    for (std::size_t i = 0; i < record.size(); ++i)
        count += analysed(appliedSegmentAt(record, i, lastTime)) ? 1 : 0;
    out.steps.reserve(count);
    // A copy whose axes are narrowed for each stretch; the caller's curve is never changed.
    CurveSnapshot part = curve;
    part.applied = record; // where each current began, also for a file without a record
    for (std::size_t i = 0; i < record.size(); ++i) {
        const AppliedSegment span = appliedSegmentAt(record, i, lastTime);
        if (!analysed(span))
            continue;
        const AppliedChange& c = span.change;
        StepTransition t;
        t.step = c.step;
        t.line = c.line;
        t.kind = c.kind;
        t.start = span.start;
        t.end = span.end;
        t.current = c.current;
        t.slope = c.slope;
        // A stretch ended by its limit is not searched: its whole length is τ.
        if (span.endedByLimit) {
            t.found = true;
            t.atLimit = true;
            t.firstReading = span.endedAtFirstReading;
            t.tau = span.end - span.start;
            // A point stands for the period that ends at its time: the first
            // at or after the limit holds the reading that passed it.
            const auto at = std::lower_bound(curve.points.begin(), curve.points.end(), span.end,
                                             [](const DataPoint& p, double v) { return p.time < v; });
            // lower_bound finds the first point at or after the end; past the last point, the last
            // point stands in.
            if (!curve.points.empty())
                t.potential = (at == curve.points.end() ? curve.points.back() : *at).potential;
        } else {
            // The point at the step's start belongs to the step before: it
            // was stored as the step began, with the readings before it.
            part.axes.timeMin = std::nextafter(span.start, span.end);
            part.axes.timeMax = span.end;
            TransitionAnalysis found = findTransitions(part, method);
            // Only the first transition of the stretch is kept. Its τ is counted from the
            // stretch's start, and the transition is moved into out.transitions, with its index
            // stored in the step.
            if (const Transition* first = found.first(); first && std::isfinite(first->time)) {
                t.found = true;
                t.tau = first->time - span.start;
                t.potential = first->potential;
                t.transition = int(out.transitions.size());
                out.transitions.push_back(std::move(found.transitions.front()));
            }
        }
        if (t.found)
            t.sandQuantity = rampSandQuantity(t.current, t.slope, t.tau);
        out.steps.push_back(t);
    }
    for (std::size_t i = 0; i + 1 < out.steps.size(); ++i) {
        const StepTransition& forward = out.steps[i];
        const StepTransition& reverse = out.steps[i + 1];
        // The pair must be adjacent Level steps: the forward one without a transition, the reverse
        // one with a searched transition (not at a limit) and a current of opposite sign (the
        // product is below 0, so neither is 0), starting exactly where the forward one ended. With
        // tf 18 s and τr 6.01 s the ratio is 0.334. Only the first such pair counts.
        const bool level = forward.kind == Kind::Level && reverse.kind == Kind::Level;
        if (level && !forward.found && reverse.found && !reverse.atLimit &&
            forward.current * reverse.current < 0 && reverse.start == forward.end) {
            const double tf = forward.end - forward.start;
            out.reversal = ReversalResult{int(i), tf, reverse.tau, reverse.tau / tf};
            break;
        }
    }
    return out;
}

ProgramAnalysis analyseProgramSteps(const CurveSnapshot& curve, const std::vector<ProgramStep>& steps,
                                    TransitionMethod method)
{
    return analyseAppliedSteps(curve, recordFromProgram(steps, curve.points), method);
}

QString stepName(const StepTransition& step, const CurveSnapshot& curve)
{
    // A program step is named by its number; otherwise a current typed after 0 is named by its
    // time, and one from 0 by "from the start".
    if (step.step > 0)
        return QStringLiteral("Step %1 (%2)").arg(step.step).arg(appliedKindName(step.kind));
    if (step.start > 0)
        return QStringLiteral("Current typed at %1").arg(timeText(step.start, curve));
    return QStringLiteral("Current from the start");
}

QString programAnalysisText(const ProgramAnalysis& analysis, const CurveSnapshot& curve)
{
    // A reversal replaces the step list entirely in the one-line text.
    if (const auto& r = analysis.reversal)
        return QStringLiteral("Reversal: τr %1 after tf %2, τr/tf %3")
            .arg(timeText(r->reverseTau, r->reverseTauUncertainty, curve), timeText(r->forwardTime, curve),
                 ratioText(*r));
    QStringList parts;
    int more = 0;
    for (const StepTransition& t : analysis.steps) {
        if (!t.found)
            continue;
        // Only the first three steps with a transition are written; the rest are counted for ", +N
        // more".
        if (parts.size() == 3) {
            ++more;
            continue;
        }
        const QString name = t.step > 0 ? QStringLiteral("step %1").arg(t.step)
                                        : QStringLiteral("current from %1").arg(timeText(t.start, curve));
        QString text = QStringLiteral("%1: τ %2").arg(name, timeText(t.tau, t.tauUncertainty, curve));
        // Only the first part is capitalised, since later parts follow "; ".
        if (parts.isEmpty())
            text[0] = text[0].toUpper();
        if (t.firstReading)
            text += QStringLiteral(" (at its limit, at its first reading)");
        else if (t.atLimit)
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
        // Stops after ProgramDetailsMaxSteps lines and states how many steps remain.
        if (std::size_t(lines.size()) == ProgramDetailsMaxSteps) {
            // A text for reading: a record of a million changes would make
            // it a hundred megabytes, redrawn with every change of the axes.
            lines << QStringLiteral("+%1 more steps (stepvane --analyze lists every one)")
                         .arg(analysis.steps.size() - ProgramDetailsMaxSteps);
            break;
        }
        const QString name = t.step > 0 ? QStringLiteral("Step %1").arg(t.step) : QStringLiteral("Current");
        QString line = QStringLiteral("%1 (%2, from %3): ").arg(name, flowText(t), timeText(t.start, curve));
        if (!t.found) {
            line += QStringLiteral("no transition");
        } else {
            line += QStringLiteral("τ %1 after its start").arg(timeText(t.tau, t.tauUncertainty, curve)) +
                endText(t);
            // The formula shown drops the i0 term when the ramp starts from 0 A.
            if (t.ramp())
                line += QStringLiteral(", ramp Sand quantity %1 %2")
                            .arg(t.current == 0 ? QStringLiteral("(2/3)·β·τ^(3/2)")
                                                : QStringLiteral("i0·τ½ + (2/3)·β·τ^(3/2)"),
                                 siUncertainText(t.sandQuantity, t.sandQuantityUncertainty,
                                                 QStringLiteral("A·s½")));
            else
                line += QStringLiteral(", i·τ½ %1")
                            .arg(siUncertainText(t.sandQuantity, t.sandQuantityUncertainty,
                                                 QStringLiteral("A·s½")));
        }
        lines << line;
    }
    if (analysis.reversal)
        lines << programAnalysisText(analysis, curve);
    // With no steps there are no lines, and the one-line text gives "No transition in any step".
    if (lines.isEmpty())
        return programAnalysisText(analysis, curve);
    return lines.join(QLatin1Char('\n'));
}
