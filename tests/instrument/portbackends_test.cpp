/*
 * Tests the parallel port backends and the PortDriver wrapper without hardware, by handing them
 * fakes in place of the system and of a backend. FakeDeviceCalls takes the place of open, close,
 * ioctl, pread and pwrite. It records each call as one text line and can fail chosen ones, so most
 * tests compare the recorded lines with an expected sequence. PpdevPortIo and DevPortIo are
 * checked for how they open, which ioctls a bus cycle becomes, which ports they refuse, and how
 * they word and keep failures. RefusingPortIo sits under PortDriver and counts the reads, writes
 * and closes that reach it.
 */
#include "testmain.h"

#include "instrument/devportio.h"
#include "instrument/buscycles.h"
#include "instrument/portbackends.h"
#include "instrument/ppdevportio.h"
#include "instrument/portdriver.h"

#include <QTest>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/ioctl.h> // before linux/ppdev.h
#include <linux/parport.h>
#include <linux/ppdev.h>

namespace {

// Records the system calls of a backend as text and fails the ones it is told to.
class FakeDeviceCalls final : public DeviceCalls {
public:
    // Every call in order; tests clear it after open so that only the calls under test are
    // compared.
    QStringList calls;
    // Errno that open fails with, returned negated as the other failing calls here do; zero lets
    // open succeed with descriptor 7.
    int openError = 0;
    // Request to errno; a listed request is recorded as "<name> failed" and returns the negated
    // errno without touching its argument.
    std::map<unsigned long, int> ioctlErrors;
    // Byte handed back by PPRDATA and pread, which is why reads in these tests expect $5A.
    unsigned char dataValue = 0x5A;
    // Reported by PPGETMODES; the default includes tristate so that ordinary opens pass the port
    // mode check.
    unsigned int modes = PARPORT_MODE_PCSPP | PARPORT_MODE_TRISTATE;

