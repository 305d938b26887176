/*
 * Hands text from the calling thread to a writer thread through a byte-counted queue guarded by
 * one mutex. write() either queues a buffer or counts its lines as dropped. run() pops one buffer
 * at a time and writes it with blocking ::write calls outside the lock. finish() sets finishing_
 * and joins, and the writer drains the whole queue before it returns. A failed write stores errno
 * in error_, empties the queue and ends the thread; after that write() returns at once and
 * closed() gives the system's text for that errno.
 */
#include "commands/linestream.h"

#include <QString>

#include <cerrno>
#include <cstring>
#include <unistd.h>

LineStream::LineStream(int fd, qsizetype limit) : fd_(fd), limit_(limit)
{
    thread_ = std::thread([this] { run(); });
}

LineStream::~LineStream() { finish(); }

void LineStream::write(QByteArray text, qint64 lines)
{
    if (text.isEmpty())
        return;
    {
        std::lock_guard lock(mutex_);
        if (finishing_ || error_ != 0)
            return;
        // Drops count `lines`, not bytes. A text larger than limit_ is dropped even when nothing
        // else waits.
        if (queued_ + text.size() > limit_) {
            dropped_ += lines;
            return;
        }
        queued_ += text.size();
        queue_.push_back(std::move(text));
    }
    wake_.notify_one();
}

void LineStream::finish()
{
    {
        std::lock_guard lock(mutex_);
        finishing_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
}

QString LineStream::closed() const
{
    std::lock_guard lock(mutex_);
    return error_ == 0 ? QString() : QString::fromLocal8Bit(std::strerror(error_));
}

void LineStream::run()
{
    for (;;) {
        QByteArray text;
        {
            std::unique_lock lock(mutex_);
            // Wakes on new text or on finishing. Once finishing_ is set, the loop still empties
            // the queue before it returns.
            wake_.wait(lock, [&] { return !queue_.empty() || finishing_; });
            if (queue_.empty())
                return;
            text = std::move(queue_.front());
            queue_.pop_front();
        }
        // Blocking writes: this thread alone waits for the reader.
        qsizetype done = 0;
        int error = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(fd_, text.constData() + done, std::size_t(text.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            // A zero-byte result is turned into EIO so that the loop cannot spin without progress.
            if (n <= 0) {
                error = n < 0 ? errno : EIO;
                break;
            }
            done += n;
        }
        std::lock_guard lock(mutex_);
        queued_ -= text.size();
        if (error != 0) {
            error_ = error;
            queue_.clear();
            queued_ = 0;
            return;
        }
    }
}
