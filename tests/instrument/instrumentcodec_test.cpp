/*
 * Tests InstrumentCodec and the functions that turn calibration texts into numbers:
 * calibrationValue parses one text by kind, currentOutput gives the zero, scale and clamped code
 * for an output current, and potentialConversion gives the zero and scale that map a code to
 * volts. Each register case is added twice, once per bus cycle flavour, with the same expected
 * register trace and result for driver and direct cycles. The recording port is shared by all
 * slots and reset in init to answer FF everywhere; answerConverter replaces that with a scripted
 * converter.
 */
#include "testmain.h"

#include "instrument/instrumentcodec.h"
#include "support/directtrace.h"
#include "support/recordingportio.h"

#include <QTest>
#include <algorithm>
#include <functional>

namespace {

// One codec operation on the bus; what it returns (0 for none).
struct CodecStep {
    // A std::function lets each row carry its own lambda; the metatype declaration below lets the
    // type be used as a test column.
    std::function<int(InstrumentCodec&)> run;
};

} // namespace

Q_DECLARE_METATYPE(CodecStep)

// The codec's rules, and its register accesses over both bus cycle flavours:
// every bus row runs once over the driver cycles and once over the direct
// cycles, and both must give the same register cycles and the same result.
class InstrumentCodecTest : public QObject {
    Q_OBJECT

    RecordingPortIo io;

    // The accesses read as cycles of the flavour used; an access that is not
    // part of such a cycle shows as "?".
    QString cycles(bool direct) const
    {
        return direct ? directBusTrace(io.accesses) : io.busTrace();
    }

    // A converter whose n-th status read ($95) answers status[n] (the last
    // repeats) and whose $94 answers `low`. A direct read samples the data
    // lines ten times; all ten belong to one cycle, counted by the address
    // written to the data port.
    void answerConverter(const QList<int>& status, int low)
    {
        // this is captured so the lambda sees the recording as it grows; status and low are copied
        // in.
        io.busAnswer = [this, status, low](quint8 address) -> quint8 {
            if (address == 0x94)
                return quint8(low);
            if (address != 0x95)
                return 0xFF;
            // Starting at -1, the first address write of 95 makes the index 0. Every direct sample
            // taken after one address write sees the same count, so one cycle reads one status
            // value however many samples it takes.
            qsizetype cycle = -1;
            for (const RecordingPortIo::Access& a : io.accesses)
                cycle += a.write && a.port == RecordingPortIo::DataPort && a.value == 0x95;
            // Past the end of the list the last status repeats, so {0xF3} reads busy on every
            // poll.
            return quint8(status[std::min(cycle, status.size() - 1)]);
        };
    }

    static QString repeated(const QString& cycle, int times)
    {
        QStringList parts;
        for (int i = 0; i < times; ++i)
            parts << cycle;
        return parts.join(QLatin1Char(' '));
    }

private slots:
    void init()
    {
        io.clear();
        io.busAnswer = [](quint8) { return quint8(0xFF); };
    }

