// The port backend chosen on the command line. The assembly is the one place
// that may pick the simulated instrument.
#pragma once

#include "instrument/portio.h"

#include <QCommandLineOption>

#include <QString>

#include <memory>
#include <optional>

// "sim" (the simulated instrument on real time, with the electrochemical
// cell), "sim:load=OHMS" (the same with the calibration load, a plain
// resistor, in place of the cell), "ppdev" (/dev/parport0),
// "ppdev:/dev/parportN", "devport" (/dev/port). Nothing is opened here. An
// unknown choice gives nullptr and, when `error` is given, a message that
// lists the valid choices.
std::unique_ptr<PortIo> makePortIo(const QString& choice, QString* error);

// True for the choices that are the simulated instrument ("sim", "sim:...").
bool isSimulatorChoice(const QString& choice);

// A resistance in ohms: a number, optionally followed by "k" (×1000) or "M"
// (×10⁶): "10k", "4.7k", "1M", "470", "0" (a short). Negative values and
// anything else give nothing.
std::optional<double> parseOhms(const QString& text);

// The command line's two ways to choose the port, the same for the window
// and `stepvane measure`: --simulate, and --port=SPEC (default "ppdev").
QCommandLineOption simulateOption();
QCommandLineOption portOption();
// The choice they make: "sim" for --simulate, else --port's value.
QString portChoiceOf(bool simulate, const QString& port);
