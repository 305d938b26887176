// The settings of the instrument's configuration and calibration, decoded
// from and encoded to the settings file. Plain values: the hardware setup and
// calibration dialogs copy them to and from their controls.
#pragma once

#include <QString>
#include <array>

class IniFile;

// "Hardware setup": the selected rows of the timer and galvanostat lists.
// A stored row other than 0 or 1 reads as -1: no selection.
struct HardwareSettings {
    int timer = 0;       // 0 CLK-510 module, 1 CLK-77 card, -1 none
    int galvanostat = 0; // 0 GSX-310 with QLM-640, 1 the GSX-520 cards, -1 none

    static HardwareSettings read(const IniFile& ini);
    // Writes the rows as they are (-1 for no selection).
    void write(IniFile& ini) const;
};

// "Current calibration" (ranges 0..7; 7 has no range of its own and is
// carried through) and "Potential calibration" (ranges 0..3): the Zero and
// Factor texts as typed. Missing keys read as "0" and "1".
struct CalibrationSettings {
    std::array<QString, 4> potentialZero, potentialFactor;
    std::array<QString, 8> currentZero, currentFactor;

    CalibrationSettings(); // "0" for every Zero, "1" for every Factor

    static CalibrationSettings read(const IniFile& ini);
    // All 24 keys: the current section first, for each range its Zero then
    // its Factor, then the potential section likewise.
    void write(IniFile& ini) const;
};
