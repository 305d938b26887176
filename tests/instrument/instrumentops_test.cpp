/*
 * Tests InstrumentOps, which turns a stored hardware selection and stored calibration texts into
 * module operations. deviceOn picks the potential and current ranges and puts out the current,
 * outputCurrent changes the current during a run, deviceOff stops the modules, deviceGetTime and
 * getPotential read the timer and converter, and readyError combines the probe results. The probe
 * functions and calibrationTextError are also tested on their own. The selection, calibration and
 * clock are members passed to each InstrumentOps; slots change the selection after construction
 * and the same ops follows the change. init resets all of them and makes bus and port reads answer
 * FF.
 */
#include "testmain.h"

#include "core/mobrixtypes.h"
#include "instrument/instrument.h"
#include "support/recordingportio.h"

#include <QTest>
#include <deque>
#include <map>

namespace {

// A clock the test sets and advances by hand through ms, so card timer times come out exact.
struct FakeClock final : MonotonicClock {
    qint64 ms = 0;
    qint64 milliseconds() const override { return ms; }
};

// Bus answers from a table of register values, one queue per address; the
// last value of a queue repeats.
struct BusRegisters {
    std::map<quint8, std::deque<quint8>> values;
    // Answers with the front of the address's queue and pops it only while more values remain, so
    // the last value repeats; an unknown or empty address reads FF.
    quint8 operator()(quint8 address)
    {
        auto it = values.find(address);
        if (it == values.end() || it->second.empty())
            return 0xFF;
        const quint8 v = it->second.front();
        if (it->second.size() > 1)
            it->second.pop_front();
        return v;
    }
};

} // namespace

class InstrumentOpsTest : public QObject {
    Q_OBJECT

    RecordingPortIo io;
    StoredHardwareSelection selection;
    StoredCalibration calibration;
    FakeClock clock;

private slots:
    void init()
    {
        io.clear();
        io.busAnswer = [](quint8) { return quint8(0xFF); };
        io.portAnswer = [](quint16) { return quint8(0xFF); };
        selection = StoredHardwareSelection();
        calibration = StoredCalibration();
        clock.ms = 0;
    }

