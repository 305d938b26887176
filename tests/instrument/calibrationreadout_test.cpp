/*
 * Tests the calibration read-out: how an output current text becomes amperes and a converter code,
 * how a potential code becomes millivolt text, and which register cycles one calibrationTick
 * drives. A tick writes the potential range, switches the galvanostat on, puts out the current
 * code, then runs 100 conversions and shows their potential. The recording port is a member shared
 * by all slots and cleared in init, and answerCode installs the converter's answers before each
 * tick. Traces are read back as direct bus register cycles.
 */
#include "testmain.h"

#include "instrument/calibrationreadout.h"
#include "support/directtrace.h"
#include "support/recordingportio.h"

#include <QTest>

// The calibration's read-out over the direct bus cycles, on a recording port
// that answers every conversion with one fixed code.
class CalibrationReadoutTest : public QObject {
    Q_OBJECT

    RecordingPortIo io;

    // Every conversion ready at once with `code` (or busy for ever).
    void answerCode(int code, bool busy = false)
    {
        // Register 95 answers bits 8–11 of the code, with the upper nibble set while busy; 94
        // answers the low byte. For 2048 (0x800) that is 08 and 00, the R95>08 R94>00 seen in
        // tickWrites.
        io.busAnswer = [code, busy](quint8 address) -> quint8 {
            if (address == 0x95)
                return quint8((busy ? 0xF0 : 0x00) | ((code >> 8) & 0x0F));
            if (address == 0x94)
                return quint8(code & 0xFF);
            return 0xFF;
        };
    }

private slots:
    // The recording is a member, so without clearing each slot would also see the accesses of the
    // slots run before it.
    void init() { io.clear(); }

