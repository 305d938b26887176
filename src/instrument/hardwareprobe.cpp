/*
 * Maps each hardware-setup selection to its presence probe and turns the outcome into a status
 * label. Selections other than 0 and 1 run no probe.
 */
#include "instrument/hardwareprobe.h"

#include "instrument/instrument.h"

ModuleStatus probeTimerSelection(PortIo& io, int selection)
{
    switch (selection) {
    case 0: return probeClk510(io) ? ModuleStatus::Present : ModuleStatus::NotFound;
    case 1: return probeClk77(io) ? ModuleStatus::Present : ModuleStatus::NotFound;
    // NotProbed keeps "nothing selected" apart from a failed probe. InstrumentOps counts only
    // NotFound as a failure.
    default: return ModuleStatus::NotProbed;
    }
}

ModuleStatus probeGalvanostatSelection(PortIo& io, int selection)
{
    switch (selection) {
    case 0: return probeGsx310(io) ? ModuleStatus::Present : ModuleStatus::NotFound;
    case 1: return probeMobrixCards(io) ? ModuleStatus::Present : ModuleStatus::NotFound;
    default: return ModuleStatus::NotProbed;
    }
}

QString moduleStatusText(ModuleStatus status, const QString& shown)
{
    switch (status) {
    case ModuleStatus::Present: return QStringLiteral("OK");
    case ModuleStatus::NotFound: return QStringLiteral("not found");
    case ModuleStatus::NotProbed: break;
    }
    return shown;
}