    void deviceOn_data()
    {
        QTest::addColumn<int>("timerSel");
        QTest::addColumn<int>("galvanostatSel");
        QTest::addColumn<double>("current");
        QTest::addColumn<double>("span");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("zero");
        QTest::addColumn<QString>("factor");
        QTest::addColumn<QString>("trace");
        QTest::addColumn<int>("potentialRange");
        QTest::addColumn<int>("currentRange");

        // Every Mobrix2 deviceOn starts with writes to 85 and 86 and puts the current code at
        // mid-scale 2048 (08, 00) before switching the ranges.
        const QString start = QStringLiteral("W85=00 W86=00 W94=08 W95=00 ");
        // 1e-6 A picks current range 3, and code 3072.59 rounds to 3073 = 0xC01; span 0.2 V picks
        // potential range 2, written to 96 as 0C.
        QTest::newRow("1 uA: range 3, code 3072.59")
            << 0 << 0 << 1e-6 << 0.2 << 0 << "0" << "1"
            << start + "W96=0C WAE=71 W94=0C W95=01" << 2 << 3;
        // -1e-6 A: -1024.59 + 2048 = 1023.4 → 1023 = 0x3FF.
        QTest::newRow("-1 uA: n 1023")
            << 0 << 0 << -1e-6 << 0.2 << 0 << "0" << "1"
            << start + "W96=0C WAE=71 W94=03 W95=FF" << 2 << 3;
        // 2 uA needs range 2: 2e-6 / 9.76e-9 ≈ 204.9, plus 2048 gives 2253 = 0x8CD.
        QTest::newRow("2 uA: range 2")
            << 0 << 0 << 2e-6 << 0.2 << 0 << "0" << "1"
            << start + "W96=0C WAE=51 W94=08 W95=CD" << 2 << 2;
        // 0 A picks range 6 and puts the code at mid-scale.
        QTest::newRow("0 A: mid-scale, range 6")
            << 0 << 0 << 0.0 << 0.2 << 0 << "0" << "1"
            << start + "W96=0C WAE=D1 W94=08 W95=00" << 2 << 6;
        // 1.8e-7 A stays in range 4: 1.8e-7 / 9.76e-11 ≈ 1844.3 + 2048 → 3892 = 0xF34, still under
        // 4095.
        QTest::newRow("limit stays in its range")
            << 0 << 0 << 1.8e-7 << 0.2 << 0 << "0" << "1"
            << start + "W96=0C WAE=91 W94=0F W95=34" << 2 << 4;
        // 2e-3 A is about 2049 codes above mid-scale on range 0, so the code clamps to 4095 (0F,
        // FF).
        QTest::newRow("above 1.8 mA: range 0, clamped to 4095")
            << 0 << 0 << 2e-3 << 0.2 << 0 << "0" << "1"
            << start + "W96=0C WAE=11 W94=0F W95=FF" << 2 << 0;
        QTest::newRow("below -1.8 mA: clamped to 0")
            << 0 << 0 << -2e-3 << 0.2 << 0 << "0" << "1"
            << start + "W96=0C WAE=11 W94=00 W95=00" << 2 << 0;
        // Span 1.0 V picks range 1, 0.05 V range 3 and 6 V range 0; span 0.3 V, at a limit, still
        // gives range 2.
        QTest::newRow("span 1.0 V: range 1")
            << 0 << 0 << 1e-6 << 1.0 << 0 << "0" << "1"
            << start + "W96=0A WAE=71 W94=0C W95=01" << 1 << 3;
        QTest::newRow("span 0.05 V: range 3")
            << 0 << 0 << 1e-6 << 0.05 << 0 << "0" << "1"
            << start + "W96=0E WAE=71 W94=0C W95=01" << 3 << 3;
        QTest::newRow("span at a limit: that range")
            << 0 << 0 << 1e-6 << 0.3 << 0 << "0" << "1"
            << start + "W96=0C WAE=71 W94=0C W95=01" << 2 << 3;
        QTest::newRow("span 6 V: range 0")
            << 0 << 0 << 1e-6 << 6.0 << 0 << "0" << "1"
            << start + "W96=08 WAE=71 W94=0C W95=01" << 0 << 3;
        // The working mode changes only the lower nibble of AE: 1, 5 and 7 for modes 0, 1 and 2.
        QTest::newRow("3 electrodes in range 3")
            << 0 << 0 << 1e-6 << 0.2 << 1 << "0" << "1"
            << start + "W96=0C WAE=75 W94=0C W95=01" << 2 << 3;
        QTest::newRow("4 electrodes in range 3")
            << 0 << 0 << 1e-6 << 0.2 << 2 << "0" << "1"
            << start + "W96=0C WAE=77 W94=0C W95=01" << 2 << 3;
        // Mode -1 skips AE but still sets the range and the current code.
        QTest::newRow("no working mode: $AE untouched")
            << 0 << 0 << 1e-6 << 0.2 << -1 << "0" << "1"
            << start + "W96=0C W94=0C W95=01" << 2 << 3;
        // Zero 5 and Factor 2: 1e-6 / (2 × 9.76e-10) ≈ 512.3 codes above 2053, so 2565 = 0xA05.
        QTest::newRow("calibrated: zero 5, factor 2")
            << 0 << 0 << 1e-6 << 0.2 << 0 << "5" << "2"
            << start + "W96=0C WAE=71 W94=0A W95=05" << 2 << 3;
        QTest::newRow("factor 0 counts as 1")
            << 0 << 0 << 1e-6 << 0.2 << 0 << "0" << "0"
            << start + "W96=0C WAE=71 W94=0C W95=01" << 2 << 3;
        QTest::newRow("empty texts: zero 0, factor 1")
            << 0 << 0 << 1e-6 << 0.2 << 0 << "" << ""
            << start + "W96=0C WAE=71 W94=0C W95=01" << 2 << 3;
        QTest::newRow("half code rounds to even (down)")
            << 0 << 0 << 0.0 << 0.2 << 0 << "0.5" << "1"
            << start + "W96=0C WAE=D1 W94=08 W95=00" << 2 << 6;
        // Zero 1.5 puts 0 A at 2049.5, which rounds to the even code 2050 = 0x802.
        QTest::newRow("half code rounds to even (up)")
            << 0 << 0 << 0.0 << 0.2 << 0 << "1.5" << "1"
            << start + "W96=0C WAE=D1 W94=08 W95=02" << 2 << 6;
        // Only a module selected for the bus is written: the timer alone gives just 85 and 86, and
        // both ranges stay 0.
        QTest::newRow("timer only") << 0 << -1 << 1e-6 << 0.2 << 0 << "0" << "1"
                                    << "W85=00 W86=00" << 0 << 0;
        // Without the timer, the galvanostat writes begin the trace.
        QTest::newRow("galvanostat only")
            << -1 << 0 << 1e-6 << 0.2 << 0 << "0" << "1"
            << "W94=08 W95=00 W96=0C WAE=71 W94=0C W95=01" << 2 << 3;
        QTest::newRow("no selection") << -1 << -1 << 1e-6 << 0.2 << 0 << "0" << "1" << "" << 0 << 0;
        // Selection 1 means cards, which deviceOn drives without any bus cycle.
        QTest::newRow("card configuration: nothing on the bus")
            << 1 << 1 << 1e-6 << 0.2 << 0 << "0" << "1" << "" << 0 << 0;
    }
    void deviceOn()
    {
        QFETCH(int, timerSel);
        QFETCH(int, galvanostatSel);
        QFETCH(double, current);
        QFETCH(double, span);
        QFETCH(int, mode);
        QFETCH(QString, zero);
        QFETCH(QString, factor);
        QFETCH(QString, trace);
        QFETCH(int, potentialRange);
        QFETCH(int, currentRange);
        selection.timer = timerSel;
        selection.galvanostat = galvanostatSel;
        // Every range gets the same current texts, so the row holds whichever current range
        // deviceOn chooses.
        calibration.currentZeros.fill(zero);
        calibration.currentFactors.fill(factor);
        InstrumentOps ops(io, selection, calibration, clock);
        ops.deviceOn(current, span, mode);
        QCOMPARE(io.busTrace(), trace);
        QCOMPARE(ops.potentialRange, potentialRange);
        QCOMPARE(ops.currentRange, currentRange);
        // Uncalibrated potential conversion of the chosen range.
        QCOMPARE(ops.potential.zero, 2048.0);
        // With default potential texts the scale is the plain table value of the chosen range.
        QCOMPARE(ops.potential.scale, mobrix::PotentialCodeVolts[std::size_t(potentialRange)]);
    }

