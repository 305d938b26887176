// The measurement run as the main window shows it: Run reads the fields and
// asks the run engine, which measures on its own thread; the refresh timer
// draws what came, the panels follow at most ten times a second of the
// run's time, and the end of a run is shown with what the user is told.
#include "core/mobrixtypes.h"
#include "core/numbertext.h"
#include "platformservices.h"
#include "prompts.h"
#include "mainwindow.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTimer>

namespace {

const QString ErrorTitle = QStringLiteral("Error");

// Seconds of the run's time between two showings of the last point in the panels.
constexpr double PanelInterval = 0.1;

} // namespace

// The units of numbers without their own: the current field's and the
// potential axis's.
ProgramUnits MainWindow::programUnits() const
{
    return ::programUnits(currentUnitBox->currentIndex(), axes_.potFactor, potentialUnitBox->currentText());
}

// The fields of a run as they stand. With the current field empty the
// program memo holds the run's program.
RunFields MainWindow::runFields() const
{
    RunFields fields;
    fields.current = currentEdit->text();
    fields.currentUnitRow = currentUnitBox->currentIndex();
    fields.axes = axes_;
    fields.potentialUnit = potentialUnitBox->currentText();
    fields.workingModeRow = modeBox->currentIndex();
    fields.stopIfMaxTime = stopAtAxisEndAction->isChecked();
    if (!fields.current.isEmpty())
        return fields;
    fields.programRefused = programMemo->programRefusal();
    if (fields.programRefused.isEmpty())
        fields.program = programMemo->lines();
    return fields;
}

// The run's program, the one place that says which it is (Run, the
// analyses, the report): none for a constant current or a memo without a
// command, else the steps or why the program cannot run.
ParsedProgram MainWindow::runProgram() const { return runFieldsProgram(runFields(), programUnits()); }

// From Run, once the instrument is ready, until the run ends.
bool MainWindow::runInProgress() const { return engine_.running(); }

// Run is offered while idle, Stop while a run is in progress.
void MainWindow::setRunControls(bool running)
{
    runButton->setEnabled(!running);
    runAction->setEnabled(!running);
    stopButton->setEnabled(running);
    stopAction->setEnabled(running);
    setSetupCommandsForRun(running);
}

// The checks in the order a run needs them; the unsaved-data question comes
// before anything touches the instrument.
void MainWindow::onRunClicked()
{
    // The planned length, the potential range and the unit of the program's
    // limits follow the axis fields as they stand, also when their redraw
    // is still pending (the question below changes none of them).
    applyAxisFields();
    const RunFieldsCheck check = checkRunFields(runFields());
    if (!check.ok()) {
        context_.prompts->error(ErrorTitle, check.error);
        return;
    }
    if (!confirmUnsavedData())
        return;
    if (const QString refused = engine_.start(check.request); !refused.isEmpty()) {
        context_.prompts->error(ErrorTitle, refused);
        return;
    }
    showRunStarted();
}

void MainWindow::showRunStarted()
{
    setWindowTitle(QStringLiteral("Stepvane"));
    runStatusPanel->setText(tr("Measuring"));
    setRunControls(true);
    panelTime_ = -PanelInterval;
    committedCurrent_ = currentValue_;
    runNotice_.clear();
    // An empty field is a run at 0 A (without a program): the panel says so.
    currentPanel->setText(currentText(currentValue_));
    if (const std::vector<ProgramStep>& steps = engine_.programSteps(); !steps.empty()) {
        currentPanel->setText(currentText(engine_.startCurrent()));
        statusBar()->showMessage(
            RunController::programStatus(steps, {0, steps.front().duration}, 0.0, programUnits()));
    }
    refreshTimer->start();
    redraw();
    refreshTick(); // a journal that could not be started is said at once
}

// A current in the current field's unit: "-100 nA".
QString MainWindow::currentText(double amperes) const
{
    const ProgramUnits units = programUnits();
    return numtext::significantText(amperes / units.currentFactor, 4) + QLatin1Char(' ') + units.currentUnit;
}

// A current typed during a run at constant current goes out once it is
// committed; the status bar says when the run applied it (showDelivery).
void MainWindow::applyTypedCurrent()
{
    if (!runInProgress() || currentValue_ == committedCurrent_)
        return;
    if (!engine_.programSteps().empty()) {
        statusBar()->showMessage(
            tr("The current program drives this run: a typed current is not applied until the next run."));
        return;
    }
    if (const QString refused = RunController::currentTextError(currentEdit->text()); !refused.isEmpty()) {
        statusBar()->showMessage(tr("Not applied: %1").arg(refused));
        return;
    }
    if (const QString refused = currentRangeError(currentValue_); !refused.isEmpty()) {
        statusBar()->showMessage(tr("Not applied: %1").arg(refused));
        return;
    }
    committedCurrent_ = currentValue_;
    engine_.setCurrent(currentValue_, axes_.potentialSpan, modeBox->currentIndex());
}

void MainWindow::onStopClicked()
{
    if (runInProgress())
        showDelivery(engine_.stop());
}

// The refresh of a run: what the acquisition measured since the last one;
// after the run, how the finishing of its journal goes.
void MainWindow::refreshTick()
{
    if (runInProgress() || engine_.journalBusy())
        showDelivery(engine_.deliver());
    if (!runInProgress() && !engine_.journalBusy())
        refreshTimer->stop();
}

