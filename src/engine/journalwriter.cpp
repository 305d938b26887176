/*
 * Runs a worker thread that drains a mutex-guarded queue of Tasks into the RunJournal: run() swaps
 * the whole queue out under the lock, carries it out unlocked in carryOut(), then updates the
 * counters and wakes waiters on settled_. The acquisition adds points with pushPoints() and
 * prompts syncs with poke(); the owner posts requests with post(), refills a writer that fell
 * behind with feed(), and reads the outcome with status(). Write failures are latched by check(),
 * keeping the first reason, until a Start succeeds. startThread() must run before any queued work
 * is done, and close() lets run() return once the queue is empty.
 */
#include "journalwriter.h"

#include <algorithm>
#include <exception>

JournalWriter::JournalWriter(std::shared_ptr<RunJournal> journal, const MonotonicClock& clock,
                             qint64 queueLimit)
    : journal_(std::move(journal)), clock_(clock), queueLimit_(std::max<qint64>(1, queueLimit))
{}

// Joining from the thread itself would throw std::system_error, which is why a writer destroyed on
// its own thread detaches instead.
JournalWriter::~JournalWriter()
{
    // The owner joined or detached the thread; a writer released by its
    // own thread (detached) has nothing to join.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
    else if (thread_.joinable())
        thread_.detach();
}

void JournalWriter::startThread(const std::shared_ptr<JournalWriter>& self)
{
    self->thread_ = std::thread([self] { self->run(); });
}

void JournalWriter::detach()
{
    if (thread_.joinable())
        thread_.detach();
}

void JournalWriter::close()
{
    std::lock_guard lock(mutex_);
    closing_ = true;
    wake_.notify_all();
}

bool JournalWriter::keepOpen()
{
    std::lock_guard lock(mutex_);
    // ended_ is read under the lock run() sets it with, so either the thread has already ended or
    // it sees closing_ cleared before its next empty-queue check.
    if (ended_)
        return false;
    closing_ = false;
    return true;
}

bool JournalWriter::join()
{
    if (thread_.joinable())
        thread_.join();
    return true;
}

bool JournalWriter::waitUntilEnded(std::chrono::milliseconds limit)
{
    {
        std::unique_lock lock(mutex_);
        if (!settled_.wait_for(lock, limit, [this] { return ended_; }))
            return false;
    }
    return join();
}

bool JournalWriter::ended() const
{
    std::lock_guard lock(mutex_);
    return ended_;
}

bool JournalWriter::pushPoints(std::vector<DataPoint>& points, AppliedRecord& changes)
{
    std::lock_guard lock(mutex_);
    const qint64 count = qint64(points.size());
    // Once behind_ is set, every later batch is refused until a Start is posted, so the rest of
    // this journal's points come in order through feed(). Example: limit 1048576, 1048570 queued,
    // a 10-point tick: no room, behind_ set, false returned.
    const bool room = !behind_.load(std::memory_order_relaxed) && queuedPoints_ + count <= queueLimit_;
    if (!room && count > 0)
        behind_.store(true, std::memory_order_relaxed);
    // With no changes and no points to take, nothing is queued; an empty tick still reports true.
    if (changes.empty() && (!room || count == 0))
        return room || count == 0;
    Task task;
    task.changes.swap(changes);
    if (room) {
        task.points.swap(points);
        accepted_ += count;
        queuedPoints_ += count;
        if (count > 0)
            receivedTime_ = task.points.back().time;
    }
    tasks_.push_back(std::move(task));
    wake_.notify_all();
    return room || count == 0;
}

void JournalWriter::poke(qint64 nowMs)
{
    // Lock-free early exit: syncDue_ stays at the maximum until run() finds a sync pending, and is
    // reset to the maximum here so repeated pokes before the next batch do not lock again.
    if (nowMs < syncDue_.load(std::memory_order_relaxed))
        return;
    std::lock_guard lock(mutex_);
    syncWanted_ = true;
    syncDue_.store(std::numeric_limits<qint64>::max(), std::memory_order_relaxed);
    wake_.notify_all();
}

bool JournalWriter::post(Task task)
{
    std::lock_guard lock(mutex_);
    if (ended_)
        return false;
    // Reset when posted, not when carried out, so feed() counts the new journal's points from its
    // first one at once; points still queued for the old journal stay in queuedPoints_.
    if (task.kind == Task::Start) {
        // The points that follow belong to the new journal.
        accepted_ = 0;
        generation_ = task.generation;
        behind_.store(false, std::memory_order_relaxed);
    }
    tasks_.push_back(std::move(task));
    wake_.notify_all();
    return true;
}

qint64 JournalWriter::feed(std::span<const DataPoint> segment, quint64 generation)
{
    std::lock_guard lock(mutex_);
    // accepted_ is the index in segment of the first point the journal lacks; 0 is returned once
    // it has them all.
    if (!behind_.load(std::memory_order_relaxed) || generation != generation_ || ended_ ||
        accepted_ >= qint64(segment.size()))
        return 0;
    // Example: 5000 points in segment, accepted_ 3000, limit 1000, 400 queued: count is min(600,
    // 2000) = 600, points 3000 to 3599 are queued and accepted_ becomes 3600.
    const qint64 count = std::min(queueLimit_ - queuedPoints_, qint64(segment.size()) - accepted_);
    if (count <= 0)
        return 0;
    Task task;
    task.points.assign(segment.begin() + accepted_, segment.begin() + accepted_ + count);
    accepted_ += count;
    queuedPoints_ += count;
    receivedTime_ = task.points.back().time;
    tasks_.push_back(std::move(task));
    wake_.notify_all();
    return count;
}

qint64 JournalWriter::accepted() const
{
    std::lock_guard lock(mutex_);
    return accepted_;
}

