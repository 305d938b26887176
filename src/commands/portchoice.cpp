/*
 * Turns the command line's port choice into a PortIo backend, and builds the --simulate and --port
 * options that lead to that choice. portChoiceOf merges the two options into one string, and
 * makePortIo picks a backend by that string's prefix. The "sim:load=" form goes through
 * makeSimulator and parseOhms to set the simulated cell's load.
 */
#include "commands/portchoice.h"

#include "core/numbertext.h"
#include "instrument/devportio.h"
#include "instrument/ppdevportio.h"
#include "instrument/sim/simulatedinstrument.h"

#include <cmath>

bool isSimulatorChoice(const QString& choice)
{
    return choice == QLatin1String("sim") || choice.startsWith(QLatin1String("sim:"));
}

std::optional<double> parseOhms(const QString& text)
{
    // A trailing "k" or "M" is cut off first and kept as a factor: "4.7k" becomes the number "4.7"
    // times 1e3, which is 4700 ohms.
    QString number = text;
    double unit = 1.0;
    if (number.endsWith(QLatin1Char('k'))) {
        unit = 1e3;
        number.chop(1);
    } else if (number.endsWith(QLatin1Char('M'))) {
        unit = 1e6;
        number.chop(1);
    }
    // Turns away a bare suffix ("k" leaves nothing) and text that starts with a space.
    if (number.isEmpty() || number.front().isSpace())
        return std::nullopt;
    const numtext::ParsedNumber parsed = numtext::parseNumber(number);
    const double ohms = parsed.value * unit;
    // The negated comparison also turns away NaN, and isfinite turns away a product that
    // overflows, such as a huge number times 1e6.
    if (!parsed.ok() || !(ohms >= 0.0) || !std::isfinite(ohms))
        return std::nullopt;
    return ohms;
}

namespace {

// "sim" or "sim:load=OHMS"; nullptr for anything else after "sim:".
std::unique_ptr<PortIo> makeSimulator(const QString& choice)
{
    SimulatedInstrument::Options options = SimulatedInstrument::realTimeOptions();
    // isSimulatorChoice lets through only "sim" (size 3) or "sim:...". mid(4) skips "sim:" and
    // mid(5) skips "load=", so "sim:load=10k" gives 10000 ohms, and "sim:" alone is refused.
    if (choice.size() > 3) {
        const QString option = choice.mid(4);
        if (!option.startsWith(QLatin1String("load=")))
            return nullptr;
        const std::optional<double> ohms = parseOhms(option.mid(5));
        if (!ohms)
            return nullptr;
        options.cell.load = *ohms;
    }
    return std::make_unique<SimulatedInstrument>(options);
}

} // namespace

std::unique_ptr<PortIo> makePortIo(const QString& choice, QString* error)
{
    // Cleared first, so a caller sees an empty message on success.
    if (error)
        error->clear();
    std::unique_ptr<PortIo> io;
    if (isSimulatorChoice(choice))
        io = makeSimulator(choice);
    else if (choice == QLatin1String("ppdev"))
        io = std::make_unique<PpdevPortIo>();
    else if (choice.startsWith(QLatin1String("ppdev:")) && choice.size() > 6)
        io = std::make_unique<PpdevPortIo>(choice.mid(6));
    else if (choice == QLatin1String("devport"))
        io = std::make_unique<DevPortIo>();
    if (!io && error)
        *error = QStringLiteral("Unknown port backend \"%1\": choose sim, sim:load=OHMS "
                                "(for example sim:load=10k), ppdev, ppdev:/dev/parportN or devport")
                     .arg(choice);
    return io;
}

QCommandLineOption simulateOption()
{
    return QCommandLineOption(QStringLiteral("simulate"),
                              QStringLiteral("Use the simulated instrument (same as --port=sim)."));
}

QCommandLineOption portOption()
{
    return QCommandLineOption(QStringLiteral("port"),
                              QStringLiteral("Port backend: sim, sim:load=OHMS, ppdev[:DEVICE] (default "
                                             "ppdev:/dev/parport0) or devport. sim:load=OHMS puts the "
                                             "calibration load, a plain resistor (for example "
                                             "sim:load=10k), on the simulated instrument in place of "
                                             "its cell."),
                              QStringLiteral("backend"), QStringLiteral("ppdev"));
}

// --simulate wins over any --port value.
QString portChoiceOf(bool simulate, const QString& port) { return simulate ? QStringLiteral("sim") : port; }
