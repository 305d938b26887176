// The hardware selection and the calibration as the settings file holds
// them: what a run reads without the windows (`stepvane measure`), where
// the window's dialogs are those sources. The run copies them at Run, as
// it copies the dialogs'.
#pragma once

#include "data/programsettings.h"
#include "instrument/instrument.h"

inline StoredHardwareSelection storedSelection(const HardwareSettings& settings)
{
    StoredHardwareSelection selection;
    selection.timer = settings.timer;
    selection.galvanostat = settings.galvanostat;
    return selection;
}

inline StoredCalibration storedCalibration(const CalibrationSettings& settings)
{
    StoredCalibration calibration;
    calibration.potentialZeros = settings.potentialZeros;
    calibration.potentialFactors = settings.potentialFactors;
    calibration.currentZeros = settings.currentZeros;
    calibration.currentFactors = settings.currentFactors;
    return calibration;
}
