// The read-out of the calibration: a test current out of the GSX-310 and the
// mean of 100 QLM-640 conversions, through the instrument codec over the
// direct bus cycles. It always works on the Mobrix2 bus, whatever
// configuration the hardware setup chose.
#pragma once

#include "instrument/portio.h"

#include <QString>

struct CalibrationTickInput {
    int potentialRange = 0;  // 0..3 ("5 V" .. "0.2 V")
    int currentRange = 0;    // 0..6 ("1 mA" .. "1 nA")
    QString outputCurrent;   // test current in mA (range 0), uA (1-3) or nA (4-6)
    QString currentZero;     // codes added to 2048 for 0 A
    QString currentFactor;   // multiplier of the nominal A per code; 0 counts as 1
    QString potentialZero;   // codes added to 2048 for 0 V
    QString potentialFactor; // multiplier of the nominal V per code; 0 stays 0
};

// The test current in amperes: the number × 0.001, once more × 0.001 above
// range 0 and once more above range 3.
double testCurrentAmperes(const QString& outputCurrent, int currentRange);

// The unit of the test current on a current range: "mA" (range 0), "uA"
// (1-3), "nA" (4-6); empty outside 0..6.
QString testCurrentUnit(int currentRange);

// The output code of the test current: the codec's currentOutput() (2048 +
// Zero, Factor 0 counting as 1, limited to 0..4095, halves to even); 2048
// for a range outside 0..6.
int testCurrentCode(double amperes, int currentRange, const QString& zero, const QString& factor);

// The mean of 100 readings in millivolts, from their sum in volts: 1 decimal
// on "5 V" and "2 V", 2 on "0.5 V" and "0.2 V", followed by " mV".
QString readoutText(double sumVolts, int potentialRange);

// One read-out: sets the potential range ($96), switches the galvanostat on
// in range C with two electrodes ($AE), puts the test current code out ($94
// high part, then $95), then sums 100 conversions, each started at $97 and
// polled at $95 (at most 100 reads; a code still busy keeps its status bits)
// before $94 is read. Returns the text to show. Ranges outside their tables
// touch nothing and give an empty text.
QString calibrationTick(PortIo& io, const CalibrationTickInput& in);
