// The measurement run as the main window drives it: the checks before it
// starts, whether it is in progress, the tick, and why it ended with what
// the user is told about it (one table from reason to message).
#pragma once

#include "core/measurementrun.h"

#include <QString>

// Where a programmed run stands: the step in force (-1 before the first,
// the count of steps once it has ended) and that step's programmed end (s).
struct ProgramProgress {
    int step = -1;
    double stepEnd = 0;
};

class RunController {
public:
    // "" when `currentText` may start a run: empty (a deliberate run at
    // 0 A) or a number. A text that is not a number would run the cell at
    // 0 A while the panels and the saved file show the text.
    static QString currentTextError(const QString& currentText);
    // Why a run of `planned` points (-1: more than a 32-bit count) cannot
    // be had.
    static QString plannedCountError(qint64 planned);
    // Why a period of `period` seconds cannot be measured by an instrument
    // whose readings take `readingTime` seconds (a period shorter than
    // shortestPeriod() would have periods without any reading); "" when it can.
    static QString periodError(double period, double readingTime);

    // "Step 2 of 5: Level -100 nA, 12.3 s left" at run time `t`; empty
    // without a program or once it has ended.
    static QString programStatus(const std::vector<ProgramStep>& steps, const ProgramProgress& progress,
                                 double t, const ProgramUnits& units);

    // What the user is told when a tick ended the run after `points`
    // points; `portFailure` is the port's reason for SourceFailed. "" for
    // Continue and PlannedEnd (the run ended as planned).
    static QString endMessage(TickEnd end, qint32 points, const QString& portFailure);
    // What the user is told at the end of a run in which `missed` periods
    // of `period` seconds passed without a reading; "" when none did.
    static QString missedPeriodsMessage(qint64 missed, double period);

    // The time axis of a run that goes on past its end turns over like a
    // chart recorder's page: the span from `timeMin` doubles until it holds
    // `lastTime`. `timeMax` when the point is still on the axis, or when the
    // axis runs backwards or is not finite.
    static double grownTimeAxisEnd(double timeMin, double timeMax, double lastTime);
};