    int open(const char* path, int flags) override
    {
        // Only the access mode is recorded, as " rw" when it is O_RDWR; other flags leave no
        // trace.
        calls << QStringLiteral("open %1%2").arg(QString::fromLocal8Bit(path),
                                                (flags & O_ACCMODE) == O_RDWR ? " rw" : "");
        // The fixed descriptor 7 is why every close is recorded as "close 7".
        return openError ? -openError : 7;
    }
    int close(int fd) override
    {
        calls << QStringLiteral("close %1").arg(fd);
        return 0;
    }
    int ioctl(int, unsigned long request, void* arg) override
    {
        // Checked before the switch so that a failing request writes nothing through its argument.
        const auto failure = ioctlErrors.find(request);
        if (failure != ioctlErrors.end()) {
            calls << name(request) + QStringLiteral(" failed");
            return -failure->second;
        }
        // Reads the byte at call time; for PPRDATA it runs after dataValue is stored, so the line
        // shows the returned byte, e.g. "PPRDATA>5A".
        const auto byteArg = [&] { return hex(*static_cast<unsigned char*>(arg)); };
        switch (request) {
        case PPWDATA:
        case PPWCONTROL: calls << name(request) + ' ' + byteArg(); break;
        // PPDATADIR takes an int: 0 drives the data lines, nonzero turns them to input.
        case PPDATADIR: calls << name(request) + ' ' + QString::number(*static_cast<int*>(arg)); break;
        case PPGETMODES:
            *static_cast<unsigned int*>(arg) = modes;
            calls << name(request);
            break;
        case PPRDATA:
            *static_cast<unsigned char*>(arg) = dataValue;
            calls << name(request) + '>' + byteArg();
            break;
        default: calls << name(request); break;
        }
        return 0;
    }
    ssize_t pread(int, void* buffer, size_t count, off_t offset) override
    {
        // The offset is the port number, printed in lowercase hex without a prefix, e.g. "pread 1
        // at 102" for port $102.
        calls << QStringLiteral("pread %1 at %2").arg(count).arg(offset, 0, 16);
        *static_cast<unsigned char*>(buffer) = dataValue;
        return 1;
    }
    ssize_t pwrite(int, const void* buffer, size_t count, off_t offset) override
    {
        // The byte is in uppercase hex but the offset in lowercase, giving lines such as "pwrite 1
        // 2E at 37a".
        calls << QStringLiteral("pwrite %1 %2 at %3")
                     .arg(count)
                     .arg(hex(*static_cast<const unsigned char*>(buffer)))
                     .arg(offset, 0, 16);
        // Reports one byte written whatever the count.
        return 1;
    }

private:
    // Two uppercase hex digits: 0x0C becomes "0C".
    static QString hex(unsigned v) { return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper(); }
    static QString name(unsigned long request)
    {
        switch (request) {
        case PPEXCL: return QStringLiteral("PPEXCL");
        case PPCLAIM: return QStringLiteral("PPCLAIM");
        case PPRELEASE: return QStringLiteral("PPRELEASE");
        case PPWDATA: return QStringLiteral("PPWDATA");
        case PPRDATA: return QStringLiteral("PPRDATA");
        case PPWCONTROL: return QStringLiteral("PPWCONTROL");
        case PPRCONTROL: return QStringLiteral("PPRCONTROL");
        case PPRSTATUS: return QStringLiteral("PPRSTATUS");
        case PPDATADIR: return QStringLiteral("PPDATADIR");
        case PPGETMODES: return QStringLiteral("PPGETMODES");
        // Requests without a name show as their hex number.
        default: return QStringLiteral("ioctl %1").arg(request, 0, 16);
        }
    }
};

// A backend that refuses to open and counts what reaches it.
class RefusingPortIo final : public PortIo {
public:
    // Counts the accesses PortDriver passes down, so tests can see that they reach the backend.
    int reads = 0, writes = 0, closes = 0;
    // Handed out on each refused open; tests compare it with the diagnostic line and with
    // openFailure.
    QString reason = QStringLiteral("stepvane: cannot open /dev/parport0: Permission denied; fix");
    bool accept = false;
    bool open(QString* r) override
    {
        // A null reason pointer is allowed; on success the reason is emptied.
        if (r)
            *r = accept ? QString() : reason;
        return accept;
    }
    void close() override { ++closes; }
    quint8 read(quint16) override { ++reads; return 0x42; }
    void write(quint16, quint8) override { ++writes; }
};

} // namespace

// Each slot is one test; a slot ending in _data supplies the rows that the slot of the same name
// reads with QFETCH.
class PortBackendsTest : public QObject {
    Q_OBJECT
private slots:
    void ppdevOpenAndClose()
    {
        FakeDeviceCalls calls;
        {
            PpdevPortIo io(QStringLiteral("/dev/parport1"), calls);
            // Filled beforehand to show that a successful open empties the reason.
            QString reason = QStringLiteral("stale");
            QVERIFY(io.open(&reason));
            QVERIFY(reason.isEmpty());
            // Claimed alone, then the bus at rest with the data lines out.
            QCOMPARE(calls.calls, QStringList({"open /dev/parport1 rw", "PPEXCL", "PPCLAIM",
                                               "PPGETMODES", "PPDATADIR 0", "PPWCONTROL 0C"}));
            // Cleared so that only the calls made by the destructor remain.
            calls.calls.clear();
        } // closing on destruction
        QCOMPARE(calls.calls, QStringList({"PPRELEASE", "close 7"}));
    }

