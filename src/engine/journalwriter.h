// The run journal's own thread. From Run until everything the run left for
// the journal is done, it alone touches the journal file: the points and
// set-point changes of the acquisition, and the owner's requests (start the
// journal anew, bring it up to date at the end, remove it, close it) travel
// through one queue, in the order they were made, so no other thread ever
// waits for the disk.
//
// Syncs. The writer writes whatever has come in one batch, and forces it to
// the disk once the last sync returned a second ago (RunJournal's rule). The
// time is the injected clock's; the acquisition, which reads that clock at
// every tick, wakes the writer when a sync falls due (poke()), so the
// promise "on the disk within about a second of its reading" holds on a
// virtual clock too, and the writer never waits on the wall clock.
//
// The queue is bounded: it holds at most queueLimit() points. When the disk
// cannot keep up and the queue is full, the acquisition hands it no more
// points (it never waits for the disk) and the journal is behind: the owner,
// which holds every point in its store, feeds it the missing ones as room
// comes free (feed()), so the journal falls behind but never has a gap, and
// the store never loses a point.
#pragma once

#include "core/appliedrecord.h"
#include "core/datapoint.h"
#include "core/monotonicclock.h"
#include "data/pemfile.h"
#include "data/runjournal.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

class JournalWriter {
public:
    // What the queue carries, in order.
    struct Task {
        enum Kind {
            Points, // a tick's points and set-point changes
            Start,  // the journal (re)started with `header` and no points: Run, New during a run
            Sync,   // what is written, forced to the disk
            Finish, // the end of a run: synced, the header brought up to date
            Remove, // the journal file and its changes deleted
            Close,  // the file closed, left where it is
        } kind = Points;
        std::vector<DataPoint> points;
        AppliedRecord changes;
        PemWriteInput header;   // Start, Finish: owns its texts (no spans into the owner's store)
        quint64 generation = 0; // Start: the journal's number, for the owner's feed()
    };

    // What the owner learns of the journal.
    struct Status {
        bool idle = true;         // nothing queued and nothing under way
        qint64 queuedPoints = 0;  // points waiting to be written
        double writtenTime = -1;  // time (s) of the last point forced to the disk; -1: none yet
        double receivedTime = -1; // time (s) of the last point handed to the journal; -1: none yet
        bool behind = false;      // the queue was full: points are only in the owner's store
        bool failed = false;      // a write failed: nothing more is written until the journal starts anew
        QString error;            // the first failure's reason, once (taken)
        QString fault;            // the thread met an exception (the run ends as a fault), once (taken)
    };

    // Default bound of the queue: 2^20 points, 24 MiB of points (about
    // 17 minutes at a period of 1 ms, 29 hours at 100 ms).
    static constexpr qint64 DefaultQueueLimit = qint64(1) << 20;

    JournalWriter(std::shared_ptr<RunJournal> journal, const MonotonicClock& clock,
                  qint64 queueLimit = DefaultQueueLimit);
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    // Starts the thread; throws std::system_error when no thread can be had.
    // The thread keeps `self` until it ends, so an owner that cannot wait
    // (a disk that never answers, at the program's end) may let go of the
    // writer after detach(). An owner that lets go must have joined or
    // detached the thread.
    static void startThread(const std::shared_ptr<JournalWriter>& self);
    // The thread is left to end on its own; the writer lives until it does.
    void detach();
    // The thread ends once everything queued is done.
    void close();
    // A writer asked to close takes work again (a new run while it was
    // finishing the last one's journal); false when its thread has ended.
    bool keepOpen();
    // Joins the thread; true once it has ended. With a limit, false when it
    // had not ended by then (it is left running).
    bool join();
    bool waitUntilEnded(std::chrono::milliseconds limit);
    bool ended() const;

    // ---- From the acquisition ----
    // A tick's points and changes (taken): false, with nothing taken of the
    // points, when the queue has no room for them; the changes are always
    // taken (they are few).
    bool pushPoints(std::vector<DataPoint>& points, AppliedRecord& changes);
    // The acquisition's clock stands at `nowMs`: a sync that is due by then
    // wakes the writer.
    void poke(qint64 nowMs);
    // Whether the acquisition has to keep its points for the owner to feed.
    bool behind() const { return behind_.load(std::memory_order_relaxed); }

    // ---- From the owner ----
    // A request after everything queued before; false when the thread has
    // ended (the owner carries it out itself then).
    bool post(Task task);
    // While behind: queues the points of `segment` (the points of the
    // current journal since its start, as the owner's store holds them)
    // that the journal does not have yet, as far as the queue has room;
    // nothing when `generation` is not the journal's (a New is on its way).
    // Returns the points queued.
    qint64 feed(std::span<const DataPoint> segment, quint64 generation);
    // Points of the current journal taken so far (written or queued).
    qint64 accepted() const;
    // Waits until everything queued is done (tests that pace the run, and
    // the end of a paced run).
    void settle();
    // The same, for at most `limit` (the program's end); false when work
    // is still under way then.
    bool settleFor(std::chrono::milliseconds limit);
    Status status();
    qint64 queueLimit() const { return queueLimit_; }

private:
    void run();
    void carryOut(std::deque<Task>& work);
    void check(bool written, const QString& reason);

    std::shared_ptr<RunJournal> journal_;
    const MonotonicClock& clock_;
    const qint64 queueLimit_;
    std::thread thread_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;    // work queued, a sync due, or close
    std::condition_variable settled_; // the queue emptied
    std::deque<Task> tasks_;
    qint64 queuedPoints_ = 0;
    qint64 accepted_ = 0; // points of the current journal taken (queued or written)
    quint64 generation_ = 0;
    bool busy_ = false;
    bool closing_ = false;
    bool ended_ = false;
    bool syncWanted_ = false;
    double writtenTime_ = -1;
    double receivedTime_ = -1;
    bool failed_ = false;
    QString error_;
    QString fault_;
    double unsyncedTime_ = -1; // the thread's: time of the last point written
    std::atomic<bool> behind_{false};
    std::atomic<qint64> syncDue_{std::numeric_limits<qint64>::max()};
};
