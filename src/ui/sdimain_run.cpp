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

// The instrument as the acquisition tick reads it.
class InstrumentSource final : public AcquisitionSource {
public:
    explicit InstrumentSource(InstrumentOps& ops) : ops_(ops) {}
    double deviceGetTime() override { return ops_.deviceGetTime(); }
    double getPotential() override { return ops_.getPotential(); }

private:
    InstrumentOps& ops_;
};

const QString ErrorTitle = QStringLiteral("Error");

} // namespace

// A run is in progress exactly while the Run button is disabled.
bool TSDIAppForm::runInProgress() const { return !BitBtn1->isEnabled(); }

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
    if (!ConfirmUnsavedData())
        return;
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
    BitBtn1->setEnabled(false);
    Run1->setEnabled(false);
    BitBtn3->setEnabled(true);
    Stop1->setEnabled(true);
    DataSaved = false;
    Panel7->setText(Edit8->text() + QLatin1Char(' ') + ComboBox6->currentText());
    SetCurrent();
    DeviceOn();
    Timer1->start();
    Redraw();
}

void TSDIAppForm::BitBtn3Click()
{
    if (BitBtn1->isEnabled())
        return;
    DeviceOff();
    Timer1->stop();
    journalRunStopped();
    BitBtn1->setEnabled(true);
    Run1->setEnabled(true);
    BitBtn3->setEnabled(false);
    Stop1->setEnabled(false);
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
            w.showPointInPanels(p, index);
            w.DrawPoint(p.Time, p.Current, p.Potential);
        }
    } sink(*this);
    InstrumentSource source(*Instrument);
    TickInputs in;
    in.currentValue = CurrentValue;
    in.potentialZero = Instrument->PotentialZero;
    in.potentialScale = Instrument->PotentialScale;
    in.timeMax = Axes.TimeMax;
    in.stopIfMaxTime = StopIfMaxTime->isChecked();
    switch (acquisitionTick(Measurement, source, in, sink)) {
    case TickEnd::Continue:
        break;
    case TickEnd::PlannedEnd:
        BitBtn3Click();
        break;
    case TickEnd::StoreFull:
        // The points measured so far stay; the run cannot store more.
        BitBtn3Click();
        context_.prompts->error(
            ErrorTitle, tr("The measurement was stopped after %1 points: there is no memory "
                           "for more. The points measured are kept.")
                            .arg(Measurement.PointCount));
        break;
    }
    journalTick();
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