    // The driver and direct cycles as ppdev calls: bits 0-3 of the control
    // register through PPWCONTROL, bit 5 through PPDATADIR, switched only when
    // it changes, the lines let go before the read strobe and taken back after it.
    void ppdevMapsBusCycles_data()
    {
        QTest::addColumn<int>("cycle");
        QTest::addColumn<QStringList>("expected");
        // busWrite(io, 0x94, 0x0C) becomes two strobes: $94 on the data lines with control $04
        // then $0C, then $0C with control $08 then $0C.
        QTest::newRow("driver write") << 0 << QStringList{
            "PPWDATA 94", "PPWCONTROL 04", "PPWCONTROL 0C",
            "PPWDATA 0C", "PPWCONTROL 08", "PPWCONTROL 0C"};
        // After the same address strobe, the lines turn to input before the read strobes ($0E,
        // $0A), the byte is read, then control returns to $0C before the lines are driven again.
        QTest::newRow("driver read") << 1 << QStringList{
            "PPWDATA 96", "PPWCONTROL 04", "PPWCONTROL 0C",
            "PPDATADIR 1", "PPWCONTROL 0E", "PPWCONTROL 0A", "PPRDATA>5A",
            "PPWCONTROL 0C", "PPDATADIR 0"};
    }
    void ppdevMapsBusCycles()
    {
        QFETCH(int, cycle);
        QFETCH(QStringList, expected);
        FakeDeviceCalls calls;
        PpdevPortIo io(QString::fromLatin1(PpdevPortIo::DefaultDevice), calls);
        QVERIFY(io.open(nullptr));
        calls.calls.clear();
        // The cycle column is 0 for the driver write and 1 for the driver read.
        if (cycle == 0) {
            busWrite(io, 0x94, 0x0C);
        } else {
            // The value read is the fake's dataValue.
            QCOMPARE(busRead(io, 0x96), quint8(0x5A));
        }
        QCOMPARE(calls.calls, expected);
    }

    void ppdevDirectReadEndsThroughReadSetup()
    {
        FakeDeviceCalls calls;
        PpdevPortIo io(QString::fromLatin1(PpdevPortIo::DefaultDevice), calls);
        QVERIFY(io.open(nullptr));
        QCOMPARE(DirectReadPort(io, 0x95), quint8(0x5A));
        // After the ten samples: $2E keeps the lines in, $0C takes them back.
        const QStringList tail = calls.calls.mid(calls.calls.size() - 21);
        QStringList expected;
        for (int i = 0; i < 10; ++i)
            expected << "PPWCONTROL 0E";
        expected << "PPWCONTROL 0C" << "PPDATADIR 0";
        for (int i = 0; i < 9; ++i)
            expected << "PPWCONTROL 0C";
        QCOMPARE(tail, expected);
        QCOMPARE(calls.calls.count("PPRDATA>5A"), 10);
        // The direction is set to input once for all ten samples, since it is switched only when
        // bit 5 changes.
        QCOMPARE(calls.calls.count("PPDATADIR 1"), 1);
    }

    void ppdevUnreachablePorts()
    {
        FakeDeviceCalls calls;
        PpdevPortIo io(QString::fromLatin1(PpdevPortIo::DefaultDevice), calls);
        // Not open: nothing reaches the device.
        QCOMPARE(io.read(0x378), quint8(0xFF));
        io.write(0x378, 1);
        QVERIFY(calls.calls.isEmpty());
        QVERIFY(io.open(nullptr));
        calls.calls.clear();
        // The old cards' ports are out of the parallel port's reach.
        QCOMPARE(io.read(0x102), quint8(0xFF));
        QCOMPARE(io.read(0x114), quint8(0xFF));
        io.write(0x110, 0x77);
        QVERIFY(calls.calls.isEmpty());
    }

