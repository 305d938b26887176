// The one line that tells the user why a port
// device could not be opened and how to fix it.
#pragma once

#include "instrument/portio.h"

#include <QString>

// Where opening a port device failed; the fixes differ.
enum class PortOpenStep {
    OpenParport,  // open(2) of /dev/parportN
    ClaimParport, // PPEXCL / PPCLAIM on the open parport device
    OpenDevPort,  // open(2) of /dev/port
};

// One line (no line end) naming the device, the system's reason for `err`
// (an errno value) and the fix. Never suggests running the program as root.
QString portOpenFailureLine(const QString& device, int err, PortOpenStep step);

// One line for a parallel port that works in output-only mode, so the bus
// cannot be read: the device and the fix in the firmware set-up.
QString portModeFailureLine(const QString& device);
