// The port backend chosen on the command line. The assembly is the one place
// that may pick the simulated instrument.
#pragma once

#include "instrument/portio.h"

#include <QString>
#include <memory>

// "sim" (the simulated instrument on real time), "ppdev" (/dev/parport0),
// "ppdev:/dev/parportN", "devport" (/dev/port). Nothing is opened here. An
// unknown choice gives nullptr and, when `error` is given, a message that
// lists the valid choices.
std::unique_ptr<PortIo> makePortIo(const QString& choice, QString* error);