    void ppdevOpenFailures_data()
    {
        QTest::addColumn<int>("openError");
        QTest::addColumn<int>("claimError");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("fix");
        // An open error stops at the open with no close, since there is no descriptor; a claim
        // error closes descriptor 7 after the failed PPCLAIM.
        QTest::newRow("not in group lp") << EACCES << 0 << QStringList{"open /dev/parport0 rw"}
                                         << "adduser $USER lp";
        QTest::newRow("no driver") << ENOENT << 0 << QStringList{"open /dev/parport0 rw"}
                                   << "modprobe parport_pc ppdev";
        QTest::newRow("held by lp")
            << 0 << EBUSY << QStringList{"open /dev/parport0 rw", "PPEXCL", "PPCLAIM failed", "close 7"}
            << "modprobe -r lp";
    }
    void ppdevOpenFailures()
    {
        QFETCH(int, openError);
        QFETCH(int, claimError);
        QFETCH(QStringList, calls);
        QFETCH(QString, fix);
        FakeDeviceCalls fake;
        fake.openError = openError;
        // Set only when nonzero: an entry of 0 would still be found and recorded as a failure.
        if (claimError)
            fake.ioctlErrors[PPCLAIM] = claimError;
        PpdevPortIo io(QString::fromLatin1(PpdevPortIo::DefaultDevice), fake);
        QString reason;
        QVERIFY(!io.open(&reason));
        QVERIFY(!io.isOpen());
        QCOMPARE(fake.calls, calls);
        // The reason must name the fix that matches the error and the step that failed.
        QVERIFY2(reason.contains(fix), qPrintable(reason));
        // Still closed: port accesses go nowhere.
        fake.calls.clear();
        // A failed open leaves the backend closed, so reads give $FF without a call.
        QCOMPARE(io.read(0x378), quint8(0xFF));
        QVERIFY(fake.calls.isEmpty());
    }

    // A port access the system refuses (the device went away) reads $FF and
    // is kept as the backend's failure, the first one only, until it is
    // cleared or the port is opened again.
    void ppdevReportsFailedAccess()
    {
        FakeDeviceCalls calls;
        PpdevPortIo io(QString::fromLatin1(PpdevPortIo::DefaultDevice), calls);
        QVERIFY(io.open(nullptr));
        QVERIFY(!io.failed());
        QCOMPARE(busRead(io, 0x84), quint8(0x5A));
        QVERIFY(!io.failed());
        calls.ioctlErrors[PPRDATA] = ENODEV;
        // Both fail, but the failure names the control register: PPWCONTROL comes before PPRDATA
        // in the read cycle, and only the first failure is kept.
        calls.ioctlErrors[PPWCONTROL] = ENODEV;
        QCOMPARE(busRead(io, 0x84), quint8(0xFF));
        QVERIFY(io.failed());
        QCOMPARE(io.failure(), QStringLiteral("/dev/parport0: writing the control register failed: ") +
                                   QString::fromLocal8Bit(std::strerror(ENODEV)));
        io.clearFailure();
        QVERIFY(!io.failed());
        // With control working again, a plain read fails at PPRDATA, and because the old failure
        // was cleared this one is recorded.
        calls.ioctlErrors.erase(PPWCONTROL);
        io.read(0x378);
        QVERIFY(io.failure().contains(QLatin1String("reading the data register failed")));
        calls.ioctlErrors.clear();
        // Opening again clears the recorded failure.
        QVERIFY(io.open(nullptr));
        QVERIFY(!io.failed());
    }

    void devPortReportsFailedAccess()
    {
        // Fails in two ways: pread returns -EIO and pwrite transfers no byte.
        struct FailingCalls final : DeviceCalls {
            int open(const char*, int) override { return 3; }
            int close(int) override { return 0; }
            int ioctl(int, unsigned long, void*) override { return 0; }
            ssize_t pread(int, void*, size_t, off_t) override { return -EIO; }
            ssize_t pwrite(int, const void*, size_t, off_t) override { return 0; }
        } calls;
        DevPortIo io(calls);
        QVERIFY(io.open(nullptr));
        // A write that moves zero bytes is reported as "no byte transferred", since there is no
        // errno to print.
        io.write(0x37A, 0x0C);
        QCOMPARE(io.failure(), QStringLiteral("/dev/port: writing port $37A failed: no byte transferred"));
        // Cleared so that the read's failure is recorded instead of the kept write failure.
        io.clearFailure();
        QCOMPARE(io.read(0x378), quint8(0xFF));
        QCOMPARE(io.failure(), QStringLiteral("/dev/port: reading port $378 failed: ") +
                                   QString::fromLocal8Bit(std::strerror(EIO)));
    }

