// The whole program assembled for a test: a temporary settings folder for
// stepvane.ini, the simulated instrument on virtual time,
// scripted prompts and desktop services.
#pragma once

#include "imagereportprinter.h"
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
    ImageReportPrinter printer;
    std::unique_ptr<StepvaneApplication> program;

    ProgramFixture() { start(); }
    // The instrument built from `options` (a calibration load, faults, ...).
    explicit ProgramFixture(const SimulatedInstrument::Options& options) : instrument(options) { start(); }

    // Builds the program anew over the same folder (a restart).
    void start()
    {
        program.reset();
        ApplicationSetup setup;
        setup.settingsFolder = folder.path();
        setup.port = &instrument;
        setup.prompts = &prompts;
        setup.platform = &platform;
        setup.printer = &printer;
        program = std::make_unique<StepvaneApplication>(setup);
    }

    TSDIAppForm& main() { return program->mainWindow(); }
    QString path(const QString& name) const { return folder.filePath(name); }
};
