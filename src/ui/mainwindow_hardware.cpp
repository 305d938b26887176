// The Setup menu's hardware commands: the hardware setup and calibration
// dialogs, their settings, and their place in a measurement run.
#include "calibrationdialog.h"
#include "data/inifile.h"
#include "data/programsettings.h"
#include "hardwaresetupdialog.h"
#include "mainwindowwidgets.h"
#include "platformservices.h"
#include "prompts.h"
#include "mainwindow.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>

void MainWindow::setHardwareDialogs(HardwareSetupDialog* setup, CalibrationDialog* calibration)
{
    detSet_ = setup;
    calibration_ = calibration;
    // Nothing has run yet: the operations start afresh over the dialogs.
    if (detSet_ && calibration_)
        engine_.setInstrumentSources(*detSet_, *calibration_);
}

// Cancel puts back the selections the dialog opened with: a changed row is
// in force while the dialog probes, but only OK keeps it for the runs and
// the settings.
void MainWindow::showHardwareSetup()
{
    if (!detSet_ || !context_.prompts)
        return;
    const HardwareSettings before = detSet_->settings();
    if (context_.prompts->execDialog(*detSet_) != QDialog::Accepted)
        detSet_->applySettings(before);
}

void MainWindow::showCalibration()
{
    if (calibration_ && context_.prompts)
        context_.prompts->execDialog(*calibration_);
}

void MainWindow::readInstrumentSettings(const IniFile& ini)
{
    if (detSet_)
        detSet_->applySettings(HardwareSettings::read(ini));
    if (calibration_)
        calibration_->applySettings(CalibrationSettings::read(ini));
}

// The calibration is not written here: only its own Save stores it.
void MainWindow::writeInstrumentSettings(IniFile& ini) const
{
    (detSet_ ? detSet_->settings() : HardwareSettings{}).write(ini);
}

// The hardware probe stops, clears and restarts the timer module, and the
// calibration drives the galvanostat and switches it off when it closes:
// either would spoil a running measurement. So both wait until it ends.
void MainWindow::setSetupCommandsForRun(bool running)
{
    const QString why =
        running ? tr("Hardware setup and calibration are not available while a measurement runs") : QString();
    for (QAction* command : {hardwareSetupAction, calibrationAction}) {
        command->setEnabled(!running);
        command->setStatusTip(why);
    }
    setupMenu->menuAction()->setStatusTip(why);
}

void MainWindow::sayUncalibrated()
{
    // Short enough to be read whole in the window at its designed size.
    const QString text = tr("Simulated instrument not calibrated yet: it reads a few per cent off.");
    auto* label = new StatusNote(text, statusBar());
    label->setObjectName(QStringLiteral("UncalibratedLabel"));
    label->setToolTip(text + QLatin1Char(' ') +
                      tr("Like a new unit, it is right once Setup, Calibration holds its values."));
    statusBar()->addWidget(label, 1);
    auto* how = new QPushButton(tr("How to calibrate"), statusBar());
    how->setObjectName(QStringLiteral("CalibrationHelp"));
    how->setToolTip(tr("Opens the manual's Calibration page, which lists the simulated instrument's values"));
    how->setStyleSheet(
        QStringLiteral("QPushButton { border: none; padding: 0px 6px; color: palette(link); }"));
    QFont font = how->font();
    font.setUnderline(true);
    how->setFont(font);
    how->setCursor(Qt::PointingHandCursor);
    connect(how, &QPushButton::clicked, this,
            [this] { context_.platform->openHelp(QStringLiteral("calibration.html")); });
    statusBar()->addPermanentWidget(how);
}
