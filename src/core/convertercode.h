// The potential converter's codes as every layer reads them.
#pragma once

// A converter code is 12 bits (0..4095). A code read back at or above this
// still carries the converter's busy status in its upper bits: the
// conversion did not finish within its polls, and the reading is no
// potential.
inline constexpr int ConverterBusyCode = 4096;
