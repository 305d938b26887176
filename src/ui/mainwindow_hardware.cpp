// The Setup menu's hardware commands: the hardware setup and calibration
// dialogs, their settings, and their place in a measurement run.
#include "calibrationdialog.h"
#include "data/inifile.h"
#include "data/programsettings.h"
#include "hardwaresetupdialog.h"
#include "mainwindowwidgets.h"
#include "platformservices.h"
#include "prompts.h"
#include "statusnotices.h"
#include "mainwindow.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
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
    addUncalibratedNotice(statusBar(),
                          [this] { context_.platform->openHelp(QStringLiteral("calibration.html")); });
}
