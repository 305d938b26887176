// The potential converter's codes as every layer reads them.
#pragma once

// A converter code is 12 bits (0..4095). A code read back at or above this
// still carries the converter's busy status in its upper bits: the
// conversion did not finish within its polls, and the reading is no
// potential.
inline constexpr int ConverterBusyCode = 4096;

// The conversion of potential codes on one potential range: the one rule
// from a code (or a mean of codes) to volts.
struct PotentialConversion {
    double zero = 2048.0; // codes for 0 V: mid-scale + the range's Zero
    double scale = 0.0;   // V per code: the range's Factor × its nominal step
    double volts(double code) const { return (code - zero) * scale; }
};
