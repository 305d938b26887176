/*
 * Tests how the hardware probes turn a stored module selection into a ModuleStatus, and how a
 * status becomes display text. Selection 0 probes modules over bus cycles, selection 1 probes
 * through single port reads, and any other selection stays NotProbed. init makes every bus address
 * and port read FF, which is what a missing module gives; attachModules then installs answers that
 * the probes accept.
 */
#include "testmain.h"

#include "instrument/hardwareprobe.h"
#include "support/recordingportio.h"

#include <QRegularExpression>
#include <QTest>

// The per-module probe outcomes that the hardware setup shows.
class HardwareProbeTest : public QObject {
    Q_OBJECT

    RecordingPortIo io;

    // Modules that answer: CLK-510 counting once started (its count reads 0
    // until the probe's delay reads), QLM-640 and GSX-310, and the cards.
    void attachModules()
    {
        int timerReads = 0;
        // timerReads is copied into the lambda and counts its own calls, so register 84 reads 0
        // once and 20 from then on; each attachModules call starts that count at 0 again.
        io.busAnswer = [timerReads](quint8 address) mutable -> quint8 {
            switch (address) {
            case 0x84: return ++timerReads > 1 ? 0x20 : 0x00;
            case 0x85:
            case 0x86:
            case 0x87: return 0x00;
            case 0x96: return 0xF8;
            case 0xAE: return 0x4A;
            default: return 0xFF;
            }
        };
        // Port answers for the card probes; in busCycles the timer card probe reads port 102 and
        // gets 100.
        io.portAnswer = [](quint16 port) -> quint8 {
            switch (port) {
            case 0x102: return 100;
            case 0x107: return 185;
            case 0x110: return 119;
            case 0x114: return 15;
            default: return 0xFF;
            }
        };
    }

private slots:
    void init()
    {
        io.clear();
        io.busAnswer = [](quint8) { return quint8(0xFF); };
        io.portAnswer = [](quint16) { return quint8(0xFF); };
    }

    void outcomes_data()
    {
        QTest::addColumn<bool>("attached");
        QTest::addColumn<int>("selection");
        QTest::addColumn<int>("timer");
        QTest::addColumn<int>("galvanostat");
        const int notProbed = int(ModuleStatus::NotProbed), present = int(ModuleStatus::Present),
                  notFound = int(ModuleStatus::NotFound);
        // Both probes run one after the other on the same recording, each with the same selection.
        QTest::newRow("Mobrix2 attached") << true << 0 << present << present;
        QTest::newRow("cards attached") << true << 1 << present << present;
        QTest::newRow("Mobrix2 missing") << false << 0 << notFound << notFound;
        QTest::newRow("cards missing") << false << 1 << notFound << notFound;
        QTest::newRow("no selection") << true << -1 << notProbed << notProbed;
        QTest::newRow("stored 2") << true << 2 << notProbed << notProbed;
    }
    void outcomes()
    {
        QFETCH(bool, attached);
        QFETCH(int, selection);
        QFETCH(int, timer);
        QFETCH(int, galvanostat);
        if (attached)
            attachModules();
        QCOMPARE(int(probeTimerSelection(io, selection)), timer);
        QCOMPARE(int(probeGalvanostatSelection(io, selection)), galvanostat);
    }

    // Item 0: 4 bus writes and 1009 bus reads of the timer, then $96 and
    // $AE; item 1: a single read of port $102.
    void busCycles()
    {
        attachModules();
        QCOMPARE(probeTimerSelection(io, 0), ModuleStatus::Present);
        QCOMPARE(probeGalvanostatSelection(io, 0), ModuleStatus::Present);
        const QStringList cycles = io.busTrace().split(QLatin1Char(' '));
        // 1013 timer cycles (4 writes and 1009 reads of 84–87), then the two galvanostat reads of
        // 96 and AE.
        QCOMPARE(cycles.size(), 1013 + 2);
        QCOMPARE(cycles.filter(QRegularExpression("^W8[4-7]=")).size(), 4);
        QCOMPARE(cycles.filter(QRegularExpression("^R8[4-7]>")).size(), 1009);
        QCOMPARE(cycles.mid(1013).join(QLatin1Char(' ')), QStringLiteral("R96>F8 RAE>4A"));
        io.clear();
        QCOMPARE(probeTimerSelection(io, 1), ModuleStatus::Present);
        // The card timer probe reads only port 102; its value 100 shows as 64 in hex.
        QCOMPARE(io.busTrace(), QStringLiteral("P102>64"));
    }

    void statusText_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("present") << int(ModuleStatus::Present) << "OK";
        QTest::newRow("not found") << int(ModuleStatus::NotFound) << "not found";
        QTest::newRow("not probed keeps the label") << int(ModuleStatus::NotProbed) << "Label1";
    }
    void statusText()
    {
        QFETCH(int, status);
        // NotProbed returns the given label unchanged, while the other two statuses replace it
        // with their own text.
        QTEST(moduleStatusText(ModuleStatus(status), QStringLiteral("Label1")), "text");
    }
};

STEPVANE_TEST(HardwareProbeTest)
#include "hardwareprobe_test.moc"
