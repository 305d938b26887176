// The whole program assembled for a test: a temporary program folder for
// the settings and help files, the simulated instrument on virtual time,
// scripted prompts and desktop services. The program's real-time clock is the
// instrument's virtual time, so a tick's real-time bound falls at the same
// bus access on every machine, loaded or not, with sanitizers or without.
#pragma once

#include "core/monotonicclock.h"
#include "instrument/sim/simulatedinstrument.h"
#include "scriptedprompts.h"
#include "ui/application.h"

#include <QTemporaryDir>
#include <memory>

class TSDIAppForm;

// The simulated instrument's time as the program's real-time clock.
struct InstrumentClock final : MonotonicClock {
    const SimulatedInstrument& instrument;
    explicit InstrumentClock(const SimulatedInstrument& sim) : instrument(sim) {}
    qint64 milliseconds() const override { return qint64(instrument.seconds() * 1000.0); }
};

struct ProgramFixture {
    QTemporaryDir folder;
    ScriptedPrompts prompts;
    FakePlatform platform;
    SimulatedInstrument instrument;
    InstrumentClock clock{instrument};
    std::unique_ptr<StepvaneApplication> program;

    ProgramFixture() { start(); }

    // Builds the program anew over the same folder (a restart).
    void start()
    {
        program.reset();
        ApplicationSetup setup;
        setup.programFolder = folder.path();
        setup.port = &instrument;
        setup.prompts = &prompts;
        setup.platform = &platform;
        setup.clock = &clock;
        program = std::make_unique<StepvaneApplication>(setup);
    }

    TSDIAppForm& main() { return program->mainWindow(); }
    QString path(const QString& name) const { return folder.filePath(name); }
};
