// Builds the program from the command line and runs it.
#include "ui/aboutbox.h"
#include "commands/analyzecommand.h"
#include "commands/portchoice.h"
#include "ui/application.h"
#include "ui/filehandover.h"
#include "commands/measurecommand.h"
#include "commands/terminationsignals.h"
#include "ui/helpwindow.h"
#include "ui/platformservices.h"
#include "ui/prompts.h"
#include "ui/mainwindow.h"
#include "commands/settingsfolder.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDialog>
#include <QFileInfo>
#include <cstdio>
#include <cstring>
#include <memory>

#ifndef STEPVANE_VERSION
#define STEPVANE_VERSION "1.0"
#endif

namespace {
// --help and --version answer without a display, so they work over a plain
// terminal and when the manual page is made from them; --analyze writes
// its table without one.
bool answersWithoutWindows(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        for (const char* option : {"-h", "--help", "-?", "--help-all", "-v", "--version", "--analyze"})
            if (std::strcmp(argv[i], option) == 0)
                return true;
    return false;
}

// The program's command line (`stepvane measure` has its own).
struct ProgramOptions {
    ProgramOptions()
    {
        parser.setApplicationDescription(
            QStringLiteral("Galvanostatic potential-time measurements (chronopotentiometry).\n\n"
                           "Settings are kept in stepvane.ini beside the program while its folder is\n"
                           "writable (a portable copy), otherwise in ~/.config/stepvane/stepvane.ini\n"
                           "($XDG_CONFIG_HOME/stepvane when that is set). F1 opens the manual.\n\n") +
            measureCommandSummary());
        help = parser.addHelpOption();
        version = parser.addVersionOption();
        parser.addOption(simulate);
        parser.addOption(port);
        analyzing.addTo(parser);
        parser.addPositionalArgument(
            QStringLiteral("file"),
            QStringLiteral("Measurement files (.pem) to open at start, as File, Open "
                           "would (with --analyze: the files to analyse)."),
            QStringLiteral("[file...]"));
    }

    QCommandLineParser parser;
    QCommandLineOption help{QStringLiteral("help")};       // the parser's own, set above
    QCommandLineOption version{QStringLiteral("version")}; // likewise
    const QCommandLineOption simulate = simulateOption();
    const QCommandLineOption port = portOption();
    const AnalyzeOptions analyzing;
};

// The windows on the port chosen, until the program ends.
int runWindows(const ProgramOptions& options, const QString& portChoice, std::unique_ptr<PortIo> ports)
{
    QApplication::setWindowIcon(programIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("stepvane")); // matches stepvane.desktop
    const QString programFolder = QCoreApplication::applicationDirPath();
    QtPrompts prompts;
    DesktopServices desktop(findManualFolder(programFolder));
    ApplicationSetup setup;
    setup.settingsFolder = settingsFolderFor(programFolder);
    setup.prompts = &prompts;
    setup.platform = &desktop;
    setup.simulatedInstrument = isSimulatorChoice(portChoice);
    // The main window is shown before the run journal's question and the
    // files named, so that their messages stand in front of it.
    setup.mainWindowReady = [&prompts](MainWindow& window) {
        prompts.setParent(&window);
        window.show();
    };
    // Relative names are taken from the folder the program was started in.
    for (const QString& file : options.parser.positionalArguments())
        setup.filesToOpen << QFileInfo(file).absoluteFilePath();
    // From here on SIGTERM, SIGHUP and SIGINT end the program as Exit does,
    // without questions, and stop a run with the instrument switched off.
    // During the start's own questions (the folder lock, another copy
    // running, a measurement to recover) the question open is closed, no
    // further one is shown, and the start ends without acting on it.
    TerminationSignals termination;
    StepvaneApplication* started = nullptr;
    QObject::connect(&termination, &TerminationSignals::received, [&started] {
        if (QDialog* question = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            question->reject();
        if (!started)
            return;
        started->mainWindow().endBySignal();
        QApplication::closeAllWindows();
        QCoreApplication::quit();
    });
    std::unique_ptr<PortIo> backend = std::move(ports);
    for (;;) {
        setup.port = backend.get();
        {
            StepvaneApplication program(setup);
            if (program.handedOver()) {
                // What became of each file in the running copy.
                const HandOverResult& result = program.handOverResult();
                std::fputs(qPrintable(handOverReport(setup.filesToOpen, result)), stderr);
                return handOverExitCode(result);
            }
            if (program.quitAtStart())
                return 0;
            if (TerminationSignals::pending()) {
                program.mainWindow().endBySignal();
                return 0;
            }
            started = &program;
            const int status = QCoreApplication::exec();
            started = nullptr;
            prompts.setParent(nullptr);
            if (!program.simulatorChosen())
                return status;
        }
        // Started without its port, the user took the simulated instrument:
        // the program starts again on it, now that the first has closed and
        // let its settings folder go. The files named were open there.
        setup.filesToOpen.clear();
        setup.simulatedInstrument = true;
        backend = makePortIo(QStringLiteral("sim"), nullptr);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // `stepvane measure ...`: a run without a window, and without a display.
    if (argc > 1 && std::strcmp(argv[1], "measure") == 0) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Stepvane"));
        QCoreApplication::setApplicationVersion(QStringLiteral(STEPVANE_VERSION));
        return int(
            runMeasureCommand(QCoreApplication::arguments().mid(2), QCoreApplication::applicationDirPath()));
    }
    const std::unique_ptr<QCoreApplication> app(
        answersWithoutWindows(argc, argv) ? new QCoreApplication(argc, argv) : new QApplication(argc, argv));
    QCoreApplication::setApplicationName(QStringLiteral("Stepvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(STEPVANE_VERSION));

    ProgramOptions options;
    QCommandLineParser& parser = options.parser;
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "%s\n\n%s", qPrintable(parser.errorText()), qPrintable(parser.helpText()));
        return 2;
    }
    if (parser.isSet(options.help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(options.version)) {
        std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()),
                    qPrintable(QCoreApplication::applicationVersion()));
        return 0;
    }
    if (parser.isSet(options.analyzing.analyze))
        return options.analyzing.run(parser);
    const QString portChoice = portChoiceOf(parser.isSet(options.simulate), parser.value(options.port));
    QString portError;
    std::unique_ptr<PortIo> ports = makePortIo(portChoice, &portError);
    if (!ports) {
        std::fprintf(stderr, "%s\n\n%s", qPrintable(portError), qPrintable(parser.helpText()));
        return 2;
    }
    return runWindows(options, portChoice, std::move(ports));
}
