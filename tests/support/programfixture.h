// The whole program assembled for a test: a temporary program folder for
// the settings and help files, the simulated instrument on virtual time,
// scripted prompts and desktop services.
#pragma once

#include "instrument/sim/simulatedinstrument.h"
#include "scriptedprompts.h"
#include "ui/application.h"

#include <QTemporaryDir>
#include <memory>

class TSDIAppForm;

struct ProgramFixture {
    QTemporaryDir folder;
    ScriptedPrompts prompts;
    FakePlatform platform;
    SimulatedInstrument instrument;
    std::unique_ptr<StepvaneApplication> program;

    ProgramFixture() { start(); }
    // The instrument built from `options` (a calibration load, faults, ...).
    explicit ProgramFixture(const SimulatedInstrument::Options& options) : instrument(options) { start(); }

    // Builds the program anew over the same folder (a restart).
    void start()
    {
        program.reset();
        ApplicationSetup setup;
        setup.programFolder = folder.path();
        setup.port = &instrument;
        setup.prompts = &prompts;
        setup.platform = &platform;
        program = std::make_unique<StepvaneApplication>(setup);
    }

    TSDIAppForm& main() { return program->mainWindow(); }
    QString path(const QString& name) const { return folder.filePath(name); }
};
