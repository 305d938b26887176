// Text lines to a file descriptor (standard output of `stepvane measure`)
// written by a thread of its own, so that a reader that is slow, or stops
// reading for a while, never holds up the thread that hands the lines over.
// Lines wait in memory up to a limit; beyond it whole lines are dropped and
// counted, and the owner says so. A reader that closes its end (a pipe into
// `head`) ends the writing: later lines are dropped silently, and closed()
// says why.
#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

class LineStream {
public:
    // `fd` stays open (it is not ours); `limit`: bytes that may wait.
    LineStream(int fd, qsizetype limit);
    ~LineStream(); // finish()
    LineStream(const LineStream&) = delete;
    LineStream& operator=(const LineStream&) = delete;

    // Whole lines, each ending with "\n": queued when they fit under the
    // limit, else dropped (and counted, `lines` of them). Returns at once.
    void write(QByteArray text, qint64 lines);
    // Waits until everything queued is written (or the reader is gone),
    // then ends the thread. Later writes are dropped.
    void finish();

    // Lines dropped because the reader fell too far behind.
    qint64 droppedLines() const { return dropped_.load(); }
    // The reader closed its end, or the descriptor failed: the system's
    // reason, else "".
    QString closed() const;

private:
    void run();

    int fd_;
    qsizetype limit_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<QByteArray> queue_;
    qsizetype queued_ = 0; // bytes in queue_
    bool finishing_ = false;
    int error_ = 0; // errno of the write that failed
    std::atomic<qint64> dropped_{0};
    std::thread thread_;
};