    void currentCodeOfOneMicroampere()
    {
        InstrumentOps ops(io, selection, calibration, clock);
        ops.deviceOn(1e-6, 0.2, 0);
        QCOMPARE(ops.outputZero, 2048.0);
        QCOMPARE(ops.outputScale, 9.76e-10);
        // 1e-6 / 9.76e-10 + 2048 = 3072.59 before rounding.
        QVERIFY(qAbs(1e-6 / ops.outputScale + ops.outputZero - 3072.59) < 0.005);
    }

    void potentialCalibration()
    {
        calibration.potentialZeros[1] = QStringLiteral("-3");
        calibration.potentialFactors[1] = QStringLiteral("1.01");
        calibration.potentialFactors[3] = QStringLiteral("0");
        InstrumentOps ops(io, selection, calibration, clock);
        ops.deviceOn(0.0, 1.0, 0);
        // Range 1 (span 1.0 V) uses its own texts: zero 2048 - 3 = 2045 and scale 1.01 × 0.9765
        // mV.
        QCOMPARE(ops.potential.zero, 2045.0);
        QCOMPARE(ops.potential.scale, 1.01 * 0.0009765);
        // A potential Factor of 0 stays 0.
        ops.deviceOn(0.0, 0.05, 0);
        QCOMPARE(ops.potential.scale, 0.0);
        // Card galvanostat: no range is chosen, the last one is converted for.
        selection.galvanostat = 1;
        ops.deviceOn(0.0, 1.0, 0);
        // The card galvanostat picks no range, so range 3 from the previous deviceOn stays and is
        // converted with its uncalibrated zero.
        QCOMPARE(ops.potentialRange, 3);
        QCOMPARE(ops.potential.zero, 2048.0);
    }

    void cardTimerCountsFromDeviceOn()
    {
        selection.timer = 1;
        selection.galvanostat = -1;
        clock.ms = 86'399'000; // one second before midnight: the clock goes on past it
        InstrumentOps ops(io, selection, calibration, clock);
        ops.deviceOn(0.0, 0.2, 0);
        // A card timer counts from the clock reading taken at deviceOn, without any port access.
        QCOMPARE(ops.timerStartMs, qint64(86'399'000));
        clock.ms += 2500;
        // 2500 ms after the start gives 2.5 s.
        QCOMPARE(ops.deviceGetTime(), 2.5);
        QVERIFY(io.accesses.empty());
    }

