// The measurement run and the instrument operations of the main window.
#include "core/mobrixtypes.h"
#include "core/numbertext.h"
#include "instrument/mobrixports.h"
#include "platformservices.h"
#include "prompts.h"
#include "sdimain.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTimer>

namespace {

// The instrument as the acquisition tick reads it, over the port it reads.
class InstrumentSource final : public AcquisitionSource {
public:
    InstrumentSource(InstrumentOps& ops, const PortIo& port) : ops_(ops), port_(port) {}
    double deviceGetTime() override { return ops_.deviceGetTime(); }
    double getPotential() override { return ops_.getPotential(); }
    bool failed() const override { return port_.failed(); }

private:
    InstrumentOps& ops_;
    const PortIo& port_;
};

// A programmed run's set-points, put out by the instrument.
class InstrumentProgramOutput final : public ProgramOutput {
public:
    InstrumentProgramOutput(InstrumentOps& ops, int workingModeRow) : ops_(ops), mode_(workingModeRow) {}
    void beginStep(const ProgramStep& step) override
    {
        ops_.beginProgramStep(step.rangeCurrent(), step.open(), mode_);
    }
    void putCurrent(double amperes) override { ops_.putProgramCurrent(amperes); }

private:
    InstrumentOps& ops_;
    int mode_;
};

const QString ErrorTitle = QStringLiteral("Error");

} // namespace

// The program memo's lines.
QStringList TSDIAppForm::programLines() const
{
    QString text = Memo2->toPlainText();
    if (text.isEmpty())
        return {};
    return text.split(QLatin1Char('\n'));
}

// The units of numbers without their own: the current field's and the
// potential axis's.
ProgramUnits TSDIAppForm::programUnits() const
{
    ProgramUnits units;
    const int row = ComboBox6->currentIndex();
    if (row >= 0 && std::size_t(row) < mobrix::CurrentUnitFactors.size()) {
        units.currentFactor = mobrix::CurrentUnitFactors[std::size_t(row)];
        units.currentUnit = ComboBox6->currentText();
    }
    if (Axes.PotFactor > 0) {
        units.potentialFactor = Axes.PotFactor;
        units.potentialUnit = ComboBox1->currentText();
    }
    return units;
}

// With the current field empty the program memo is the run's program, when
// it holds a command. "" and the steps (none for a constant-current run),
// or why the program cannot run.
ParsedProgram TSDIAppForm::runProgram() const
{
    if (!Edit8->text().isEmpty() || !programHasCommands(programLines()))
        return {};
    return parseCurrentProgram(programLines(), programUnits());
}

// From Run, once the instrument is ready, until Stop.
bool TSDIAppForm::runInProgress() const { return run_.running(); }

// Run is offered while idle, Stop while a run is in progress.
void TSDIAppForm::setRunControls(bool running)
{
    BitBtn1->setEnabled(!running);
    Run1->setEnabled(!running);
    BitBtn3->setEnabled(running);
    Stop1->setEnabled(running);
    setSetupCommandsForRun(running);
}

void TSDIAppForm::SetPort(quint8 address, quint8 value) { busWrite(PortDriver->backend(), address, value); }

quint8 TSDIAppForm::ReadPort(quint8 address) { return busRead(PortDriver->backend(), address); }

QString TSDIAppForm::portFailureText() const
{
    if (!PortDriver || PortDriver->IsOpen())
        return {};
    QString text = PortDriver->openFailure();
    // The line on standard error names the program; the window needs not.
    const QString program = QStringLiteral("stepvane: ");
    if (text.startsWith(program))
        text.remove(0, program.size());
    return text;
}

// A port that could not be opened is the likely cause of a missing module:
// its reason and fix follow the message.
bool TSDIAppForm::DeviceReady()
{
    const int error = Instrument->readyError();
    if (error != 0) {
        QString message = InstrumentOps::readyMessage(error);
        if (const QString port = portFailureText(); !port.isEmpty())
            message += QStringLiteral("\n\n") + port;
        context_.prompts->error(ErrorTitle, message);
    }
    return error == 0;
}

void TSDIAppForm::DeviceOn()
{
    Instrument->deviceOn(CurrentValue, Axes.PotentialSpan, ComboBox5->currentIndex());
}

void TSDIAppForm::DeviceOff()
{
    Instrument->deviceOff();
    context_.platform->beep();
}

double TSDIAppForm::DeviceGetTime() { return Instrument->deviceGetTime(); }

double TSDIAppForm::GetPotential() { return Instrument->getPotential(); }

