// The whole program over the simulated instrument, driven on virtual time:
// a run at a current over a time axis, tick by tick as the acquisition
// timer would. The cell's double layer is a parameter (the Sand plot's
// intercept is its charge).
#pragma once

#include "instrument/sim/simulatedinstrument.h"
#include "support/scriptedprompts.h"
#include "ui/application.h"
#include "ui/sdimain.h"

#include <QPushButton>
#include <QAction>
#include <QLineEdit>
#include <QTemporaryDir>
#include <memory>

struct SimulatedCellProgram {
    QTemporaryDir folder;
    ScriptedPrompts prompts;
    FakePlatform platform;
    SimulatedInstrument instrument;
    std::unique_ptr<StepvaneApplication> program;

    static SimulatedInstrument::Options withDoubleLayer(double farads)
    {
        SimulatedInstrument::Options options;
        options.cell.doubleLayer = farads;
        return options;
    }
    explicit SimulatedCellProgram(double doubleLayer = 10e-9) : instrument(withDoubleLayer(doubleLayer))
    {
        ApplicationSetup setup;
        setup.settingsFolder = folder.path();
        setup.port = &instrument;
        setup.prompts = &prompts;
        setup.platform = &platform;
        program = std::make_unique<StepvaneApplication>(setup);
    }
    TSDIAppForm& main() { return program->mainWindow(); }

    // A run at `current` (in the current field's unit, nA by default) over
    // a time axis of `seconds`, to its planned end; false if it did not end.
    bool measure(const QString& current, const QString& seconds)
    {
        TSDIAppForm& w = main();
        w.Edit5->setText(seconds);
        w.Edit8->setText(current);
        w.StopIfMaxTime->setChecked(true);
        w.BitBtn1->click();
        if (!w.runInProgress())
            return false;
        for (int i = 0; i < 20000 && w.runInProgress(); ++i)
            w.Timer1Timer();
        w.Timer2Timer();
        return !w.runInProgress();
    }
};