    void outputCurrentDuringRun()
    {
        InstrumentOps ops(io, selection, calibration, clock);
        // No run: SetCurrent touches no module.
        ops.outputCurrent(1e-6, 0.2, 0, false);
        QCOMPARE(io.busTrace(), QString());
        // A run sets the current before deviceOn: the range comes from the span.
        ops.outputCurrent(1e-6, 1.0, 0, true);
        // Before deviceOn the range follows the span: 1.0 V gives 96 = 0A.
        QCOMPARE(io.busTrace(), QStringLiteral("W94=08 W95=00 W96=0A WAE=71 W94=0C W95=01"));
        ops.deviceOn(1e-6, 0.2, 0);
        // deviceOn chooses again from its own span of 0.2 V and holds range 2 for the run.
        QCOMPARE(ops.potentialRange, 2);
        const double zero = ops.potential.zero;
        const double scale = ops.potential.scale;
        io.clear();
        // The signal axis changed during the run: the run's range stays, so
        // the converter and the conversion of the codes agree.
        ops.outputCurrent(2e-6, 1.0, 1, true);
        // Register 96 stays 0C though span 1.0 V would give 0A; AE = 55 is range 2 with working
        // mode 1, and 2 uA gives code 0x8CD.
        QCOMPARE(io.busTrace(), QStringLiteral("W94=08 W95=00 W96=0C WAE=55 W94=08 W95=CD"));
        QCOMPARE(ops.potentialRange, 2);
        QCOMPARE(ops.potential.zero, zero);
        QCOMPARE(ops.potential.scale, scale);
        // Card galvanostat: nothing is sent.
        io.clear();
        selection.galvanostat = 1;
        ops.outputCurrent(1e-6, 0.2, 0, true);
        // A card galvanostat receives no current over the bus.
        QCOMPARE(io.busTrace(), QString());
        // After the run, the next run chooses anew.
        selection.galvanostat = 0;
        ops.deviceOff();
        // deviceOff releases the range, so the next outputCurrent chooses again from its span of
        // 0.05 V: range 3.
        QVERIFY(!ops.potentialRangeFixed());
        io.clear();
        ops.outputCurrent(1e-6, 0.05, 0, true);
        QCOMPARE(ops.potentialRange, 3);
    }

    void deviceOff_data()
    {
        QTest::addColumn<int>("timerSel");
        QTest::addColumn<int>("galvanostatSel");
        QTest::addColumn<QString>("trace");
        // Stopping writes 84 and 86 for the timer and AE = 00 for the galvanostat; cards and no
        // selection touch nothing.
        QTest::newRow("Mobrix2") << 0 << 0 << "W84=00 W86=00 WAE=00";
        QTest::newRow("cards") << 1 << 1 << "";
        QTest::newRow("no selection") << -1 << -1 << "";
    }
    void deviceOff()
    {
        QFETCH(int, timerSel);
        QFETCH(int, galvanostatSel);
        QFETCH(QString, trace);
        selection.timer = timerSel;
        selection.galvanostat = galvanostatSel;
        InstrumentOps ops(io, selection, calibration, clock);
        ops.deviceOff();
        QCOMPARE(io.busTrace(), trace);
    }