void JournalWriter::settle()
{
    std::unique_lock lock(mutex_);
    // syncWanted_ counts as pending work so a due sync is finished before settle returns; ended_
    // releases waiters once the thread is gone.
    settled_.wait(lock, [this] { return (tasks_.empty() && !busy_ && !syncWanted_) || ended_; });
}

bool JournalWriter::settleFor(std::chrono::milliseconds limit)
{
    std::unique_lock lock(mutex_);
    return settled_.wait_for(lock, limit,
                             [this] { return (tasks_.empty() && !busy_ && !syncWanted_) || ended_; });
}

JournalWriter::Status JournalWriter::status()
{
    std::lock_guard lock(mutex_);
    Status s;
    s.idle = tasks_.empty() && !busy_;
    s.queuedPoints = queuedPoints_;
    s.writtenTime = writtenTime_;
    s.receivedTime = receivedTime_;
    s.behind = behind_.load(std::memory_order_relaxed);
    s.failed = failed_;
    s.error.swap(error_);
    // The texts are handed out once and left empty; failed_ stays set.
    s.fault.swap(fault_);
    return s;
}

void JournalWriter::run()
{
    for (;;) {
        std::deque<Task> work;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return !tasks_.empty() || closing_ || syncWanted_; });
            // The thread ends only when closing and nothing is left, so close() never drops queued
            // tasks or a due sync.
            if (tasks_.empty() && !syncWanted_ && closing_) {
                ended_ = true;
                settled_.notify_all();
                return;
            }
            // The lock is held only for the swap, so producers never wait while the disk is
            // written.
            work.swap(tasks_);
            syncWanted_ = false;
            busy_ = true;
        }
        // Counted before carryOut so queuedPoints_ still drops by the whole batch when it throws.
        qint64 points = 0;
        for (const Task& task : work)
            points += qint64(task.points.size());
        // Whatever a task throws (no memory for a line buffer, a header)
        // ends this batch, not the thread: the owner hears of it and ends
        // the run as a fault, and what comes after is still tried.
        QString fault;
        try {
            carryOut(work);
        } catch (const std::bad_alloc&) {
            fault = QStringLiteral("there was no memory left to write the measurement journal");
        } catch (const std::exception& e) {
            fault = QStringLiteral("writing the measurement journal failed (%1)")
                        .arg(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            fault = QStringLiteral("writing the measurement journal failed");
        }
        work.clear();
        // A batch cut short would leave a gap: nothing more is written to
        // this journal (it keeps what it holds) until it is started anew.
        if (!fault.isEmpty())
            journal_->close();
        std::lock_guard lock(mutex_);
        busy_ = false;
        queuedPoints_ -= points;
        if (!fault.isEmpty() && fault_.isEmpty()) {
            fault_ = fault;
            failed_ = true;
        }
        // Nothing will wake a sync while this holds the maximum.
        syncDue_.store(journal_->isOpen() && journal_->syncPending() ? journal_->syncDue()
                                                                     : std::numeric_limits<qint64>::max(),
                       std::memory_order_relaxed);
        // Waiters are woken only when no new work came in meanwhile; their predicate would fail
        // otherwise.
        if (tasks_.empty())
            settled_.notify_all();
    }
}

// One batch: every write first, then one sync when it is due.
void JournalWriter::carryOut(std::deque<Task>& work)
{
    RunJournal& journal = *journal_;
    QString reason;
    for (Task& task : work) {
        switch (task.kind) {
        case Task::Points:
            // A closed journal (after a fault or Close) skips writes without reporting a failure.
            if (!task.changes.empty() && journal.isOpen())
                check(journal.appendChanges(task.changes, &reason), reason);
            if (!task.points.empty() && journal.isOpen()) {
                check(journal.writePoints(task.points, &reason), reason);
                // writtenTime_ follows only after an actual sync or a finish, so it counts points
                // on the disk, not merely written.
                unsyncedTime_ = task.points.back().time;
            }
            break;
        case Task::Start: {
            // A successful Start clears failed_, letting writes resume; a failed one keeps the
            // first reason already recorded.
            const bool started = journal.start(task.header, &reason);
            std::lock_guard lock(mutex_);
            if (started)
                failed_ = false;
            else if (!failed_) {
                failed_ = true;
                error_ = reason;
            }
            break;
        }
        case Task::Sync:
            if (journal.isOpen())
                check(journal.syncIfDue(&reason), reason);
            break;
        case Task::Finish:
            if (journal.isOpen()) {
                const bool finished = journal.finish(task.header, &reason);
                check(finished, reason);
                if (finished && unsyncedTime_ >= 0) {
                    std::lock_guard lock(mutex_);
                    writtenTime_ = unsyncedTime_;
                }
            }
            break;
        case Task::Remove:
            if (!journal.remove())
                check(false, QStringLiteral("the file could not be deleted"));
            break;
        case Task::Close: journal.close(); break;
        }
    }
    // syncIfDue may decide not to sync, so writtenTime_ moves only when the sync count changed.
    if (journal.isOpen() && journal.syncPending()) {
        const qint64 before = journal.syncCount();
        check(journal.syncIfDue(&reason), reason);
        if (journal.syncCount() != before && unsyncedTime_ >= 0) {
            std::lock_guard lock(mutex_);
            writtenTime_ = unsyncedTime_;
        }
    }
}

void JournalWriter::check(bool written, const QString& reason)
{
    if (written)
        return;
    std::lock_guard lock(mutex_);
    // Only the first failure since the last successful Start is kept; an empty reason is reported
    // as a closed file.
    if (failed_)
        return;
    failed_ = true;
    error_ = reason.isEmpty() ? QStringLiteral("the file is closed") : reason;
}
