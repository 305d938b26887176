// The run engine running free (not paced) against stand-ins that slow, stall
// or fail what it depends on: the journal's disk, the memory of the
// acquisition, of the journal's thread and of the store, and the port. At
// every end the galvanostat is off before any disk work: each end comes
// while the disk stand-in holds the journal's thread (a sync that has not
// returned), and the end must be complete, the instrument off, before the
// disk is let go. Then every stored point is in the journal, unless the
// journal's failure was said; no point lies outside its own period.
//
// A seeded script of the owner's events (New, Save, discard, Open, period
// and current changes, Stop, Run, close) at random moments checks the same
// over many runs; the soak plays 10,000 of them.
#include "testmain.h"

#include "data/pemfile.h"
#include "engine/runengine.h"
#include "instrument/sim/simulatedinstrument.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

#include <unistd.h>

namespace {

// The simulated instrument's port, watched: what a check needs is kept in
// atomics after every access (the instrument's time, the accesses so far,
// whether the galvanostat is on, the access at which it went off), so the
// owner's thread reads them while the acquisition runs. Armed, it throws
// std::bad_alloc on the acquisition's thread, or its reads stop answering.
class WatchedPort final : public PortIo {
public:
    explicit WatchedPort(SimulatedInstrument& sim) : sim_(sim) {}

    quint8 read(quint16 port) override
    {
        if (throwAfter.load() > 0 && throwAfter.fetch_sub(1) == 1)
            throw std::bad_alloc();
        if (lost.load()) {
            reportFailure(QStringLiteral("the port went away"));
            return 0xFF;
        }
        const quint8 value = sim_.read(port);
        after();
        return value;
    }
    void write(quint16 port, quint8 value) override
    {
        sim_.write(port, value);
        after();
    }

    std::atomic<qint64> timeNs{0};
    std::atomic<bool> on{false};
    std::atomic<int> throwAfter{0}; // the n-th read from now throws
    std::atomic<bool> lost{false};   // reads give $FF and a failure (writes still reach the bus)
    // Someone waits for the instrument time to pass this (ns).
    std::atomic<qint64> wakeAtNs{std::numeric_limits<qint64>::max()};
    std::mutex mutex;
    std::condition_variable timePassed;

private:
    void after()
    {
        const qint64 now = qint64(sim_.seconds() * 1e9);
        timeNs.store(now);
        on.store(sim_.galvanostatOn());
        if (now >= wakeAtNs.load()) {
            std::lock_guard lock(mutex);
            timePassed.notify_all();
        }
    }

    SimulatedInstrument& sim_;
};

// The instrument's time as the engine's clock, read from the watched port.
struct WatchedClock final : MonotonicClock {
    const WatchedPort& port;
    explicit WatchedClock(const WatchedPort& p) : port(p) {}
    qint64 milliseconds() const override { return port.timeNs.load() / 1000000; }
};

// The journal's disk: a sync takes `syncMs` of instrument time (it returns
// once the instrument's clock has passed that), or does not return at all
// while `held`; a write fails with `failErrno`, or throws std::bad_alloc.
class StandInDisk final : public JournalDisk {
public:
    explicit StandInDisk(WatchedPort& port) : port_(port) {}

    qint64 write(int fd, const char* data, qint64 size) override
    {
        if (throwOnWrite.exchange(false))
            throw std::bad_alloc();
        if (const int error = failErrno.load(); error != 0) {
            errno = error;
            return -1;
        }
        return JournalDisk::write(fd, data, size);
    }
    int sync(int fd) override
    {
        const qint64 until = port_.timeNs.load() + syncMs.load() * 1000000;
        {
            std::unique_lock lock(mutex_);
            ++waiting_;
            changed_.notify_all();
        }
        {
            std::unique_lock lock(port_.mutex);
            port_.wakeAtNs.store(until);
            port_.timePassed.wait(lock, [&] {
                return released_.load() || (!held.load() && port_.timeNs.load() >= until);
            });
        }
        {
            std::unique_lock lock(mutex_);
            --waiting_;
            ++syncs_;
        }
        return JournalDisk::sync(fd);
    }
    // From here on every sync returns at once, and the one waiting does.
    void release()
    {
        released_.store(true);
        std::lock_guard lock(port_.mutex);
        port_.timePassed.notify_all();
    }
    // Waits until a sync is under way (the journal's thread is in the disk).
    void waitForSync()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return waiting_ > 0 || released_.load(); });
    }

    std::atomic<qint64> syncMs{0};
    std::atomic<bool> held{false};
    std::atomic<int> failErrno{0};
    std::atomic<bool> throwOnWrite{false};