    // A port that cannot turn its data lines round cannot read the bus: the
    // open fails with the fix in the firmware set-up. Any of the three
    // reversible modes will do, and a driver that cannot tell is believed.
    void ppdevPortModes_data()
    {
        QTest::addColumn<unsigned int>("modes");
        QTest::addColumn<int>("modesError");
        QTest::addColumn<bool>("opens");
        // SPP alone has no reversible mode; adding tristate, EPP or ECP passes; a PPGETMODES that
        // fails with ENOTTY still opens.
        QTest::newRow("SPP only") << unsigned(PARPORT_MODE_PCSPP) << 0 << false;
        QTest::newRow("PS/2") << unsigned(PARPORT_MODE_PCSPP | PARPORT_MODE_TRISTATE) << 0 << true;
        QTest::newRow("EPP") << unsigned(PARPORT_MODE_PCSPP | PARPORT_MODE_EPP) << 0 << true;
        QTest::newRow("ECP") << unsigned(PARPORT_MODE_PCSPP | PARPORT_MODE_ECP) << 0 << true;
        QTest::newRow("modes unknown") << 0u << ENOTTY << true;
    }
    void ppdevPortModes()
    {
        QFETCH(unsigned int, modes);
        QFETCH(int, modesError);
        QFETCH(bool, opens);
        FakeDeviceCalls calls;
        calls.modes = modes;
        if (modesError)
            calls.ioctlErrors[PPGETMODES] = modesError;
        PpdevPortIo io(QString::fromLatin1(PpdevPortIo::DefaultDevice), calls);
        QString reason;
        QCOMPARE(io.open(&reason), opens);
        QCOMPARE(io.isOpen(), opens);
        if (!opens) {
            QCOMPARE(reason, portModeFailureLine(QStringLiteral("/dev/parport0")));
            QVERIFY(reason.contains(QLatin1String("PS/2")) && reason.contains(QLatin1String("firmware")));
            // mid(3) skips open, PPEXCL and PPCLAIM: after the mode check fails, the port is
            // released and closed.
            QCOMPARE(calls.calls.mid(3), QStringList({"PPGETMODES", "PPRELEASE", "close 7"}));
        }
    }

    void devPortReachesEveryPort()
    {
        FakeDeviceCalls calls;
        DevPortIo io(calls);
        QVERIFY(io.open(nullptr));
        // Unlike ppdev, /dev/port reaches $102, as a one-byte pread at that offset.
        QCOMPARE(io.read(0x102), quint8(0x5A));
        io.write(0x37A, 0x2E);
        io.close();
        QCOMPARE(calls.calls, QStringList({"open /dev/port rw", "pread 1 at 102", "pwrite 1 2E at 37a",
                                           "close 7"}));
        // Makes the next open fail; the backend was closed just above.
        calls.openError = EPERM;
        QString reason;
        QVERIFY(!io.open(&reason));
        QVERIFY2(reason.contains(QLatin1String("CAP_SYS_RAWIO")), qPrintable(reason));
        // After the failed open, reads give $FF.
        QCOMPARE(io.read(0x102), quint8(0xFF));
    }

