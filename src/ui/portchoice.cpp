/*
 * Turns the command-line backend name into a PortIo by exact comparison with each accepted
 * spelling, and returns nullptr with a message for anything else.
 */
#include "portchoice.h"

#include "instrument/devportio.h"
#include "instrument/ppdevportio.h"
#include "instrument/sim/simulatedinstrument.h"

std::unique_ptr<PortIo> makePortIo(const QString& choice, QString* error)
{
    // Cleared first so that a successful choice never leaves an earlier message behind.
    if (error)
        error->clear();
    if (choice == QLatin1String("sim"))
        return std::make_unique<SimulatedInstrument>(SimulatedInstrument::realTimeOptions());
    if (choice == QLatin1String("ppdev"))
        return std::make_unique<PpdevPortIo>();
    // A bare "ppdev:" fails the length test and falls through to the error; "ppdev:/dev/parport1"
    // passes "/dev/parport1".
    if (choice.startsWith(QLatin1String("ppdev:")) && choice.size() > 6)
        return std::make_unique<PpdevPortIo>(choice.mid(6));
    if (choice == QLatin1String("devport"))
        return std::make_unique<DevPortIo>();
    if (error)
        *error = QStringLiteral("Unknown port backend \"%1\": choose sim, ppdev, "
                                "ppdev:/dev/parportN or devport")
                     .arg(choice);
    return nullptr;
}
