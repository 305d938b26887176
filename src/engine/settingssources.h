// The hardware selection and the calibration as the settings file holds
// them: what a run reads without the windows (`stepvane measure`), where
// the window's dialogs are those sources. The run copies them at Run, as
// it copies the dialogs'.
#pragma once

#include "data/programsettings.h"
#include "instrument/instrument.h"

class SettingsHardwareSelection final : public HardwareSelectionSource {
public:
    explicit SettingsHardwareSelection(const HardwareSettings& settings) : settings_(settings) {}
    int timerSelection() const override { return settings_.timer; }
    int galvanostatSelection() const override { return settings_.galvanostat; }

private:
    HardwareSettings settings_;
};

// Ranges the settings do not hold read as the defaults: Zero "0", Factor "1".
class SettingsCalibration final : public CalibrationSource {
public:
    explicit SettingsCalibration(const CalibrationSettings& settings) : settings_(settings) {}
    QString potentialZero(int range) const override { return at(settings_.potentialZeros, range, "0"); }
    QString potentialFactor(int range) const override { return at(settings_.potentialFactors, range, "1"); }
    QString currentZero(int range) const override { return at(settings_.currentZeros, range, "0"); }
    QString currentFactor(int range) const override { return at(settings_.currentFactors, range, "1"); }

private:
    template <std::size_t N>
    static QString at(const std::array<QString, N>& texts, int range, const char* fallback)
    {
        return range >= 0 && std::size_t(range) < N ? texts[std::size_t(range)]
                                                    : QString::fromLatin1(fallback);
    }
    CalibrationSettings settings_;
};
