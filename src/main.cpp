// Builds the program from the command line and runs it.
#include "ui/portchoice.h"
#include "ui/about.h"
#include "ui/application.h"
#include "ui/platformservices.h"
#include "ui/prompts.h"
#include "ui/sdimain.h"

#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Stepvane"));
    QApplication::setApplicationVersion(QStringLiteral("1.0"));
    QApplication::setWindowIcon(programIcon());

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Galvanostatic potential-time measurements (chronopotentiometry)."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption simulate(QStringLiteral("simulate"),
                                      QStringLiteral("Use the simulated instrument (same as --port=sim)."));
    const QCommandLineOption port(
        QStringLiteral("port"),
        QStringLiteral("Port backend: sim, sim:load=OHMS, ppdev[:DEVICE] (default "
                       "ppdev:/dev/parport0) or devport. sim:load=OHMS puts the calibration "
                       "load, a plain resistor (for example sim:load=10k), on the simulated "
                       "instrument in place of its cell."),
        QStringLiteral("backend"), QStringLiteral("ppdev"));
    parser.addOption(simulate);
    parser.addOption(port);
    if (!parser.parse(QApplication::arguments())) {
        std::fprintf(stderr, "%s\n\n%s", qPrintable(parser.errorText()), qPrintable(parser.helpText()));
        return 2;
    }
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("%s %s\n", qPrintable(QApplication::applicationName()),
                    qPrintable(QApplication::applicationVersion()));
        return 0;
    }
    const QString portChoice = parser.isSet(simulate) ? QStringLiteral("sim") : parser.value(port);
    QString portError;
    const std::unique_ptr<PortIo> ports = makePortIo(portChoice, &portError);
    if (!ports) {
        std::fprintf(stderr, "%s\n\n%s", qPrintable(portError), qPrintable(parser.helpText()));
        return 2;
    }

    QtPrompts prompts;
    DesktopServices desktop;
    ApplicationSetup setup;
    setup.programFolder = QApplication::applicationDirPath();
    setup.port = ports.get();
    setup.prompts = &prompts;
    setup.platform = &desktop;
    StepvaneApplication program(setup);
    prompts.setParent(&program.mainWindow());
    program.mainWindow().show();
    return app.exec();
}
