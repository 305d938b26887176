/*
 * Builds the texts the user sees around a measurement run, plus two helpers. Each check returns an
 * empty string when nothing is wrong, otherwise a message with the offending numbers formatted in.
 * grownTimeAxisEnd widens a time axis by doubling its span, and programStatus describes the step
 * in force from a ProgramProgress and the run time. Every method is static and keeps no state.
 */
#include "runcontroller.h"

#include <algorithm>
#include <cmath>

#include "core/numbertext.h"

QString RunController::currentTextError(const QString& currentText)
{
    if (currentText.isEmpty() || numtext::parseNumber(currentText).ok())
        return {};
    return QStringLiteral("The current \"%1\" is not a number. Type a number such as 100 "
                          "or -2.5e3, or leave the field empty for a run at 0 A.")
        .arg(currentText);
}

QString RunController::plannedCountError(qint64 planned)
{
    // A negative count stands for one beyond 32 bits, so the text names the limit instead of a
    // number.
    return QStringLiteral("A run of %1 points (time axis maximum / period) does not fit in memory. "
                          "Shorten the time axis or lengthen the period.")
        .arg(planned < 0 ? QStringLiteral("more than 2147483647") : numtext::intText(planned));
}

QString RunController::periodError(double period, double readingTime)
{
    const double shortest = shortestPeriod(readingTime);
    // A shortest period that is not positive, NaN included, lets every period pass; the relative
    // margin lets a typed 0.01 pass against a computed 0.0100000001.
    if (!(shortest > 0) || period >= shortest * (1 - 1e-9)) // the shortest as typed, in its decimals
        return {};
    return QStringLiteral("The period %1 ms is too short for the instrument, whose readings take "
                          "%2 ms: some periods would have no reading at all. The shortest period this "
                          "instrument allows is %3 ms.")
        .arg(QString::number(period * 1e3, 'g', 6), QString::number(readingTime * 1e3, 'g', 3),
             QString::number(shortest * 1e3, 'g', 6));
}

QString RunController::missedPeriodsMessage(qint64 missed, double period)
{
    if (missed <= 0)
        return {};
    return QStringLiteral("%1 of the run's periods (%2 s each) passed without a reading of the "
                          "instrument, so they have no point: the curve has gaps there. No reading "
                          "from another period stands in for them.")
        .arg(numtext::intText(missed), QString::number(period, 'g', 6));
}

QString RunController::endMessage(TickEnd end, qint32 points, const QString& portFailure)
{
    const QString count = numtext::intText(points);
    // Normal endings produce no message; only the failure reasons are reported, each with the
    // point count.
    switch (end) {
    case TickEnd::Continue:
    case TickEnd::PlannedEnd:
    case TickEnd::ProgramEnd: return {};
    case TickEnd::PointLimit:
        return QStringLiteral("The measurement was stopped after %1 points: a measurement holds "
                              "at most 2147483647 points. The points measured are kept.")
            .arg(count);
    case TickEnd::NoMemory:
        return QStringLiteral("The measurement was stopped after %1 points: there is no memory "
                              "for more. The points measured are kept.")
            .arg(count);
    case TickEnd::ClockStopped:
        return QStringLiteral("Timer module error: the instrument clock stopped, so the "
                              "measurement was stopped after %1 points. The points measured "
                              "are kept.")
            .arg(count);
    case TickEnd::ConverterBusy:
        return QStringLiteral("Converter module error: the QLM-640 did not finish a potential "
                              "conversion, so the measurement was stopped after %1 points. The "
                              "points measured are kept.")
            .arg(count);
    case TickEnd::SourceFailed:
        return QStringLiteral("The measurement was stopped after %1 points: %2. The points "
                              "measured before are kept.")
            .arg(count, portFailure);
    }
    // Reached only for a value outside the listed enumerators.
    return {};
}

double RunController::grownTimeAxisEnd(double timeMin, double timeMax, double lastTime)
{
    // The negated comparisons also reject NaN: a NaN lastTime or timeMax leaves the axis as it is.
    if (!(timeMax > timeMin) || !std::isfinite(timeMin) || !std::isfinite(timeMax) || !(lastTime > timeMax))
        return timeMax;
    double end = timeMax;
    // Bounded: each turn doubles the span, so a finite time is passed in
    // well under 2,000 turns.
    for (int turn = 0; turn < 2048 && !(lastTime <= end); ++turn)
        end = timeMin + 2 * (end - timeMin);
    // A span that doubled to infinity falls back to the unchanged axis.
    return std::isfinite(end) ? end : timeMax;
}

QString RunController::programStatus(const std::vector<ProgramStep>& steps, const ProgramProgress& progress,
                                     double t, const ProgramUnits& units)
{
    // -1 before the first step and the step count after the last both fall outside and give no
    // text.
    if (progress.step < 0 || progress.step >= int(steps.size()))
        return {};
    const std::size_t step = std::size_t(progress.step);
    const ProgramStep& s = steps[step];
    // Remaining seconds never go below 0 and are shown with one decimal.
    const QString left = QString::number(std::max(0.0, progress.stepEnd - t), 'f', 1);
    const QString head =
        QStringLiteral("Step %1 of %2: %3").arg(step + 1).arg(steps.size()).arg(s.description(units));
    // A step with a limit also names it, divided by the potential factor so that it reads in the
    // user's unit.
    if (s.limit)
        return head +
            QStringLiteral(", up to %1 s left or until %2 %3")
                .arg(left, QString::number(*s.limit / units.potentialFactor, 'g', 6), units.potentialUnit);
    return head + QStringLiteral(", %1 s left").arg(left);
}
