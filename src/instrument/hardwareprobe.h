// What the hardware setup shows for each module: the ready check's probe of
// the selected configuration, reported per module instead of as a message.
#pragma once

#include "instrument/portio.h"

#include <QString>

enum class ModuleStatus {
    NotProbed, // nothing selected: no probe ran
    Present,
    NotFound,
};

// Selection 0: the CLK-510 probe on the bus (it leaves the timer counting);
// 1: the CLK-77 card at $102; anything else: no probe.
ModuleStatus probeTimerSelection(PortIo& io, int selection);
// Selection 0: QLM-640 and GSX-310 on the bus; 1: the QLM-350, WVF-330 and
// GSX-520 cards; anything else: no probe.
ModuleStatus probeGalvanostatSelection(PortIo& io, int selection);

// The status label after a probe: "OK", "not found", or `shown` unchanged
// when no probe ran.
QString moduleStatusText(ModuleStatus status, const QString& shown);
