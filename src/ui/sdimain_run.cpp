// The measurement run and the instrument operations of the main window.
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

const QString ErrorTitle = QStringLiteral("Error");

} // namespace

// From Run, once the instrument is ready, until Stop.
bool TSDIAppForm::runInProgress() const { return running_; }

// Run is offered while idle, Stop while a run is in progress.
void TSDIAppForm::setRunControls(bool running)
{
    running_ = running;
    BitBtn1->setEnabled(!running);
    Run1->setEnabled(!running);
    BitBtn3->setEnabled(running);
    Stop1->setEnabled(running);
    setSetupCommandsForRun(running);
}

void TSDIAppForm::SetPort(quint8 address, quint8 value) { busWrite(PortDriver->backend(), address, value); }

quint8 TSDIAppForm::ReadPort(quint8 address) { return busRead(PortDriver->backend(), address); }

bool TSDIAppForm::DeviceReady()
{
    const int error = Instrument->readyError();
    if (error != 0)
        context_.prompts->error(ErrorTitle, InstrumentOps::readyMessage(error));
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
    // A current text that is not a number would run the cell at 0 A while the
    // current panel and the saved file show the text. An empty field is a
    // deliberate 0 A run.
    const QString current = Edit8->text();
    if (!current.isEmpty() && !numtext::parseNumber(current).ok()) {
        context_.prompts->error(
            ErrorTitle, tr("The current \"%1\" is not a number. Type a number such as 100 "
                           "or -2.5e3, or leave the field empty for a run at 0 A.")
                            .arg(current));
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
    const qint64 planned = plannedPointCount(Axes.TimeMax, Measurement.Period);
    if (planned < 0 || !startStore(Measurement, planned)) {
        context_.prompts->error(
            ErrorTitle,
            tr("A run of %1 points (time axis maximum / period) does not fit in memory. "
               "Shorten the time axis or lengthen the period.")
                .arg(planned < 0 ? tr("more than 2147483647")
                                 : numtext::intText(planned)));
        return;
    }
    journalRunStarted();
    setWindowTitle(QStringLiteral("Stepvane"));
    Panel5->setText(tr("Measuring"));
    setRunControls(true);
    DataSaved = false;
    Panel7->setText(Edit8->text() + QLatin1Char(' ') + ComboBox6->currentText());
    SetCurrent();
    DeviceOn();
    Timer1->start();
    Redraw();
}

void TSDIAppForm::BitBtn3Click()
{
    if (!runInProgress())
        return;
    DeviceOff();
    Timer1->stop();
    journalRunStopped();
    setRunControls(false);
    for (QLabel* panel : {Panel3, Panel4, Panel5, Panel6, Panel7, Panel8})
        panel->clear();
    ShowAnalysis();
    if (Zoomed)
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
            w.DataSaved = false;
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
    const TickEnd end = acquisitionTick(Measurement, source, in, sink, *context_.clock);
    journalTick(); // the tick's points, in one write
    if (end == TickEnd::Continue)
        return;
    // Every other end stops the run; the points stored so far stay.
    BitBtn3Click();
    const QString count = numtext::intText(Measurement.PointCount);
    switch (end) {
    case TickEnd::Continue:
    case TickEnd::PlannedEnd:
        break;
    case TickEnd::PointLimit:
        context_.prompts->error(
            ErrorTitle, tr("The measurement was stopped after %1 points: a measurement holds "
                           "at most 2147483647 points. The points measured are kept.")
                            .arg(count));
        break;
    case TickEnd::NoMemory:
        context_.prompts->error(
            ErrorTitle, tr("The measurement was stopped after %1 points: there is no memory "
                           "for more. The points measured are kept.")
                            .arg(count));
        break;
    case TickEnd::ClockStopped:
        context_.prompts->error(
            ErrorTitle, tr("Timer module error: the instrument clock stopped, so the "
                           "measurement was stopped after %1 points. The points measured "
                           "are kept.")
                            .arg(count));
        break;
    case TickEnd::ConverterBusy:
        context_.prompts->error(
            ErrorTitle, tr("Converter module error: the QLM-640 did not finish a potential "
                           "conversion, so the measurement was stopped after %1 points. The "
                           "points measured are kept.")
                            .arg(count));
        break;
    case TickEnd::SourceFailed:
        context_.prompts->error(
            ErrorTitle, tr("The measurement was stopped after %1 points: %2. The points "
                           "measured before are kept.")
                            .arg(count, PortDriver->backend().failure()));
        break;
    }
}

// Short periods leave the panels alone, so that text output does not slow the sampling.
void TSDIAppForm::showPointInPanels(const TDataPoint& point, qint32 index)
{
    if (!(Measurement.Period >= 0.01))
        return;
    Panel6->setText(numtext::fixedText(point.Time / Axes.TimeFactor, Axes.TimeDecimals) +
                    QLatin1Char(' ') + ComboBox2->currentText());
    Panel8->setText(numtext::fixedText(point.Potential / Axes.PotFactor, Axes.PotDecimals) +
                    QLatin1Char(' ') + ComboBox1->currentText());
    Panel3->setText(numtext::intText(index));
}
