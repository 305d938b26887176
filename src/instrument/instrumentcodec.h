// The instrument codec: the Mobrix2 register map, and how the values of a
// measurement become register bytes of the GSX-310 galvanostat and the
// QLM-640 converter and come back from them. Written once for the run
// (InstrumentOps, over the driver bus cycles) and the calibration's read-out
// (over the direct bus cycles): the pure rules are free functions, the bus
// side is InstrumentCodec over one flavour of BusCycles.
#pragma once

#include "core/convertercode.h"
#include "instrument/buscycles.h"
#include "instrument/portio.h"

#include <QString>
#include <array>
#include <optional>

// Bus addresses of the Mobrix2 module registers.
namespace mobrix2 {
inline constexpr quint8 TimerCount0 = 0x84;    // CLK-510: write stops; read count bits 0-7
inline constexpr quint8 TimerCount1 = 0x85;    // write starts; read bits 8-15
inline constexpr quint8 TimerCount2 = 0x86;    // write clears to 0; read bits 16-23
inline constexpr quint8 TimerCount3 = 0x87;    // read bits 24-31
inline constexpr quint8 ConverterLow = 0x94;   // QLM-640: write current code bits 8-11
                                               // (first); read potential code bits 0-7
inline constexpr quint8 ConverterHigh = 0x95;  // write current code bits 0-7 (second);
                                               // read status (bits 4-7) | code bits 8-11
inline constexpr quint8 ConverterRange = 0x96; // write 8 + 2 × potential range; read $F8
inline constexpr quint8 ConverterStart = 0x97; // write: start one potential conversion
inline constexpr quint8 Galvanostat = 0xAE;    // GSX-310: 0 off, else 32 × range + mode;
                                               // read $4A/$4B
inline constexpr quint8 ConverterIdent = 0xF8;
inline constexpr quint8 GalvanostatIdent = 0x4B; // read with bit 0 set
// Working-mode values added to 32 × current range (2, 3, 4 electrodes).
inline constexpr std::array<quint8, 3> WorkingModeValues{17, 21, 23};
} // namespace mobrix2

namespace instrumentcodec {
// The 12-bit codes are offset binary: 2048 is 0 A or 0 V, 4095 the top.
inline constexpr double CodeMidScale = 2048.0;
inline constexpr double CodeTop = 4095.0;
// Status reads after a conversion start before the code is read regardless.
inline constexpr int StatusPolls = 100;
} // namespace instrumentcodec

// Most sensitive potential range whose limit is at least the span; above
// 1.5 V range 0.
int potentialRangeForSpan(double potentialSpan);
// Most sensitive current range whose limit the magnitude does not exceed;
// above 1.8 mA range 0.
int currentRangeForCurrent(double current);

// A current on one current range, with that range's calibration texts.
struct CurrentOutput {
    double zero = instrumentcodec::CodeMidScale;   // codes for 0 A: 2048 + Zero
    double scale = 0.0;                            // A per code: Factor × CurrentCodeAmperes
    int code = int(instrumentcodec::CodeMidScale); // the output code, 0..4095
};

// The three kinds of calibration text, as the codec reads them.
enum class CalibrationTextKind { Zero, PotentialFactor, CurrentFactor };

// One calibration text as the codec takes it: the value in use, and whether
// the text says it. A text that is not a number counts as 0, and a current
// Factor of 0 as 1; an empty current Factor is the documented "uncalibrated"
// (1) and counts as said, every other empty text does not.
struct CalibrationValue {
    double inUse = 0.0;
    bool isNumber = false;
};
CalibrationValue calibrationValue(CalibrationTextKind kind, const QString& text);

// amperes / (Factor × CurrentCodeAmperes) + 2048 + Zero, limited to 0..4095
// (anything not ≥ 0, NaN included, gives 0) and rounded to the nearest
// integer, halves to even. The texts are parsed with the number parser; an
// empty or zero Factor means "uncalibrated" and counts as 1. A range outside
// 0..6 gives mid-scale (0 A) with scale 0, whatever the texts.
CurrentOutput currentOutput(double amperes, int currentRange, const QString& zero, const QString& factor);
// The output code of `amperes` with a range's zero (codes) and scale (A per
// code), as currentOutput computes it.
int currentCode(double amperes, double zero, double scale);

// A potential Factor of 0 is taken as it is (every code reads 0 V). A range
// outside 0..3 has scale 0.
PotentialConversion potentialConversion(int potentialRange, const QString& zero, const QString& factor);

// The byte of $96 for a potential range: 8 + 2 × range.
quint8 potentialRangeByte(int potentialRange);
// The byte of $AE that switches the galvanostat on: 32 × current range + the
// working mode's value; none for a working-mode row outside the table.
std::optional<quint8> galvanostatModeByte(int currentRange, int workingModeRow);

// The galvanostat and converter registers over one flavour of bus cycles.
class InstrumentCodec {
public:
    InstrumentCodec(PortIo& io, BusCycles cycles) : io_(io), cycles_(cycles) {}

    // $96 ← 8 + 2 × range.
    void setPotentialRange(int potentialRange);
    // $AE ← 32 × current range + mode. Writes nothing and returns false for a
    // working-mode row outside the table.
    bool switchGalvanostatOn(int currentRange, int workingModeRow);
    // $AE ← 0.
    void switchGalvanostatOff();
    // The output code in two writes: $94 ← bits 8-11 first, then $95 ← bits 0-7.
    void putCurrentCode(int code);
    // One conversion: starts it at $97, reads the status at $95 until bits
    // 4-7 are clear (at most StatusPolls reads), then reads $94. Returns
    // status × 256 + low byte: the code, or ConverterBusyCode and more when the
    // conversion was still busy after the last poll.
    int readPotentialCode();

private:
    PortIo& io_;
    BusCycles cycles_;
};
