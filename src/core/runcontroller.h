// The measurement run as the main window drives it: the checks before it
// starts, whether it is in progress, the tick, and why it ended with what
// the user is told about it (one table from reason to message).
#pragma once

#include "core/measurementrun.h"

#include <QString>

class RunController {
public:
    bool running() const { return running_; }

    // "" when `currentText` may start a run: empty (a deliberate run at
    // 0 A) or a number. A text that is not a number would run the cell at
    // 0 A while the panels and the saved file show the text.
    static QString currentTextError(const QString& currentText);
    // Why a run of `planned` points (-1: more than a 32-bit count) cannot
    // be had.
    static QString plannedCountError(qint64 planned);

    // Starts the store for `planned` points and marks the run started;
    // false (nothing changed) when that room cannot be had.
    bool start(MeasurementStore& store, qint64 planned);
    void stop() { running_ = false; }

    // A programmed run follows `steps`; none: a constant-current run.
    void setProgram(std::vector<ProgramStep> steps) { program_ = ProgramRun(std::move(steps)); }
    ProgramRun* program() { return program_.empty() ? nullptr : &program_; }
    const ProgramRun* program() const { return program_.empty() ? nullptr : &program_; }
    // "Step 2 of 5: Level -100 nA, 12.3 s left" at run time `t`; empty
    // without a program or once it has ended.
    QString programStatus(double t, const ProgramUnits& units) const;

    TickEnd tick(MeasurementStore& store, AcquisitionSource& source, const TickInputs& in, PointSink& sink,
                 const MonotonicClock& clock)
    {
        return acquisitionTick(store, source, in, sink, clock);
    }

    // What the user is told when a tick ended the run after `points`
    // points; `portFailure` is the port's reason for SourceFailed. "" for
    // Continue and PlannedEnd (the run ended as planned).
    static QString endMessage(TickEnd end, qint32 points, const QString& portFailure);

    // The time axis of a run that goes on past its end turns over like a
    // chart recorder's page: the span from `timeMin` doubles until it holds
    // `lastTime`. `timeMax` when the point is still on the axis, or when the
    // axis runs backwards or is not finite.
    static double grownTimeAxisEnd(double timeMin, double timeMax, double lastTime);

private:
    bool running_ = false;
    ProgramRun program_;
};