    // What the codec makes of a calibration text, and whether the text says it.
    void calibrationValue_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("inUse");
        QTest::addColumn<bool>("isNumber");
        const int zero = int(CalibrationTextKind::Zero);
        const int potential = int(CalibrationTextKind::PotentialFactor);
        const int current = int(CalibrationTextKind::CurrentFactor);
        // A Zero is read only with a decimal point; a comma or empty text gives 0 with isNumber
        // false.
        QTest::newRow("Zero") << zero << "-4.5" << -4.5 << true;
        QTest::newRow("Zero with a comma: 0") << zero << "4,5" << 0.0 << false;
        QTest::newRow("Zero empty: 0, not said") << zero << "" << 0.0 << false;
        QTest::newRow("potential Factor") << potential << "1.03" << 1.03 << true;
        // A potential Factor of 0 stays 0 and so zeroes the potential, while a current Factor of 0
        // is replaced by 1 but still counts as a number.
        QTest::newRow("potential Factor 0 stays 0") << potential << "0" << 0.0 << true;
        QTest::newRow("potential Factor with a comma: 0") << potential << "0,97" << 0.0 << false;
        QTest::newRow("potential Factor empty: 0, not said") << potential << "" << 0.0 << false;
        QTest::newRow("current Factor") << current << "0.97" << 0.97 << true;
        QTest::newRow("current Factor with a comma: 1") << current << "0,97" << 1.0 << false;
        QTest::newRow("current Factor 0: 1") << current << "0" << 1.0 << true;
        // Empty and blank differ for the current Factor: both give 1, but empty counts as said
        // (uncalibrated) and a single space does not.
        QTest::newRow("current Factor empty: uncalibrated") << current << "" << 1.0 << true;
        QTest::newRow("current Factor blank: 1, not said") << current << " " << 1.0 << false;
    }
    void calibrationValue()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        const CalibrationValue value = ::calibrationValue(CalibrationTextKind(kind), text);
        QTEST(value.inUse, "inUse");
        QTEST(value.isNumber, "isNumber");
    }

    void currentOutput_data()
    {
        QTest::addColumn<double>("amperes");
        QTest::addColumn<int>("range");
        QTest::addColumn<QString>("zeroText");
        QTest::addColumn<QString>("factorText");
        QTest::addColumn<double>("zero");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("code");
        // zero = 2048 + Zero and scale = Factor × the range's amperes per code; code = amperes /
        // scale + zero, rounded half to even and clamped to 0..4095: 1e-6 / 9.76e-10 + 2048 =
        // 3072.59 → 3073.
        QTest::newRow("1 uA on 1 uA: 3072.59")
            << 1e-6 << 3 << "0" << "1" << 2048.0 << 9.76e-10 << 3073;
        QTest::newRow("Zero and Factor")
            << 1e-5 << 2 << "5" << "0.97" << 2053.0 << 0.97 * 9.76e-9 << 3109;
        QTest::newRow("Factor 0 counts as 1")
            << 1e-6 << 3 << "0" << "0" << 2048.0 << 9.76e-10 << 3073;
        QTest::newRow("empty texts: Zero 0, Factor 1")
            << 1e-6 << 3 << "" << "" << 2048.0 << 9.76e-10 << 3073;
        // A negative Factor turns the direction: 1e-6 / -9.76e-10 = -1024.59, plus 2048 gives
        // 1023.4 → 1023.
        QTest::newRow("negative Factor is kept")
            << 1e-6 << 3 << "0" << "-1" << 2048.0 << -9.76e-10 << 1023;
        // On range 0, 2e-3 / 9.76e-7 ≈ 2049 codes above mid-scale would reach 4097, so the code
        // clamps to 4095.
        QTest::newRow("above the range: 4095")
            << 2e-3 << 0 << "0" << "1" << 2048.0 << 9.76e-7 << 4095;
        QTest::newRow("below the range: 0")
            << -2e-3 << 0 << "0" << "1" << 2048.0 << 9.76e-7 << 0;
        // NaN amperes give code 0, the same as the low clamp.
        QTest::newRow("not a number: 0")
            << qQNaN() << 0 << "0" << "1" << 2048.0 << 9.76e-7 << 0;
        QTest::newRow("half to even, down")
            << 0.0 << 6 << "0.5" << "1" << 2048.5 << 9.76e-13 << 2048;
        QTest::newRow("half to even, up")
            << 0.0 << 6 << "1.5" << "1" << 2049.5 << 9.76e-13 << 2050;
        // A range with no table entry gives scale 0 and ignores the Zero and Factor texts, so the
        // code stays at mid-scale 2048.
        QTest::newRow("range 7: mid-scale")
            << 1e-6 << 7 << "5" << "2" << 2048.0 << 0.0 << 2048;
        QTest::newRow("no range: mid-scale")
            << 1e-6 << -1 << "5" << "2" << 2048.0 << 0.0 << 2048;
    }
    void currentOutput()
    {
        QFETCH(double, amperes);
        QFETCH(int, range);
        QFETCH(QString, zeroText);
        QFETCH(QString, factorText);
        const CurrentOutput out = ::currentOutput(amperes, range, zeroText, factorText);
        QTEST(out.zero, "zero");
        QTEST(out.scale, "scale");
        QTEST(out.code, "code");
    }

    void potentialConversion_data()
    {
        QTest::addColumn<int>("range");
        QTest::addColumn<QString>("zeroText");
        QTest::addColumn<QString>("factorText");
        QTest::addColumn<double>("code");
        QTest::addColumn<double>("zero");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("volts");
        QTest::newRow("uncalibrated 5 V")
            << 0 << "0" << "1" << 2458.0 << 2048.0 << 0.00244 << 410 * 0.00244;
        QTest::newRow("Zero and Factor on 0.5 V")
            << 2 << "6" << "1.03" << 2439.0 << 2054.0 << 1.03 * 0.000244 << 385 * 1.03 * 0.000244;
        QTest::newRow("below zero on 0.2 V")
            << 3 << "-3" << "1" << 2000.0 << 2045.0 << 0.00009765 << -45 * 0.00009765;
        QTest::newRow("Factor 0 stays 0") << 1 << "0" << "0" << 2458.0 << 2048.0 << 0.0 << 0.0;
        // Range 4 has no potential scale: scale 0 while zero stays 2048, so every code converts to
        // 0 V.
        QTest::newRow("range 4: scale 0") << 4 << "0" << "1" << 2458.0 << 2048.0 << 0.0 << 0.0;
    }
    void potentialConversion()
    {
        QFETCH(int, range);
        QFETCH(QString, zeroText);
        QFETCH(QString, factorText);
        QFETCH(double, code);
        const PotentialConversion conversion = ::potentialConversion(range, zeroText, factorText);
        QTEST(conversion.zero, "zero");
        QTEST(conversion.scale, "scale");
        QTEST(conversion.volts(code), "volts");
    }

    // The register writes, one cycle each; nothing for a working mode that
    // is not in the table.
    void writes_data()
    {
        QTest::addColumn<bool>("direct");
        QTest::addColumn<CodecStep>("step");
        QTest::addColumn<QString>("trace");
        QTest::addColumn<int>("result");
        // Adds the case twice, named "driver: ..." and "direct: ...", with the same expected trace
        // and result.
        auto both = [](const char* name, CodecStep step, const char* trace, int result = 0) {
            for (bool direct : {false, true})
                QTest::addRow("%s: %s", direct ? "direct" : "driver", name)
                    << direct << step << QString::fromLatin1(trace) << result;
        };
        auto range = [](int r) {
            return CodecStep{[r](InstrumentCodec& c) { c.setPotentialRange(r); return 0; }};
        };
        auto on = [](int range, int row) {
            return CodecStep{
                [=](InstrumentCodec& c) { return int(c.switchGalvanostatOn(range, row)); }};
        };
        auto code = [](int n) {
            return CodecStep{[n](InstrumentCodec& c) { c.putCurrentCode(n); return 0; }};
        };
        // setPotentialRange writes one cycle to register 96: 08 for range 0, 0C for range 2 and 0E
        // for range 3.
        both("$96 5 V", range(0), "W96=08");
        both("$96 0.5 V", range(2), "W96=0C");
        both("$96 0.2 V", range(3), "W96=0E");
        // switchGalvanostatOn writes AE with the current range in the upper nibble (1 for range 0,
        // 7 for 3, D for 6) and the working mode in the lower (1, 5, 7 for modes 0, 1, 2), and
        // returns true.
        both("$AE 1 mA, 2 electrodes", on(0, 0), "WAE=11", 1);
        both("$AE 1 uA, 3 electrodes", on(3, 1), "WAE=75", 1);
        both("$AE 1 nA, 4 electrodes", on(6, 2), "WAE=D7", 1);
        // A working mode of -1, or one past the three table rows, writes nothing and returns
        // false.
        both("$AE no working mode", on(3, -1), "", 0);
        both("$AE working mode past the table", on(3, 3), "", 0);
        both("$AE off", CodecStep{[](InstrumentCodec& c) { c.switchGalvanostatOff(); return 0; }},
             "WAE=00");
        // The current code goes out as two cycles, bits 8–11 to register 94 and the low byte to
        // 95: 3073 = 0xC01 gives 0C and 01.
        both("code 0", code(0), "W94=00 W95=00");
        both("code mid-scale", code(2048), "W94=08 W95=00");
        both("code 3073", code(3073), "W94=0C W95=01");
        both("code 4095", code(4095), "W94=0F W95=FF");
    }
    void writes()
    {
        QFETCH(bool, direct);
        QFETCH(CodecStep, step);
        // Each row builds its own codec over the shared recording, with the bus cycle flavour
        // named by the row.
        InstrumentCodec codec(io, direct ? DirectBusCycles : DriverBusCycles);
        QTEST(step.run(codec), "result");
        QTEST(cycles(direct), "trace");
    }

    // One conversion: start, status polls while bits 4-7 are set (at most
    // 100), low byte. A code still busy keeps its status bits.
    void readPotentialCode_data()
    {
        QTest::addColumn<bool>("direct");
        QTest::addColumn<QList<int>>("status");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("trace");
        auto both = [](const char* name, const QList<int>& status, int code, const QString& polls) {
            for (bool direct : {false, true})
                QTest::addRow("%s: %s", direct ? "direct" : "driver", name)
                    << direct << status << code
                    << QStringLiteral("W97=00 ") + polls + QStringLiteral(" R94>D2");
        };
        // The result has the last status in bits 8–15 and the byte read from 94 in bits 0–7: 0x07
        // and 0xD2 make 0x07D2.
        both("ready at once", {0x07}, 0x07D2, QStringLiteral("R95>07"));
        both("busy twice", {0xF3, 0x83, 0x07}, 0x07D2, QStringLiteral("R95>F3 R95>83 R95>07"));
        // Bit 4 alone already counts as busy, so a status of 0x10 is polled again.
        both("status $10 is busy", {0x10, 0x0F}, 0x0FD2, QStringLiteral("R95>10 R95>0F"));
        // 99 busy polls followed by a ready 100th poll still give a normal code; the next row
        // shows polling stop at the 100th poll.
        both("ready on the last poll", QList<int>(99, 0x13) << 0x0F, 0x0FD2,
             repeated(QStringLiteral("R95>13"), 99) + QStringLiteral(" R95>0F"));
        // After 100 busy polls the busy status itself becomes bits 8–15, giving 0xF3D2.
        both("still busy after 100 polls", {0xF3, 0xF3}, 0xF3D2,
             repeated(QStringLiteral("R95>F3"), 100));
    }
    void readPotentialCode()
    {
        QFETCH(bool, direct);
        QFETCH(QList<int>, status);
        QFETCH(int, code);
        answerConverter(status, 0xD2);
        InstrumentCodec codec(io, direct ? DirectBusCycles : DriverBusCycles);
        const int read = codec.readPotentialCode();
        QCOMPARE(read, code);
        // A result at or above ConverterBusyCode must go with a final status of 16 or more (a busy
        // bit set), and a ready final status must give a result below it.
        QCOMPARE(read >= ConverterBusyCode, status.last() >= 16);
        QTEST(cycles(direct), "trace");
    }
};

STEPVANE_TEST(InstrumentCodecTest)
#include "instrumentcodec_test.moc"
