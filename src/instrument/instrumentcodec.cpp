/*
 * Turns measurement values into the 12-bit offset-binary codes and register bytes of the
 * galvanostat and converter, and moves them over the bus. The free functions hold no state: they
 * choose ranges, read calibration texts into a zero in codes (2048 plus Zero) and a scale in units
 * per code, and build the range and mode bytes. InstrumentCodec holds one PortIo and one BusCycles
 * and turns ranges, rows and codes into register writes and reads, using those byte builders. A
 * potential reading is ordered: start the conversion, poll the status, then read the low byte.
 */
#include "instrument/instrumentcodec.h"

#include "core/mobrixtypes.h"
#include "core/numbertext.h"

#include <cmath>

using namespace instrumentcodec;

int potentialRangeForSpan(double potentialSpan)
{
    // Walks down from the most sensitive range 3 while that range's limit is below the span, so
    // the first limit that holds the span wins; range 0 is returned even when its limit is
    // exceeded.
    int range = 3;
    while (range > 0 && mobrix::PotentialRangeLimits[static_cast<std::size_t>(range)] < potentialSpan)
        --range;
    return range;
}

int currentRangeForCurrent(double current)
{
    const double magnitude = std::fabs(current);
    // Same walk from range 6, on the magnitude so that a negative current picks the same range as
    // a positive one.
    int range = 6;
    while (range > 0 && magnitude > mobrix::CurrentRangeLimits[static_cast<std::size_t>(range)])
        --range;
    return range;
}

CalibrationValue calibrationValue(CalibrationTextKind kind, const QString& text)
{
    const numtext::ParsedNumber parsed = numtext::parseNumber(text);
    CalibrationValue value;
    value.inUse = parsed.value;
    value.isNumber = parsed.ok();
    // Only the current Factor treats 0 as 1, so a Zero or potential Factor of 0 stays 0.
    if (kind == CalibrationTextKind::CurrentFactor) {
        if (value.inUse == 0.0) // an empty or zero Factor means "uncalibrated"
            value.inUse = 1.0;
        if (text.isEmpty())
            value.isNumber = true;
    }
    return value;
}

CurrentOutput currentOutput(double amperes, int currentRange, const QString& zero, const QString& factor)
{
    CurrentOutput out;
    if (currentRange < 0 || std::size_t(currentRange) >= mobrix::CurrentCodeAmperes.size())
        return out;
    // The Zero text is an offset in codes: "5" gives a zero of 2053, so 0 A puts out code 2053.
    out.zero = calibrationValue(CalibrationTextKind::Zero, zero).inUse + CodeMidScale;
    out.scale = calibrationValue(CalibrationTextKind::CurrentFactor, factor).inUse *
        mobrix::CurrentCodeAmperes[std::size_t(currentRange)];
    out.code = currentCode(amperes, out.zero, out.scale);
    return out;
}

int currentCode(double amperes, double zero, double scale)
{
    // Example: 1 mA with scale 1e-6 A per code and zero 2048 gives 3048; 5 mA gives 7048 and is
    // cut to 4095, and a negative result or NaN gives 0.
    double code = amperes / scale + zero;
    if (!(code >= 0.0))
        code = 0.0;
    if (code > CodeTop)
        code = CodeTop;
    return numtext::nearestInt(code);
}

PotentialConversion potentialConversion(int potentialRange, const QString& zero, const QString& factor)
{
    PotentialConversion conversion;
    conversion.zero = calibrationValue(CalibrationTextKind::Zero, zero).inUse + CodeMidScale;
    conversion.scale = calibrationValue(CalibrationTextKind::PotentialFactor, factor).inUse *
        mobrix::factorAt(mobrix::PotentialCodeVolts, potentialRange, 0.0);
    return conversion;
}

quint8 potentialRangeByte(int potentialRange) { return static_cast<quint8>(8 + 2 * potentialRange); }

std::optional<quint8> galvanostatModeByte(int currentRange, int workingModeRow)
{
    if (workingModeRow < 0 || std::size_t(workingModeRow) >= mobrix2::WorkingModeValues.size())
        return std::nullopt;
    // Example: current range 1 with row 1 (value 21) gives 32 + 21 = 53.
    return static_cast<quint8>(32 * currentRange + mobrix2::WorkingModeValues[std::size_t(workingModeRow)]);
}

void InstrumentCodec::setPotentialRange(int potentialRange)
{
    cycles_.write(io_, mobrix2::ConverterRange, potentialRangeByte(potentialRange));
}

bool InstrumentCodec::switchGalvanostatOn(int currentRange, int workingModeRow)
{
    const std::optional<quint8> mode = galvanostatModeByte(currentRange, workingModeRow);
    if (!mode)
        return false;
    cycles_.write(io_, mobrix2::Galvanostat, *mode);
    return true;
}

void InstrumentCodec::switchGalvanostatOff() { cycles_.write(io_, mobrix2::Galvanostat, 0); }

void InstrumentCodec::putCurrentCode(int code)
{
    // The high part goes first, before the low byte on ConverterHigh; code 3048 writes 11 then
    // 232.
    cycles_.write(io_, mobrix2::ConverterLow, static_cast<quint8>(code / 256));
    cycles_.write(io_, mobrix2::ConverterHigh, static_cast<quint8>(code % 256));
}

int InstrumentCodec::readPotentialCode()
{
    cycles_.write(io_, mobrix2::ConverterStart, 0);
    // Status in bits 4-7: any set means the conversion is still running. The
    // poll is bounded; a code still busy after it carries the status bits.
    quint8 status = 0xFF;
    for (int i = 0; i < StatusPolls; ++i) {
        status = cycles_.read(io_, mobrix2::ConverterHigh);
        if (status < 16)
            break;
    }
    const quint8 low = cycles_.read(io_, mobrix2::ConverterLow);
    // High byte read before the low one. Example: status 7 with low 208 gives 2000, while any
    // status of 16 or more yields 4096 or more, above CodeTop.
    return status * 256 + low;
}
