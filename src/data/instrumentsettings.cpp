/*
 * Reads and writes the hardware setup and the two calibration sections of the settings file
 * through IniFile, taking key names and defaults from settingskeys. HardwareSettings passes each
 * stored row through selectionRow on read but writes its ints back unchanged.
 * CalibrationSettings::read starts from a default-filled object and then sets every slot from the
 * file, the current section before the potential one.
 */
#include "data/instrumentsettings.h"

#include "data/inifile.h"
#include "data/settingskeys.h"

namespace sk = settingskeys;

namespace {

// Only 0 and 1 survive: a stored 5 reads as -1, and write then stores -1.
int selectionRow(int stored) { return stored == 0 || stored == 1 ? stored : -1; }

template <std::size_t N>
void readSection(const IniFile& ini, QLatin1StringView section, std::array<QString, N>& zeros,
                 std::array<QString, N>& factors)
{
    // Range i uses the keys zeroKey(i) and factorKey(i). A missing key takes its default, so every
    // slot of both arrays is set.
    for (std::size_t i = 0; i < N; ++i) {
        zeros[i] = ini.readString(section, sk::zeroKey(int(i)), sk::ZeroDefault);
        factors[i] = ini.readString(section, sk::factorKey(int(i)), sk::FactorDefault);
    }
}

template <std::size_t N>
void writeSection(IniFile& ini, QLatin1StringView section, const std::array<QString, N>& zeros,
                  const std::array<QString, N>& factors)
{
    for (std::size_t i = 0; i < N; ++i) {
        ini.writeString(section, sk::zeroKey(int(i)), zeros[i]);
        ini.writeString(section, sk::factorKey(int(i)), factors[i]);
    }
}

// Ties the key counts to the array sizes 8 and 4 in the header, so a changed count stops the
// build.
static_assert(sk::CurrentCalibrationRanges == 8 && sk::PotentialCalibrationRanges == 4);

} // namespace

HardwareSettings HardwareSettings::read(const IniFile& ini)
{
    HardwareSettings s;
    s.timer = selectionRow(sk::read(ini, sk::HardwareSetup, sk::Timer));
    s.galvanostat = selectionRow(sk::read(ini, sk::HardwareSetup, sk::Galvanostat));
    return s;
}

void HardwareSettings::write(IniFile& ini) const
{
    ini.writeInteger(sk::HardwareSetup, sk::Timer.name, timer);
    ini.writeInteger(sk::HardwareSetup, sk::Galvanostat.name, galvanostat);
}

CalibrationSettings::CalibrationSettings()
{
    potentialZero.fill(sk::ZeroDefault);
    potentialFactor.fill(sk::FactorDefault);
    currentZero.fill(sk::ZeroDefault);
    currentFactor.fill(sk::FactorDefault);
}

CalibrationSettings CalibrationSettings::read(const IniFile& ini)
{
    CalibrationSettings s;
    readSection(ini, sk::CurrentCalibration, s.currentZero, s.currentFactor);
    readSection(ini, sk::PotentialCalibration, s.potentialZero, s.potentialFactor);
    return s;
}

void CalibrationSettings::write(IniFile& ini) const
{
    writeSection(ini, sk::CurrentCalibration, currentZero, currentFactor);
    writeSection(ini, sk::PotentialCalibration, potentialZero, potentialFactor);
}
