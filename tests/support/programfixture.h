// The whole program assembled for a test: a temporary settings folder for
// stepvane.ini, the simulated instrument on virtual time, scripted prompts,
// desktop services and a printer that paints on images. The program's
// real-time clock is the instrument's virtual time, so a tick's real-time
// bound falls at the same bus access on every machine, loaded or not, with
// sanitizers or without.
#pragma once

#include "core/monotonicclock.h"
#include "imagereportprinter.h"
#include "instrument/sim/simulatedinstrument.h"
#include "scriptedprompts.h"
#include "ui/application.h"
#include "ui/mainwindow.h"
#include "windowcontrols.h"

#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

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
    ImageReportPrinter printer;
    InstrumentClock clock{instrument};
    std::unique_ptr<StepvaneApplication> program;
    QStringList filesToOpen; // as named on the command line at the next start
    std::function<void(MainWindow&)> mainWindowReady; // as the program's: shows the window
    // Each tick of a run waits for tick(); false: the acquisition runs freely.
    bool paced = true;

    ProgramFixture() { start(); }
    // The instrument built from `options` (a calibration load, faults, ...).
    explicit ProgramFixture(const SimulatedInstrument::Options& options) : instrument(options) { start(); }
    ProgramFixture(const ProgramFixture&) = delete;
    ProgramFixture& operator=(const ProgramFixture&) = delete;
    // The prompt guard of every test that builds the program: a question
    // that came without a scripted answer fails the test function in which
    // the fixture ends (outside a test function, a program of tests/programs
    // checks `prompts.unexpected` itself).
    ~ProgramFixture()
    {
        program.reset();
        if (!prompts.unexpected.isEmpty() && QTest::currentTestFunction() && !QTest::currentTestFailed())
            QTest::qFail(qPrintable("unexpected prompts: " + prompts.unexpected.join(", ")), __FILE__, __LINE__);
    }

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
        setup.clock = &clock;
        setup.filesToOpen = filesToOpen;
        setup.mainWindowReady = mainWindowReady;
        setup.pacedAcquisition = paced;
        program = std::make_unique<StepvaneApplication>(setup);
    }

    MainWindow& main() { return program->mainWindow(); }
    // One tick of the running acquisition, then the window's refresh shows
    // what it measured (and the end, when the run ended).
    void tick();
    QString path(const QString& name) const { return folder.filePath(name); }
};

// One tick of a window's running acquisition (paced), then its refresh.
inline void tickRun(MainWindow& w)
{
    w.engine().stepAcquisition();
    w.refreshTick();
}

inline void ProgramFixture::tick() { tickRun(main()); }