void TSDIAppForm::BitBtn1Click()
{
    if (const QString refused = RunController::currentTextError(Edit8->text()); !refused.isEmpty()) {
        context_.prompts->error(ErrorTitle, refused);
        return;
    }
    XYFactors(); // the potential axis's unit for the program's limits
    ParsedProgram program = runProgram();
    if (!program.ok()) {
        context_.prompts->error(ErrorTitle, tr("The current program cannot run.\n\n") + program.error);
        return;
    }
    if (!ConfirmUnsavedData())
        return;
    // A port access that failed before (a run stopped by it) does not stop
    // this run: if the port is still gone, the probes say so.
    PortDriver->backend().clearFailure();
    if (!DeviceReady())
        return;
    // The planned length and the potential range follow the axis fields as
    // they stand, also when their redraw is still pending.
    XYFactors();
    // The store is made before anything of the run changes, so a planned
    // count that cannot be had leaves the previous points and the idle state.
    const qint64 planned = plannedPointCount(Axes.TimeMax, document_.period());
    if (!run_.start(document_.store(), planned)) {
        context_.prompts->error(ErrorTitle, RunController::plannedCountError(planned));
        return;
    }
    journal(JournalEvent::RunStarted);
    setWindowTitle(QStringLiteral("Stepvane"));
    Panel5->setText(tr("Measuring"));
    setRunControls(true);
    // The run's points are unsaved as they come (the tick says so); until
    // the first one there is nothing to lose.
    document_.setSaved(true);
    // An empty field is a run at 0 A (without a program): the panel says so.
    Panel7->setText(Edit8->text().isEmpty() ? currentText(0.0)
                                            : Edit8->text() + QLatin1Char(' ') + ComboBox6->currentText());
    SetCurrent();
    const bool programmed = !program.steps.empty();
    run_.setProgram(std::move(program.steps));
    DeviceOn();
    if (programmed) {
        // The first step goes out at the run's time 0, with the timer.
        InstrumentProgramOutput output(*Instrument, ComboBox5->currentIndex());
        startProgram(document_.store(), *run_.program(), output);
        Panel7->setText(currentText(document_.store().CurrentInForce));
        statusBar()->showMessage(run_.programStatus(0, programUnits()));
    }
    Timer1->start();
    // The first tick reads as soon as the window is back in its event loop,
    // not one timer interval after the clock started: the periods before the
    // first reading would otherwise be filled, one reading each, with the
    // potential of 0.11 s later (a flat start, and a false rise after it).
    QTimer::singleShot(0, this, [this] {
        if (runInProgress())
            Timer1Timer();
    });
    Redraw();
}

// A current in the current field's unit: "-100 nA".
QString TSDIAppForm::currentText(double amperes) const
{
    const ProgramUnits units = programUnits();
    return QString::number(amperes / units.currentFactor, 'g', 4) + QLatin1Char(' ') + units.currentUnit;
}

void TSDIAppForm::BitBtn3Click()
{
    if (!runInProgress())
        return;
    DeviceOff();
    Timer1->stop();
    run_.stop();
    journal(JournalEvent::RunStopped);
    setRunControls(false);
    for (QLabel* panel : {Panel3, Panel4, Panel5, Panel6, Panel7, Panel8})
        panel->clear();
    ShowAnalysis();
    Redraw(); // the finished curve with what the analysis draws over it
    if (examine_.zoomed())
        Panel5->setText(tr("Zoom"));
}

void TSDIAppForm::Timer1Timer()
{
    struct WindowSink final : PointSink {
        TSDIAppForm& w;
        explicit WindowSink(TSDIAppForm& form) : w(form) {}
        void pointStored(const TDataPoint& p, qint32 index) override
        {
            // A point stored after a save awaits saving: New, Exit and Run ask
            // again. The title keeps the name of the last save.
            w.document_.setSaved(false);
            w.showPointInPanels(p, index);
            w.DrawPoint(p.Time, p.Current, p.Potential);
        }
    } sink(*this);
    InstrumentSource source(*Instrument, PortDriver->backend());
    TickInputs in;
    in.currentValue = CurrentValue;
    in.potentialZero = Instrument->PotentialZero;
    in.potentialScale = Instrument->PotentialScale;
    in.timeMax = Axes.TimeMax;
    in.stopIfMaxTime = StopIfMaxTime->isChecked();
    InstrumentProgramOutput output(*Instrument, ComboBox5->currentIndex());
    in.program = run_.program();
    in.output = &output;
    const TickEnd end = run_.tick(document_.store(), source, in, sink, *context_.clock);
    if (run_.program() && !document_.points().empty())
        statusBar()->showMessage(run_.programStatus(document_.points().back().Time, programUnits()));
    journal(JournalEvent::Tick); // the tick's points, in one write
    if (end == TickEnd::Continue) {
        growTimeAxis();
        return;
    }
    // Every other end stops the run; the points stored so far stay.
    BitBtn3Click();
    if (end == TickEnd::ProgramEnd)
        statusBar()->showMessage(tr("The current program has ended."));
    const QString message =
        RunController::endMessage(end, document_.points().size(), PortDriver->backend().failure());
    if (!message.isEmpty())
        context_.prompts->error(ErrorTitle, message);
}

// A run that goes on past the end of the time axis turns the page: the end
// doubles and the axis texts follow, so the curve never runs off the plot.
// "Stop if max time" ends the run there instead; a zoomed view is left as
// the user made it.
void TSDIAppForm::growTimeAxis()
{
    const std::span<const TDataPoint> points = document_.points().span();
    if (points.empty() || StopIfMaxTime->isChecked() || examine_.zoomed() || !(Axes.TimeFactor > 0))
        return;
    const double end = RunController::grownTimeAxisEnd(Axes.TimeMin, Axes.TimeMax, points.back().Time);
    if (end == Axes.TimeMax)
        return;
    Edit5->setText(QString::number(end / Axes.TimeFactor, 'g', 12));
    DrawGraph(); // at once: the live points that follow continue on the new axis
}

// Short periods leave the panels alone, so that text output does not slow the sampling.
void TSDIAppForm::showPointInPanels(const TDataPoint& point, qint32 index)
{
    if (!(document_.period() >= 0.01))
        return;
    Panel6->setText(numtext::fixedText(point.Time / Axes.TimeFactor, Axes.TimeDecimals) + QLatin1Char(' ') +
                    ComboBox2->currentText());
    Panel8->setText(numtext::fixedText(point.Potential / Axes.PotFactor, Axes.PotDecimals) +
                    QLatin1Char(' ') + ComboBox1->currentText());
    Panel3->setText(numtext::intText(index));
    if (run_.program())
        Panel7->setText(currentText(point.Current));
}