    // Times of successive reads after deviceOn: the 32-bit count is unwrapped
    // into one running count, so the time never turns negative or steps back.
    void deviceGetTime_data()
    {
        QTest::addColumn<QList<quint32>>("counts");
        QTest::addColumn<double>("seconds");
        // One count is 10 us, so 200000 counts are 2.0 s.
        QTest::newRow("200000 counts") << QList<quint32>{200000} << 2.0;
        // 0x80000100 = 2147483904 counts = 21474.83904 s; the step from 0x7FFFFF00 counts forward.
        QTest::newRow("past 2^31") << QList<quint32>{0x7FFFFF00, 0x80000100} << 21474.83904;
        // 0x100 after 0xFFFFFE00 wraps: 2^32 + 256 counts = 42949.67552 s. Each step in these rows
        // is less than 2^31 counts.
        QTest::newRow("past 2^32")
            << QList<quint32>{0x7FFFFF00, 0xFFFFFE00, 0x00000100} << 42949.67552;
        QTest::newRow("twice round")
            << QList<quint32>{0x7FFFFF00, 0xFFFFFE00, 0x7FFFFD00, 0xFFFFFC00, 0x100} << 85899.34848;
        // The drop to 100000 holds the time at 3.0 s, and the next 500 counts add 0.005 s.
        QTest::newRow("a cleared counter holds the time")
            << QList<quint32>{300000, 100000, 100500} << 3.005;
    }
    void deviceGetTime()
    {
        QFETCH(QList<quint32>, counts);
        QFETCH(double, seconds);
        quint32 count = 0;
        // The four timer registers 84..87 give bytes 0..3 of count, lowest byte first.
        io.busAnswer = [&](quint8 a) {
            return quint8(a >= 0x84 && a <= 0x87 ? count >> (8 * (a - 0x84)) : 0xFF);
        };
        selection.galvanostat = -1;
        InstrumentOps ops(io, selection, calibration, clock);
        // deviceOn restarts the running count, so the first read gives the raw count in seconds.
        ops.deviceOn(0.0, 0.2, -1);
        double t = 0.0;
        for (quint32 c : counts) {
            count = c;
            const double next = ops.deviceGetTime();
            // Each read must be at least as large as the one before it.
            QVERIFY(next >= t);
            t = next;
        }
        QCOMPARE(t, seconds);
        // A steady counter: the four bytes, then byte 0 and byte 1 once more.
        count = 0x04030201;
        io.clear();
        ops.deviceGetTime();
        // With a steady counter, one pass over the four bytes and one re-read of bytes 0 and 1 are
        // enough.
        QCOMPARE(io.busTrace(), QStringLiteral("R84>01 R85>02 R86>03 R87>04 R84>01 R85>02"));
    }

    // The counter is not latched: here it advances one count per bus read,
    // so carries fall between the byte reads. The count returned must be one
    // the counter held while it was read, never a mix of two.
    void timerReadNeverMixesCounts_data()
    {
        QTest::addColumn<quint32>("start");
        QTest::newRow("carry into byte 1") << quint32(0x1FF);
        QTest::newRow("carry into byte 2") << quint32(0xFFFF);
        QTest::newRow("carry into byte 3") << quint32(0xFFFFFF);
        QTest::newRow("carry between the re-reads") << quint32(0x2FB);
        QTest::newRow("no carry") << quint32(0x1234);
    }
    void timerReadNeverMixesCounts()
    {
        QFETCH(quint32, start);
        quint32 count = start;
        io.busAnswer = [&](quint8 a) {
            // Every bus read, of any address, answers the current count and then advances it by
            // one.
            const quint32 now = count++;
            return quint8(a >= 0x84 && a <= 0x87 ? now >> (8 * (a - 0x84)) : 0xFF);
        };
        selection.galvanostat = -1;
        InstrumentOps ops(io, selection, calibration, clock);
        ops.deviceOn(0.0, 0.2, -1); // the unwrapped count starts from 0 here
        const double t = ops.deviceGetTime();
        // t must lie between the first and the last value the counter held during the reads; 1e-12
        // allows for rounding of counts × 1e-5.
        const double first = start * 1e-5, last = (count - 1) * 1e-5;
        QVERIFY2(t >= first - 1e-12 && t <= last + 1e-12,
                 qPrintable(QStringLiteral("%1 not in %2 .. %3").arg(t).arg(first).arg(last)));
    }

    void noSelectionReadsNothing()
    {
        selection.timer = -1;
        // Galvanostat 7 is neither the bus selection nor the card selection.
        selection.galvanostat = 7;
        InstrumentOps ops(io, selection, calibration, clock);
        QCOMPARE(ops.deviceGetTime(), 0.0);
        QCOMPARE(ops.getPotential(), 0.0);
        // Nothing selected is nothing to run with: both missing, no probe.
        QCOMPARE(ops.readyError(), 3);
        QVERIFY(io.accesses.empty());
        selection.galvanostat = 1; // card converter: code 0, nothing read
        QCOMPARE(ops.getPotential(), 0.0);
        QVERIFY(io.accesses.empty());
    }