    void openFailureLine_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("err");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("fix");
        // Steps go into the table as ints and are cast back in openFailureLine.
        const int open = int(PortOpenStep::OpenParport);
        const int claim = int(PortOpenStep::ClaimParport);
        const int devport = int(PortOpenStep::OpenDevPort);
        // The same errno leads to different fixes by step: EBUSY at open and at claim, and EPERM
        // or EACCES at /dev/parport0 and at /dev/port.
        QTest::newRow("EACCES") << "/dev/parport0" << EACCES << open << "sudo adduser $USER lp), then log in again";
        QTest::newRow("EPERM") << "/dev/parport0" << EPERM << open << "sudo adduser $USER lp";
        QTest::newRow("ENOENT") << "/dev/parport0" << ENOENT << open << "sudo modprobe parport_pc ppdev";
        QTest::newRow("ENODEV") << "/dev/parport2" << ENODEV << open << "sudo modprobe parport_pc ppdev";
        QTest::newRow("EBUSY") << "/dev/parport0" << EBUSY << open << "another program or the printer driver lp holds the port";
        QTest::newRow("claim EBUSY") << "/dev/parport0" << EBUSY << claim << "sudo modprobe -r lp";
        QTest::newRow("claim ENXIO") << "/dev/parport0" << ENXIO << claim << "another program holds the port (close it)";
        QTest::newRow("devport EPERM") << "/dev/port" << EPERM << devport << "kernel lockdown";
        QTest::newRow("devport EACCES") << "/dev/port" << EACCES << devport << "--port=ppdev";
        QTest::newRow("devport ENOENT") << "/dev/port" << ENOENT << devport << "no /dev/port";
        QTest::newRow("other") << "/dev/parport0" << EIO << open << "--port=ppdev:/dev/parportN";
    }
    void openFailureLine()
    {
        QFETCH(QString, device);
        QFETCH(int, err);
        QFETCH(int, step);
        QFETCH(QString, fix);
        const QString line = portOpenFailureLine(device, err, PortOpenStep(step));
        // Every line has the same shape: the prefix, then "device: strerror; ", then the fix, all
        // on one line.
        QVERIFY2(line.startsWith(QStringLiteral("stepvane: cannot ")), qPrintable(line));
        QVERIFY2(line.contains(device + QStringLiteral(": ") +
                               QString::fromLocal8Bit(std::strerror(err)) + QStringLiteral("; ")),
                 qPrintable(line));
        QVERIFY2(line.contains(fix), qPrintable(line));
        QVERIFY(!line.contains(QLatin1Char('\n')));
        // "root" may appear only inside the phrase "open to root only".
        QVERIFY(!line.contains(QLatin1String("root"), Qt::CaseInsensitive) ||
                line.contains(QLatin1String("open to root only")));
        // No line advises running the program itself under sudo.
        QVERIFY(!line.contains(QLatin1String("sudo stepvane")));
    }

    void tvicPortFailedOpen()
    {
        RefusingPortIo io;
        QStringList lines;
        {
            PortDriver port(io);
            port.setDiagnosticSink([&](const QString& line) { lines << line; });
            QVERIFY(!port.open());
            // A failed open sends exactly one line, the backend's reason, to the sink.
            QCOMPARE(lines, QStringList{io.reason});
            // Port accesses go through all the same.
            QCOMPARE(port.readPort(0x378), quint8(0x42));
            port.writePort(0x37A, 0x0C);
            QCOMPARE(io.reads, 1);
            QCOMPARE(io.writes, 1);
        }
        // The backend was never opened, so destroying the driver does not close it.
        QCOMPARE(io.closes, 0); // never opened, nothing to close
    }

    // The failure line stays for the window until an Open succeeds.
    void tvicPortKeepsTheFailure()
    {
        RefusingPortIo io;
        PortDriver port(io);
        // With an empty sink, the failure is still kept and returned by openFailure.
        port.setDiagnosticSink({});
        QVERIFY(!port.open());
        QCOMPARE(port.openFailure(), io.reason);
        io.accept = true;
        QVERIFY(port.open());
        // A successful open empties the kept failure.
        QVERIFY(port.openFailure().isEmpty());
    }

    void tvicPortOpenAndClose()
    {
        RefusingPortIo io;
        io.accept = true;
        int lines = 0;
        {
            PortDriver port(io);
            port.setDiagnosticSink([&](const QString&) { ++lines; });
            QVERIFY(port.open());
            QVERIFY(port.isOpen());
            port.close();
            // The second close does nothing, so the backend sees a single close.
            port.close();
            QCOMPARE(io.closes, 1);
            // Opened again so that the destructor has a port to close, which brings the count to
            // two.
            QVERIFY(port.open());
        } // destroyed open: closed
        QCOMPARE(io.closes, 2);
        // Successful opens and closes send no diagnostic lines.
        QCOMPARE(lines, 0);
    }
};

STEPVANE_TEST(PortBackendsTest)
#include "portbackends_test.moc"