// What the run applied since the last delivery, as far as the user is to
// hear of it: a typed current and when it went out, a step that ended at
// the first reading it took (its limit was passed already).
void MainWindow::showChanges(const AppliedRecord& changes)
{
    for (const AppliedChange& c : changes) {
        const QString at = numtext::fixedText(c.time / axes_.timeFactor, axes_.timeDecimals) +
            QLatin1Char(' ') + timeUnitBox->currentText();
        if (c.cause == AppliedChange::Cause::Typed) {
            runNotice_ = tr("Current %1 applied at %2 of the run.").arg(currentText(c.current), at);
            runNoticeUntil_ = qInf();
        } else if (c.firstReading) {
            // A limit ends one step: the one before the step this change began.
            const int ended =
                c.cause == AppliedChange::Cause::End ? int(engine_.programSteps().size()) : c.step - 1;
            runNotice_ =
                tr("Step %1 ended at its first reading at %2: its potential limit was passed already.")
                    .arg(ended)
                    .arg(at);
            runNoticeUntil_ = c.time + 5.0;
        } else {
            continue;
        }
        statusBar()->showMessage(runNotice_);
    }
}

void MainWindow::showDelivery(const RunDelivery& delivery)
{
    showChanges(delivery.changes);
    const std::span<const DataPoint> points = engine_.document().points().span();
    for (qint32 i = delivery.first; i < delivery.first + delivery.count; ++i)
        drawPoint(points[std::size_t(i)].time, points[std::size_t(i)].current,
                  points[std::size_t(i)].potential);
    if (delivery.count > 0 && !delivery.ended) {
        const qint32 last = delivery.first + delivery.count - 1;
        showPointInPanels(points[std::size_t(last)], last);
        const double now = points[std::size_t(last)].time;
        if (const std::vector<ProgramStep>& steps = engine_.programSteps(); !steps.empty()) {
            const QString status =
                RunController::programStatus(steps, delivery.progress, now, programUnits());
            statusBar()->showMessage(now < runNoticeUntil_ && !runNotice_.isEmpty()
                                         ? runNotice_ + QLatin1Char(' ') + status
                                         : status);
        }
    }
    if (!delivery.journalStatus.isEmpty())
        statusBar()->showMessage(delivery.journalStatus);
    if (!delivery.journalError.isEmpty())
        context_.prompts->error(ErrorTitle, delivery.journalError);
    if (delivery.ended)
        showRunEnded(delivery.end);
    else
        growTimeAxis();
}

void MainWindow::showRunEnded(const RunEnd& end)
{
    context_.platform->beep();
    // The refresh goes on while the journal is being finished.
    if (!engine_.journalBusy())
        refreshTimer->stop();
    setRunControls(false);
    for (QLabel* panel :
         {pointCountPanel, analysisPanel, runStatusPanel, timePanel, currentPanel, potentialPanel})
        panel->clear();
    showAnalysis();
    redraw(); // the finished curve with what the analysis draws over it
    if (examine_.zoomed())
        runStatusPanel->setText(tr("Zoom"));
    const QString missed =
        RunController::missedPeriodsMessage(end.missedPeriods, engine_.document().period());
    if (end.reason == TickEnd::ProgramEnd)
        statusBar()->showMessage(runNotice_.isEmpty() || runNoticeUntil_ == qInf()
                                     ? tr("The current program has ended.")
                                     : runNotice_ + QLatin1Char(' ') + tr("The current program has ended."));
    else if (!missed.isEmpty())
        statusBar()->showMessage(tr("%1 periods without a reading: the curve has gaps there.")
                                     .arg(numtext::intText(end.missedPeriods)));
    QString message = end.message;
    if (!missed.isEmpty())
        message += (message.isEmpty() ? QString() : QStringLiteral("\n\n")) + missed;
    if (!message.isEmpty())
        context_.prompts->error(ErrorTitle, message);
}

// A run that goes on past the end of the time axis turns the page: the end
// doubles and the axis texts follow, so the curve never runs off the plot.
// "Stop if max time" ends the run there instead; a zoomed view is left as
// the user made it.
void MainWindow::growTimeAxis()
{
    const std::span<const DataPoint> points = engine_.document().points().span();
    if (points.empty() || stopAtAxisEndAction->isChecked() || examine_.zoomed() || !(axes_.timeFactor > 0))
        return;
    const double end = RunController::grownTimeAxisEnd(axes_.timeMin, axes_.timeMax, points.back().time);
    if (end == axes_.timeMax)
        return;
    timeMaxEdit->setText(QString::number(end / axes_.timeFactor, 'g', 12));
    drawGraph(); // at once: the live points that follow continue on the new axis
}

// The last point, when a tenth of a second of the run has passed since the
// panels last showed one. Short periods leave the panels alone, so that text
// output does not slow the window.
void MainWindow::showPointInPanels(const DataPoint& point, qint32 index)
{
    if (!(engine_.document().period() >= 0.01) || point.time - panelTime_ < PanelInterval)
        return;
    panelTime_ = point.time;
    timePanel->setText(numtext::fixedText(point.time / axes_.timeFactor, axes_.timeDecimals) +
                       QLatin1Char(' ') + timeUnitBox->currentText());
    potentialPanel->setText(numtext::fixedText(point.potential / axes_.potFactor, axes_.potDecimals) +
                            QLatin1Char(' ') + potentialUnitBox->currentText());
    pointCountPanel->setText(numtext::intText(index));
    if (!engine_.programSteps().empty())
        currentPanel->setText(currentText(point.current));
}