    void getPotential_data()
    {
        QTest::addColumn<QList<int>>("status");
        QTest::addColumn<double>("code");
        QTest::addColumn<int>("statusReads");
        // getPotential returns the code as read: 0x07 and 0xD2 make 0x07D2 = 2002.
        QTest::newRow("ready at once") << QList<int>{0x07} << 2002.0 << 1;
        QTest::newRow("busy twice") << QList<int>{0xF3, 0x83, 0x07} << 2002.0 << 3;
        QTest::newRow("ready on the last poll")
            << (QList<int>(99, 0x13) << 0x0F) << double(0x0FD2) << 100;
        // With one queued status every poll reads F3, and the code keeps it: 0xF3D2.
        QTest::newRow("still busy after 100 polls") << QList<int>{0xF3} << double(0xF3D2) << 100;
    }
    void getPotential()
    {
        QFETCH(QList<int>, status);
        QFETCH(double, code);
        QFETCH(int, statusReads);
        BusRegisters regs;
        for (int s : status)
            regs.values[0x95].push_back(quint8(s));
        regs.values[0x94] = {0xD2};
        // std::ref makes the bus answer use regs itself instead of a copy, so the queues the test
        // filled are the ones the polls consume.
        io.busAnswer = std::ref(regs);
        InstrumentOps ops(io, selection, calibration, clock);
        QCOMPARE(ops.getPotential(), code);
        const QString trace = io.busTrace();
        QVERIFY(trace.startsWith(QStringLiteral("W97=00 R95")));
        QVERIFY(trace.endsWith(QStringLiteral("R94>D2")));
        QCOMPARE(int(trace.count(QStringLiteral("R95"))), statusReads);
        // The cycles are W97, the status reads and R94, so they are separated by statusReads + 1
        // spaces.
        QCOMPARE(int(trace.count(QLatin1Char(' '))), statusReads + 1);
    }

    void timerProbeSequence()
    {
        // A counter that never moves: 4 writes and 1009 reads, then absent.
        io.busAnswer = [](quint8) { return quint8(0); };
        QVERIFY(!probeClk510(io));
        const QString trace = io.busTrace();
        // The probe clears 84 and 86, reads the four count bytes, writes 85 and 86, then reads
        // again.
        QVERIFY(trace.startsWith(
            QStringLiteral("W84=00 W86=00 R84>00 R85>00 R86>00 R87>00 W85=00 W86=00 R84>00")));
        QCOMPARE(int(trace.count(QLatin1Char('W'))), 4);
        QCOMPARE(int(trace.count(QLatin1Char('R'))), 1009);
        QVERIFY(!trace.contains(QLatin1Char('?')));
    }

    void galvanostatProbe_data()
    {
        QTest::addColumn<int>("ident96");
        QTest::addColumn<int>("identAE");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("trace");
        // The galvanostat counts as present when 96 answers F8 and AE answers 4A or 4B.
        QTest::newRow("$4B") << 0xF8 << 0x4B << true << "R96>F8 RAE>4B";
        QTest::newRow("$4A") << 0xF8 << 0x4A << true << "R96>F8 RAE>4A";
        QTest::newRow("$49") << 0xF8 << 0x49 << false << "R96>F8 RAE>49";
        QTest::newRow("no galvanostat") << 0xF8 << 0xFF << false << "R96>F8 RAE>FF";
        // When 96 does not answer F8, the probe stops before reading AE.
        QTest::newRow("no converter: $AE not read") << 0xFF << 0x4B << false << "R96>FF";
    }
    void galvanostatProbe()
    {
        QFETCH(int, ident96);
        QFETCH(int, identAE);
        QFETCH(bool, present);
        QFETCH(QString, trace);
        io.busAnswer = [&](quint8 a) {
            return quint8(a == 0x96 ? ident96 : a == 0xAE ? identAE : 0xFF);
        };
        QCOMPARE(probeGsx310(io), present);
        QCOMPARE(io.busTrace(), trace);
    }