private:
    WatchedPort& port_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int waiting_ = 0;
    qint64 syncs_ = 0;
    std::atomic<bool> released_{false};
};

// A store that gets no more memory once it has started.
std::atomic<bool> storeMemoryGone{false};
bool reserveUntilGone(std::vector<DataPoint>& points, std::size_t count)
{
    if (storeMemoryGone.load())
        return false;
    return reservePoints(points, count);
}

enum class EndKind { Stop, DiskFull, DiskError, AcquisitionMemory, JournalMemory, StoreMemory, PortLost };

struct Harness {
    QTemporaryDir folder;
    SimulatedInstrument sim;
    WatchedPort port{sim};
    WatchedClock clock{port};
    StandInDisk disk{port};
    RunEngine engine{port, clock, folder.filePath(QStringLiteral("stepvane-journal.pem")), true};
    QStringList journalErrors;
    QStringList journalStatus;
    qint64 delivered = 0;

    explicit Harness(qint64 queueLimit = JournalWriter::DefaultQueueLimit)
    {
        storeMemoryGone.store(false);
        engine.setJournalDisk(&disk);
        engine.setJournalQueueLimit(queueLimit);
        engine.setStoreReserve(reserveUntilGone);
        engine.document().setPeriod(0.01);
        engine.setHeaderSource([] {
            // Seconds and volts, written to 5 and 6 decimals.
            PemWriteInput in;
            in.curve.axes.timeFactor = 1;
            in.curve.axes.potFactor = 1;
            in.curve.axes.timeDecimals = 3;
            in.curve.axes.potDecimals = 4;
            return in;
        });
    }
    ~Harness()
    {
        disk.release();
        engine.waitForJournal(std::chrono::minutes(5));
    }
    QString start(double timeMax = 1000)
    {
        RunRequest request;
        request.current = 1e-7;
        request.potentialSpan = 0.2;
        request.workingModeRow = 0;
        request.timeMax = timeMax;
        return engine.start(request);
    }
    void take(const RunDelivery& d)
    {
        delivered += d.count;
        if (!d.journalError.isEmpty())
            journalErrors << d.journalError;
        if (!d.journalStatus.isEmpty())
            journalStatus << d.journalStatus;
    }
    // Deliveries until `enough` or the run's end; the last one.
    template <typename Enough> RunDelivery deliverUntil(Enough enough)
    {
        RunDelivery d;
        for (qint64 i = 0; i < 400000000 && !d.ended && !enough(); ++i) {
            d = engine.deliver();
            take(d);
            if (d.count == 0)
                std::this_thread::yield();
        }
        return d;
    }
    qint32 points() const { return engine.document().points().size(); }

    // No point lies outside its own period: every time is a whole number
    // of periods, and the times rise.
    bool pointsOnTheirPeriods(double period) const
    {
        double last = -1;
        for (const DataPoint& p : engine.document().points().span()) {
            const double k = p.time / period;
            if (p.time <= last || qAbs(k - std::nearbyint(k)) > 1e-6) {
                qWarning("a point at %.9f s after one at %.9f s", p.time, last);
                return false;
            }
            last = p.time;
        }
        return true;
    }
    // The journal holds the store's points (times to the file's decimals):
    // exactly those, or (not `exact`) those first.
    QString journalDiffers(bool exact = true) const
    {
        PemReadResult file;
        QString error;
        if (!readPemFile(engine.journalPath(), file, &error))
            return QStringLiteral("unreadable: ") + error;
        const std::span<const DataPoint> points = engine.document().points().span();
        if (exact ? file.points.size() != points.size() : file.points.size() < points.size())
            return QStringLiteral("%1 points in the journal, %2 in the store").arg(file.points.size()).arg(points.size());
        for (std::size_t i = 0; i < points.size(); ++i)
            if (qAbs(file.points[i].time - points[i].time) > 1e-3)
                return QStringLiteral("point %1 at %2 s, in the store at %3 s")
                    .arg(i)
                    .arg(file.points[i].time)
                    .arg(points[i].time);
        return {};
    }
};

} // namespace

class RunEngineFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void ends_data()
    {
        QTest::addColumn<int>("syncMs"); // -1: the sync never returns until the disk is let go
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("reason");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("journalError");
        struct End {
            const char* name;
            EndKind kind;
            TickEnd reason;
            const char* message;
            const char* journalError;
        };
        const End ends[] = {
            {"Stop", EndKind::Stop, TickEnd::Continue, "", ""},
            {"disk full, then Stop", EndKind::DiskFull, TickEnd::Continue, "", "No space left on device"},
            {"disk error, then Stop", EndKind::DiskError, TickEnd::Continue, "", "Input/output error"},
            {"no memory in the acquisition", EndKind::AcquisitionMemory, TickEnd::NoMemory,
             "The measurement was stopped after", ""},
            {"no memory in the journal's thread", EndKind::JournalMemory, TickEnd::SourceFailed,
             "The measurement was stopped after", "no memory left to write the measurement journal"},
            {"no memory for the store", EndKind::StoreMemory, TickEnd::NoMemory, "there is no memory for more", ""},
            {"port stops answering", EndKind::PortLost, TickEnd::SourceFailed, "the port went away", ""},
        };
        for (int syncMs : {0, 300, 1200, -1})
            for (const End& end : ends)
                QTest::addRow("%s, syncs %s", end.name,
                              syncMs < 0 ? "never return" : qPrintable(QString::number(syncMs) + " ms"))
                    << syncMs << int(end.kind) << int(end.reason) << QString::fromLatin1(end.message)
                    << QString::fromLatin1(end.journalError);
    }
    void ends()
    {
        QFETCH(int, syncMs);
        QFETCH(int, kind);
        QFETCH(int, reason);
        QFETCH(QString, message);
        QFETCH(QString, journalError);
        const EndKind end = EndKind(kind);
        Harness h;
        h.disk.syncMs = std::max(0, syncMs);
        h.disk.held = syncMs < 0;
        // A short time axis makes the store grow while the run goes on.
        QCOMPARE(h.start(end == EndKind::StoreMemory ? 0.2 : 1000), QString());
        RunDelivery d = h.deliverUntil([&] { return h.points() >= 30; });
        QVERIFY(!d.ended);

        // The end comes while the journal's thread is held in a sync.
        h.disk.held = true;
        h.disk.waitForSync();
        switch (end) {
        case EndKind::Stop:
            d = h.engine.stop();
            h.take(d);
            break;
        case EndKind::DiskFull:
        case EndKind::DiskError:
            h.disk.failErrno = end == EndKind::DiskFull ? ENOSPC : EIO;
            h.disk.release(); // the writes that follow fail
            d = h.deliverUntil([&] { return !h.journalErrors.isEmpty(); });
            QVERIFY(!d.ended);
            h.disk.held = true;
            d = h.engine.stop();
            h.take(d);
            break;
        case EndKind::AcquisitionMemory: h.port.throwAfter = 50; break;
        case EndKind::JournalMemory:
            h.disk.throwOnWrite = true;
            h.disk.release();
            break;
        case EndKind::StoreMemory: storeMemoryGone = true; break;
        case EndKind::PortLost: h.port.lost = true; break;
        }
        if (!d.ended)
            d = h.deliverUntil([] { return false; });
        QVERIFY(d.ended);
        QVERIFY(!h.engine.running());
        // Off at once, whatever the disk does: the journal's thread may
        // still be held in its sync.
        QVERIFY(!h.port.on.load());
        QCOMPARE(int(d.end.reason), reason);
        QVERIFY2(d.end.message.contains(message), qPrintable(d.end.message));
        QCOMPARE(h.delivered, qint64(h.points()));
        QVERIFY(h.pointsOnTheirPeriods(0.01));

        // The disk let go: the journal is finished, and holds every point
        // unless its failure was said.
        h.disk.release();
        QVERIFY(h.engine.waitForJournal(std::chrono::minutes(5)));
        if (const QString notice = h.engine.takeJournalNotice(); !notice.isEmpty())
            h.journalErrors << notice;
        QVERIFY(!h.engine.journalBusy());
        if (journalError.isEmpty()) {
            QVERIFY2(h.journalErrors.isEmpty(), qPrintable(h.journalErrors.join('\n')));
            // The store that got no more memory holds fewer points than
            // the acquisition measured; the journal has every one it holds.
            const QString differs = h.journalDiffers(end != EndKind::StoreMemory);
            QVERIFY2(differs.isEmpty(), qPrintable(differs));
        } else {
            QVERIFY2(h.journalErrors.join('\n').contains(journalError), qPrintable(h.journalErrors.join('\n')));
        }
    }

    // A disk that cannot keep up: the journal's queue fills, the journal
    // falls behind and the user hears by how much; nothing is lost from the
    // store, and once the disk answers the journal catches up from it, in
    // order, and is finished with every point.
    void journalBehindCatchesUp()
    {
        Harness h(200); // a queue of 200 points
        h.disk.held = true;
        QCOMPARE(h.start(), QString());
        h.deliverUntil([&] { return h.points() >= 1000; });
        QVERIFY(h.engine.running());
        QVERIFY2(!h.journalStatus.isEmpty() && h.journalStatus.last().contains("s behind the measurement"),
                 qPrintable(h.journalStatus.join('\n')));
        const RunDelivery d = h.engine.stop();
        h.take(d);
        QVERIFY(!h.port.on.load());
        h.disk.release();
        QVERIFY(h.engine.waitForJournal(std::chrono::minutes(5)));
        QVERIFY2(h.journalErrors.isEmpty(), qPrintable(h.journalErrors.join('\n')));
        const QString differs = h.journalDiffers();
        QVERIFY2(differs.isEmpty(), qPrintable(differs));
    }

    // After Stop the window goes on while the journal is finished; the
    // status says so once that takes longer than half a second, and says
    // when it is done.
    void finishingIsSaid()
    {
        Harness h;
        QCOMPARE(h.start(), QString());
        h.deliverUntil([&] { return h.points() >= 30; });
        h.disk.held = true;
        h.disk.waitForSync();
        h.take(h.engine.stop());
        QVERIFY(h.engine.journalBusy());
        // Half a second of instrument time passes (the clock is the instrument's).
        h.sim.advanceTime(0.6);
        h.port.write(0x378, 0); // the watched time follows the instrument's
        h.take(h.engine.deliver());
        QVERIFY2(!h.journalStatus.isEmpty() && h.journalStatus.last().contains("is being finished"),
                 qPrintable(h.journalStatus.join('\n')));
        h.disk.release();
        h.deliverUntil([&] { return !h.engine.journalBusy(); });
        QCOMPARE(h.journalStatus.last(), QStringLiteral("The measurement journal is finished."));
    }

    // The owner's events at random moments, from a seeded script, with
    // disks of every kind: after every end the instrument is off, and at
    // the end of the script the journal holds what the store holds (or the
    // journal is gone, when the points were saved or given up).
    void randomEvents_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("events");
        for (quint32 seed : {1u, 2u, 3u, 4u})
            QTest::addRow("seed %u", seed) << seed << 600;
        QTest::newRow("soak") << 77u << 10000;
    }
    void randomEvents()
    {
        QFETCH(quint32, seed);
        QFETCH(int, events);
        QRandomGenerator random(seed);
        Harness h;
        bool unsaved = false;
        for (int i = 0; i < events; ++i) {
            const int event = int(random.bounded(100));
            if (!h.engine.running()) {
                h.disk.syncMs = qint64(random.bounded(3)) * 600;
                if (event < 60) {
                    h.engine.document().setPeriod(random.bounded(2) ? 0.01 : 0.02);
                    QCOMPARE(h.start(), QString());
                } else if (event < 70) {
                    QCOMPARE(h.engine.pointsSaved(), QString());
                    unsaved = false;
                } else if (event < 80) {
                    QCOMPARE(h.engine.pointsDiscarded(), QString());
                } else if (event < 85) {
                    QCOMPARE(h.engine.replacePoints({{0.01, 1e-7, 0.01}}), QString());
                } else {
                    h.take(h.engine.deliver());
                }
                continue;
            }
            RunDelivery d;
            if (event < 55) {
                d = h.engine.deliver();
            } else if (event < 63) {
                h.engine.setCurrent(1e-7 * (1 + random.bounded(5)), 0.2, 0);
            } else if (event < 68) {
                h.engine.setPeriod(random.bounded(2) ? 0.01 : 0.02);
            } else if (event < 72) {
                QCOMPARE(h.engine.replacePoints({}), QString()); // New
            } else if (event < 76) {
                QCOMPARE(h.engine.pointsSaved(), QString());
            } else if (event < 79) {
                h.disk.held = !h.disk.held.load();
            } else if (event < 95) {
                d = h.engine.stop();
            } else {
                QCOMPARE(h.engine.closing(), QString());
                d.ended = true;
            }
            h.take(d);
            if (d.ended) {
                QVERIFY(!h.engine.running());
                QVERIFY(!h.port.on.load());
                unsaved = !h.engine.document().saved();
                h.disk.held = false;
            }
        }
        h.take(h.engine.stop());
        QVERIFY(!h.port.on.load());
        h.disk.release();
        QVERIFY(h.engine.waitForJournal(std::chrono::minutes(5)));
        QVERIFY2(h.journalErrors.isEmpty(), qPrintable(h.journalErrors.join('\n')));
        unsaved = !h.engine.document().saved();
        if (unsaved && h.engine.document().points().size() > 0 && QFile::exists(h.engine.journalPath())) {
            const QString differs = h.journalDiffers();
            QVERIFY2(differs.isEmpty(), qPrintable(differs));
        }
    }
};

STEPVANE_TEST(RunEngineFaultsTest)
#include "runenginefaults_test.moc"
