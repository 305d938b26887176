// A measurement that ends in a crash: assembles the program over the
// simulated instrument in the folder named on the command line, starts a run
// with distinct settings, lets the acquisition tick the given number of
// times (paced, each tick shown by the window's refresh) and then kills its
// own process with SIGKILL, right after a tick has finished. Before that it prints the points stored, one
// "time potential" line each (seconds, volts, every digit), after a line
// with their count, so the recovery test can compare what comes back.
//
// Usage: journal_crash_program FOLDER TICKS
#include "instrument/sim/simulatedinstrument.h"
#include "support/scriptedprompts.h"
#include "support/windowcontrols.h"
#include "ui/application.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    QApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int ticks = std::atoi(argv[2]);

    SimulatedInstrument instrument;
    ScriptedPrompts prompts;
    FakePlatform platform;
    ApplicationSetup setup;
    setup.settingsFolder = folder;
    setup.port = &instrument;
    setup.prompts = &prompts;
    setup.platform = &platform;
    setup.pacedAcquisition = true;
    StepvaneApplication program(setup);
    MainWindow& w = program.mainWindow();

    controls(w).periodEdit->setText(QStringLiteral("20"));
    controls(w).periodUnitBox->setCurrentIndex(controls(w).periodUnitBox->findText(QStringLiteral("ms")));
    w.applyPeriodField();
    controls(w).dampingEdit->setText(QStringLiteral("3"));
    controls(w).currentUnitBox->setCurrentIndex(controls(w).currentUnitBox->findText(QStringLiteral("nA")));
    controls(w).currentEdit->setText(QStringLiteral("250"));
    controls(w).descriptionMemo->setPlainText(QStringLiteral("Cell 7\n0.1 M KCl"));
    controls(w).runButton->click();
    if (!w.runInProgress())
        return 3;

    // Each tick has appended its points to the journal before it is done.
    for (int tick = 0; tick < ticks; ++tick) {
        w.engine().stepAcquisition();
        w.refreshTick();
    }
    const PointStore& m = w.document().points();
    std::printf("%d\n", int(m.size()));
    for (const DataPoint& p : m.span())
        std::printf("%.17g %.17g\n", p.time, p.potential);
    std::fflush(stdout);
    std::raise(SIGKILL);
    return app.exec();
}