    // The card configuration through single port reads, and how the two
    // probe results combine into one error.
    void readyErrorOfCards_data()
    {
        QTest::addColumn<int>("timerCard");
        QTest::addColumn<QList<int>>("port114");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("trace");
        // The timer card probe reads port 102 (100 = 64 hex), then the galvanostat card probe
        // reads 107, 110 and 114.
        QTest::newRow("all present") << 100 << QList<int>{14} << 0 << "P102>64 P107>B9 P110>77 P114>0E";
        // A 13 on port 114 is read again, and 15 on that second read still counts as present; 15
        // followed by 14 counts as missing.
        QTest::newRow("15 on the second read")
            << 100 << QList<int>{13, 15} << 0 << "P102>64 P107>B9 P110>77 P114>0D P114>0F";
        QTest::newRow("timer card missing")
            << 99 << QList<int>{14} << 1 << "P102>63 P107>B9 P110>77 P114>0E";
        QTest::newRow("galvanostat card missing")
            << 100 << QList<int>{15, 14} << 2 << "P102>64 P107>B9 P110>77 P114>0F P114>0E";
        QTest::newRow("both missing") << 0xFF << QList<int>{0xFF} << 3
                                      << "P102>FF P107>B9 P110>77 P114>FF P114>FF";
    }
    void readyErrorOfCards()
    {
        QFETCH(int, timerCard);
        QFETCH(QList<int>, port114);
        QFETCH(int, error);
        QFETCH(QString, trace);
        selection.timer = 1;
        selection.galvanostat = 1;
        // reads belongs to the lambda and steps through port114 on each read of port 114,
        // repeating its last value.
        io.portAnswer = [&, reads = 0](quint16 port) mutable {
            switch (port) {
            case 0x102: return quint8(timerCard);
            case 0x107: return quint8(185);
            case 0x110: return quint8(119);
            case 0x114: return quint8(port114[std::min<int>(reads++, int(port114.size()) - 1)]);
            default: return quint8(0xFF);
            }
        };
        InstrumentOps ops(io, selection, calibration, clock);
        // Error bits are 1 for the timer card and 2 for the galvanostat card; the traces show both
        // probes run even when the first one fails.
        QCOMPARE(ops.readyError(), error);
        QCOMPARE(io.busTrace(), trace);
    }

    void cardProbeStopsAtFirstFailure()
    {
        io.portAnswer = [](quint16 port) { return quint8(port == 0x107 ? 0 : 119); };
        // The card probe reads 107 first and stops at its wrong answer, so 110 and 114 are never
        // read.
        QVERIFY(!probeMobrixCards(io));
        QCOMPARE(io.busTrace(), QStringLiteral("P107>00"));
    }

    void readyMessage_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("message");
        QTest::newRow("ready") << 0 << "";
        QTest::newRow("timer") << 1 << "Timer module error";
        QTest::newRow("galvanostat") << 2 << "Galvanostat module error";
        // Both bits set give one combined message instead of two.
        QTest::newRow("both: one message") << 3 << "Device not ready";
    }
    void readyMessage()
    {
        QFETCH(int, error);
        QFETCH(QString, message);
        QCOMPARE(InstrumentOps::readyMessage(error), message);
    }

    // What stops a calibration from being stored: the first text of a range
    // that is not a number, named by its range.
    void calibrationTextError_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // An empty which leaves every text at its default, and that gives no message.
        QTest::newRow("all numbers") << "" << "" << "";
        // An empty current Factor is accepted as uncalibrated, while an empty potential Factor is
        // rejected.
        QTest::newRow("empty current Factor: uncalibrated") << "currentFactor 1" << "" << "";
        QTest::newRow("decimal comma") << "currentFactor 0" << "0,97"
                                       << "The calibration was not stored: the Factor of the current range "
                                          "\"1 mA\" is \"0,97\", which is not a number.";
        QTest::newRow("empty potential Factor") << "potentialFactor 3" << ""
                                                << "The calibration was not stored: the Factor of the potential "
                                                   "range \"0.2 V\" is empty, which is not a number.";
        QTest::newRow("potential Zero") << "potentialZero 0" << "x"
                                        << "The calibration was not stored: the Zero of the potential range "
                                           "\"5 V\" is \"x\", which is not a number.";
        QTest::newRow("index 7 has no range") << "currentZero 7" << "x" << "";
    }
    void calibrationTextError()
    {
        QFETCH(QString, which);
        QFETCH(QString, text);
        QFETCH(QString, message);
        StoredCalibration texts;
        const QStringList w = which.split(' ');
        if (w.size() == 2) {
            // The second word is the range index into the chosen array of texts.
            const std::size_t r = w[1].toUInt();
            if (w[0] == "potentialZero")
                texts.potentialZeros[r] = text;
            else if (w[0] == "potentialFactor")
                texts.potentialFactors[r] = text;
            else if (w[0] == "currentZero")
                texts.currentZeros[r] = text;
            else
                texts.currentFactors[r] = text;
        }
        // The message names the range by its label, for example "1 mA" for current range 0 and
        // "0.2 V" for potential range 3.
        QCOMPARE(::calibrationTextError(texts), message);
    }
};

STEPVANE_TEST(InstrumentOpsTest)
#include "instrumentops_test.moc"
