/*
 * Checks the exact port accesses of the two bus cycle flavours on a port that records every
 * access. The driver cycles are busWrite and busRead; the direct cycles are DirectSetPort and
 * DirectReadPort, which hold each control value for ten writes and take ten samples of a read.
 * Each trace entry shows a write as w<port>=<value> and a read as r<port>><value>, in the order
 * the accesses happened.
 */
#include "testmain.h"

#include "instrument/buscycles.h"
#include "support/recordingportio.h"

#include <QTest>

class BusCyclesTest : public QObject {
    Q_OBJECT
private:
    // Joins `times` copies of one access with single spaces, which builds the long runs of held
    // control writes in the expected traces.
    static QString repeat(const QString& access, int times)
    {
        QStringList parts;
        for (int i = 0; i < times; ++i)
            parts << access;
        return parts.join(QLatin1Char(' '));
    }

private slots:
    void driverWrite()
    {
        RecordingPortIo io;
        busWrite(io, 0x94, 0x0C);
        // A write cycle first puts out the address byte and pulses the control port, then puts out
        // the data byte and pulses it again; both pulses end at 0C.
        QCOMPARE(io.accessTrace(), QStringLiteral("w378=94 w37A=04 w37A=0C w378=0C w37A=08 w37A=0C"));
    }

    void driverRead()
    {
        RecordingPortIo io;
        // Only address 96 answers F8, so the returned byte proves the read took its data after the
        // address 96 was written.
        io.busAnswer = [](quint8 a) { return quint8(a == 0x96 ? 0xF8 : 0x00); };
        QCOMPARE(busRead(io, 0x96), quint8(0xF8));
        // The read strobe goes straight back to rest.
        QCOMPARE(io.accessTrace(),
                 QStringLiteral("w378=96 w37A=04 w37A=0C w37A=2E w37A=2A r378>F8 w37A=0C"));
    }

    void directWrite()
    {
        RecordingPortIo io;
        DirectSetPort(io, 0xAE, 0x71);
        const QString expected = QStringList{QStringLiteral("w378=AE"),
                                             repeat(QStringLiteral("w37A=04"), 10),
                                             repeat(QStringLiteral("w37A=0C"), 10),
                                             QStringLiteral("w378=71"),
                                             repeat(QStringLiteral("w37A=08"), 10),
                                             repeat(QStringLiteral("w37A=0C"), 10)}
                                     .join(QLatin1Char(' '));
        // 1 address write + 20 control writes + 1 data write + 20 control writes = 42 accesses.
        QCOMPARE(io.accesses.size(), std::size_t(42));
        QCOMPARE(io.accessTrace(), expected);
    }

    void directRead()
    {
        RecordingPortIo io;
        int sample = 0;
        // Each sample returns the next number, so the ten reads can be told apart and the result
        // shows which of them was kept.
        io.busAnswer = [&](quint8) { return quint8(++sample); };
        // The last of the ten samples is the result.
        QCOMPARE(DirectReadPort(io, 0x95), quint8(10));
        QStringList samples;
        for (int i = 1; i <= 10; ++i)
            samples << QStringLiteral("r378>") + QStringLiteral("%1").arg(i, 2, 16, QLatin1Char('0')).toUpper();
        const QString expected = QStringList{QStringLiteral("w378=95"),
                                             repeat(QStringLiteral("w37A=04"), 10),
                                             repeat(QStringLiteral("w37A=0C"), 10),
                                             repeat(QStringLiteral("w37A=2E"), 10),
                                             repeat(QStringLiteral("w37A=2A"), 10),
                                             samples.join(QLatin1Char(' ')),
                                             repeat(QStringLiteral("w37A=2E"), 10),
                                             repeat(QStringLiteral("w37A=0C"), 10)}
                                     .join(QLatin1Char(' '));
        // 1 address write, 40 control writes, 10 samples and 20 closing control writes make 71
        // accesses; unlike the driver read, the direct read passes through 2E again before
        // returning to 0C.
        QCOMPARE(io.accesses.size(), std::size_t(71));
        QCOMPARE(io.accessTrace(), expected);
    }
};

STEPVANE_TEST(BusCyclesTest)
#include "buscycles_test.moc"