    // The number in "Output current" is in the unit shown beside it.
    void testCurrent_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("range");
        QTest::addColumn<double>("amperes");
        QTest::addColumn<QString>("unit");
        // The text is read in the unit of the range: "50" on range 1 is 50 uA, "2" on range 6 is 2
        // nA, and text that is no number gives 0 A.
        QTest::newRow("1 mA range: mA") << "1" << 0 << 0.001 << "mA";
        QTest::newRow("100 uA range: uA") << "50" << 1 << 50 * 0.001 * 0.001 << "uA";
        QTest::newRow("1 uA range: uA") << "1" << 3 << 0.001 * 0.001 << "uA";
        QTest::newRow("100 nA range: nA") << "100" << 4 << 100 * 0.001 * 0.001 * 0.001 << "nA";
        QTest::newRow("1 nA range: nA") << "2" << 6 << 2 * 0.001 * 0.001 * 0.001 << "nA";
        QTest::newRow("not a number: 0") << "x" << 2 << 0.0 << "uA";
    }
    void testCurrent()
    {
        QFETCH(QString, text);
        QFETCH(int, range);
        QTEST(testCurrentAmperes(text, range), "amperes");
        QTEST(testCurrentUnit(range), "unit");
    }

    void currentCode_data()
    {
        QTest::addColumn<double>("amperes");
        QTest::addColumn<int>("range");
        QTest::addColumn<QString>("zero");
        QTest::addColumn<QString>("factor");
        QTest::addColumn<int>("code");
        // Worked row: 1e-6 A at 9.76e-10 A per code is 1024.59 codes above mid-scale 2048, so
        // 3072.59, which rounds to 3073.
        QTest::newRow("1 uA on 1 uA: 3072.59") << 1e-6 << 3 << "0" << "1" << 3073;
        QTest::newRow("Factor 0 acts as 1") << 1e-6 << 3 << "0" << "0" << 3073;
        QTest::newRow("empty Factor acts as 1") << 1e-6 << 3 << "0" << "" << 3073;
        QTest::newRow("50 uA on 100 uA") << 5e-5 << 1 << "0" << "1" << 2560;
        // 1e-5 / (0.97 × 9.76e-9) ≈ 1056.3 codes above a zero of 2048 + 5 = 2053 gives 3109.28, so
        // 3109.
        QTest::newRow("Zero and Factor") << 1e-5 << 2 << "5" << "0.97" << 3109;
        QTest::newRow("above the range: 4095") << 1e-3 << 3 << "0" << "1" << 4095;
        QTest::newRow("below the range: 0") << -1e-3 << 3 << "0" << "1" << 0;
        // At 0 A only the Zero moves the code: 2048.5 rounds down to 2048 and 2049.5 up to 2050,
        // halves going to the even code.
        QTest::newRow("half to even, down") << 0.0 << 0 << "0.5" << "1" << 2048;
        QTest::newRow("half to even, up") << 0.0 << 0 << "1.5" << "1" << 2050;
    }
    void currentCode()
    {
        QFETCH(double, amperes);
        QFETCH(int, range);
        QFETCH(QString, zero);
        QFETCH(QString, factor);
        QTEST(testCurrentCode(amperes, range, zero, factor), "code");
    }

    // The test current goes out before the conversions: potential range,
    // galvanostat on with two electrodes, then the code's high and low part.
    void tickWrites_data()
    {
        QTest::addColumn<int>("potentialRange");
        QTest::addColumn<int>("currentRange");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("head");
        // Range 3 with 1 uA gives code 3073 = 0xC01, so 94 gets 0C and 95 gets 01; range 1 with 50
        // uA gives 2560 = 0xA00.
        QTest::newRow("1 uA, 1") << 0 << 3 << "1" << "W96=08 WAE=71 W94=0C W95=01";
        QTest::newRow("100 uA, 50") << 3 << 1 << "50" << "W96=0E WAE=31 W94=0A W95=00";
        QTest::newRow("1 mA, 0") << 1 << 0 << "0" << "W96=0A WAE=11 W94=08 W95=00";
    }
    void tickWrites()
    {
        QFETCH(int, potentialRange);
        QFETCH(int, currentRange);
        QFETCH(QString, output);
        QFETCH(QString, head);
        answerCode(2048);
        CalibrationTickInput in;
        in.potentialRange = potentialRange;
        in.currentRange = currentRange;
        in.outputCurrent = output;
        in.currentZero = QStringLiteral("0");
        in.currentFactor = QStringLiteral("1");
        in.potentialZero = QStringLiteral("0");
        in.potentialFactor = QStringLiteral("1");
        calibrationTick(io, in);
        // Each direct cycle is folded into one register cycle such as W96=08, so the trace can be
        // counted and sliced cycle by cycle.
        const QStringList cycles = directBusTrace(io.accesses).split(QLatin1Char(' '));
        QCOMPARE(cycles.mid(0, 4).join(QLatin1Char(' ')), head);
        // Then 100 conversions: start, one status read (ready), low byte.
        QCOMPARE(cycles.size(), 4 + 100 * 3);
        for (int i = 0; i < 100; ++i)
            QCOMPARE(cycles.mid(4 + 3 * i, 3).join(QLatin1Char(' ')), QStringLiteral("W97=00 R95>08 R94>00"));
    }

    void readout_data()
    {
        QTest::addColumn<int>("range");
        QTest::addColumn<QString>("zero");
        QTest::addColumn<QString>("factor");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        // 2458 - 2048 = 410 codes, at 2.44 mV each 1000.4 mV; ranges 2 and 3 have smaller steps
        // and show two decimals.
        QTest::newRow("2458 on 5 V") << 0 << "0" << "1" << 2458 << "1000.4 mV";
        QTest::newRow("2458 on 0.2 V: two decimals") << 3 << "0" << "1" << 2458 << "40.04 mV";
        QTest::newRow("2458 on 0.5 V: two decimals") << 2 << "0" << "1" << 2458 << "100.04 mV";
        // 1900 - 2048 = -148 codes at 0.9765 mV each gives -144.5 mV.
        QTest::newRow("below zero on 2 V") << 1 << "0" << "1" << 1900 << "-144.5 mV";
        QTest::newRow("Factor 0 on 5 V") << 0 << "0" << "0" << 2458 << "0.0 mV";
        QTest::newRow("Factor 0 on 2 V") << 1 << "0" << "0" << 1000 << "0.0 mV";
        // Zero 6 moves mid-scale to 2054: 385 codes × 1.03 × 0.244 mV = 96.76 mV.
        QTest::newRow("Zero and Factor") << 2 << "6" << "1.03" << 2439 << "96.76 mV";
    }
    void readout()
    {
        QFETCH(int, range);
        QFETCH(QString, zero);
        QFETCH(QString, factor);
        QFETCH(int, code);
        answerCode(code);
        CalibrationTickInput in;
        in.potentialRange = range;
        in.currentRange = 0;
        in.outputCurrent = QStringLiteral("0");
        in.potentialZero = zero;
        in.potentialFactor = factor;
        QTEST(calibrationTick(io, in), "text");
    }

    // A conversion still busy after 100 status reads enters with its status
    // bits: code $F9A = 63898 - 2048 codes of 2.44 mV.
    void busyConverterIsBounded()
    {
        answerCode(0x99A, true);
        CalibrationTickInput in;
        in.potentialFactor = QStringLiteral("1");
        QCOMPARE(calibrationTick(io, in), QStringLiteral("150914.0 mV"));
        const QString trace = directBusTrace(io.accesses);
        // Each of the 100 conversions polls the full 100 times, so a converter that never gets
        // ready still ends the tick after 10000 status reads.
        QCOMPARE(trace.count(QStringLiteral("R95>F9")), 100 * 100);
        // A "?" would mark an access that is not part of a complete direct cycle.
        QVERIFY(!trace.contains(QLatin1Char('?')));
    }

    void rangesOutsideTheTablesTouchNothing_data()
    {
        QTest::addColumn<int>("potentialRange");
        QTest::addColumn<int>("currentRange");
        QTest::newRow("no potential range") << -1 << 0;
        QTest::newRow("no current range") << 0 << -1;
        QTest::newRow("current range 7") << 0 << 7;
    }
    void rangesOutsideTheTablesTouchNothing()
    {
        QFETCH(int, potentialRange);
        QFETCH(int, currentRange);
        CalibrationTickInput in;
        in.potentialRange = potentialRange;
        in.currentRange = currentRange;
        // A range outside its table makes the tick return empty text, and the port records no
        // access at all.
        QVERIFY(calibrationTick(io, in).isEmpty());
        QVERIFY(io.accesses.empty());
    }
};

STEPVANE_TEST(CalibrationReadoutTest)
#include "calibrationreadout_test.moc"
