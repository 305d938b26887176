#include "instrument/calibrationreadout.h"

#include "core/mobrixtypes.h"
#include "core/numbertext.h"
#include "instrument/instrument.h"
#include "instrument/mobrixports.h"

namespace {

constexpr double CodeMidScale = 2048.0;
constexpr int Conversions = 100;
constexpr int StatusPolls = 100;
constexpr quint8 TwoElectrodes = mobrix2::WorkingModeValues[0];

bool inTable(int index, std::size_t size) { return index >= 0 && std::size_t(index) < size; }

} // namespace

double testCurrentAmperes(const QString& outputCurrent, int currentRange)
{
    double amperes = numtext::numberValue(outputCurrent) * 0.001; // mA
    if (currentRange > 0)
        amperes *= 0.001; // uA
    if (currentRange > 3)
        amperes *= 0.001; // nA
    return amperes;
}

int testCurrentCode(double amperes, int currentRange, const QString& zero, const QString& factor)
{
    if (!inTable(currentRange, mobrix::CurrentCodeAmperes.size()))
        return int(CodeMidScale);
    const double zeroCode = numtext::numberValue(zero) + CodeMidScale;
    double f = numtext::numberValue(factor);
    if (f == 0.0) // an empty or zero Factor means "uncalibrated"
        f = 1.0;
    double code = amperes / (f * mobrix::CurrentCodeAmperes[std::size_t(currentRange)]) + zeroCode;
    if (!(code >= 0.0))
        code = 0.0;
    if (code > 4095.0)
        code = 4095.0;
    return numtext::nearestInt(code);
}

QString readoutText(double sumVolts, int potentialRange)
{
    // The sum of 100 readings in volts × 10 is their mean in millivolts.
    return numtext::fixedText(sumVolts * 10.0, potentialRange >= 2 ? 2 : 1) + QStringLiteral(" mV");
}

QString calibrationTick(PortIo& io, const CalibrationTickInput& in)
{
    using namespace mobrix2;
    const int p = in.potentialRange;
    const int c = in.currentRange;
    if (!inTable(p, mobrix::PotentialCodeVolts.size()) || !inTable(c, mobrix::CurrentCodeAmperes.size()))
        return QString();

    const int n = testCurrentCode(testCurrentAmperes(in.outputCurrent, c), c, in.currentZero,
                                  in.currentFactor);
    DirectSetPort(io, ConverterRange, quint8(8 + 2 * p));
    DirectSetPort(io, Galvanostat, quint8(32 * c + TwoElectrodes));
    DirectSetPort(io, ConverterLow, quint8(n / 256));
    DirectSetPort(io, ConverterHigh, quint8(n % 256));

    const double zero = numtext::numberValue(in.potentialZero) + CodeMidScale;
    // A potential Factor of 0 is taken as it is: every reading is 0 V.
    const double scale =
        numtext::numberValue(in.potentialFactor) * mobrix::PotentialCodeVolts[std::size_t(p)];
    double sum = 0.0;
    for (int i = 0; i < Conversions; ++i) {
        DirectSetPort(io, ConverterStart, 0);
        quint8 status = 0xFF;
        for (int poll = 0; poll < StatusPolls; ++poll) {
            status = DirectReadPort(io, ConverterHigh);
            if (status < 16)
                break;
        }
        const quint8 low = DirectReadPort(io, ConverterLow);
        sum += (status * 256.0 + low - zero) * scale;
    }
    return readoutText(sum, p);
}
