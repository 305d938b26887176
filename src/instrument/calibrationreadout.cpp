/*
 * Turns the typed calibration texts into one read-out. The test current text is scaled to amperes
 * for its range and then coded. calibrationTick checks both ranges first. Only then does it
 * program the potential range, the galvanostat and the current code through a codec on the direct
 * bus cycles. It then averages 100 converted potential readings into a millivolt text. The other
 * functions are pure helpers that it chains.
 */
#include "instrument/calibrationreadout.h"

#include "core/mobrixtypes.h"
#include "core/numbertext.h"
#include "instrument/instrumentcodec.h"

namespace {

constexpr int Conversions = 100;
constexpr int TwoElectrodes = 0; // working-mode row

// A negative index is rejected before the cast to size_t, since the cast would turn it into a huge
// value.
bool inTable(int index, std::size_t size) { return index >= 0 && std::size_t(index) < size; }

} // namespace

double testCurrentAmperes(const QString& outputCurrent, int currentRange)
{
    // Scaling example: "250" on range 2 gives 250 × 0.001 × 0.001 = 0.00025 A, and on range 5 it
    // gives 250 × 10⁻⁹ A.
    double amperes = numtext::numberValue(outputCurrent) * 0.001; // mA
    if (currentRange > 0)
        amperes *= 0.001; // uA
    if (currentRange > 3)
        amperes *= 0.001; // nA
    return amperes;
}

QString testCurrentUnit(int currentRange)
{
    if (currentRange < 0 || currentRange > 6)
        return QString();
    if (currentRange == 0)
        return QStringLiteral("mA");
    return currentRange <= 3 ? QStringLiteral("uA") : QStringLiteral("nA");
}

int testCurrentCode(double amperes, int currentRange, const QString& zero, const QString& factor)
{
    return currentOutput(amperes, currentRange, zero, factor).code;
}

QString readoutText(double sumVolts, int potentialRange)
{
    // The sum of 100 readings in volts × 10 is their mean in millivolts.
    return numtext::fixedText(sumVolts * 10.0, potentialRange >= 2 ? 2 : 1) + QStringLiteral(" mV");
}

QString calibrationTick(PortIo& io, const CalibrationTickInput& in)
{
    const int p = in.potentialRange;
    const int c = in.currentRange;
    if (!inTable(p, mobrix::PotentialCodeVolts.size()) || !inTable(c, mobrix::CurrentCodeAmperes.size()))
        return QString();

    InstrumentCodec codec(io, DirectBusCycles);
    const int n =
        testCurrentCode(testCurrentAmperes(in.outputCurrent, c), c, in.currentZero, in.currentFactor);
    codec.setPotentialRange(p);
    codec.switchGalvanostatOn(c, TwoElectrodes);
    codec.putCurrentCode(n);

    // A potential Factor of 0 is taken as it is: every reading is 0 V.
    const PotentialConversion conversion = potentialConversion(p, in.potentialZero, in.potentialFactor);
    double sum = 0.0;
    for (int i = 0; i < Conversions; ++i)
        sum += conversion.volts(codec.readPotentialCode());
    // Example: 100 readings of 0.0012 V sum to 0.12, which on range 3 gives "1.20 mV".
    return readoutText(sum, p);
}
