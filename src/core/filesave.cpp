#include "filesave.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace {

void setError(QString* error, const QString& reason)
{
    if (error)
        *error = reason.isEmpty() ? QStringLiteral("Unknown error") : reason;
}

// Gives up the temporary file; the target stays as it was.
bool abandon(QSaveFile& file, QString* error, const QString& reason)
{
    file.cancelWriting();
    file.commit(); // with writing cancelled this only removes the temporary file
    setError(error, reason);
    return false;
}

} // namespace

bool commitBytes(QSaveFile& file, QByteArrayView bytes, QString* error)
{
    // Unbuffered, so that every write reaches the system here and its
    // failure is seen here. With a write buffer the last piece of the file
    // would only be written when commit() flushes it, and commit() renames
    // the temporary file over the target even when that flush fails (a full
    // disk): the target would be cut off and the save reported as done.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        setError(error, file.errorString());
        return false;
    }
    // Chunks keep a single write call bounded; each one is checked. The
    // system may take part of a chunk: the rest is written again, and a full
    // disk then answers with its error.
    constexpr qsizetype chunk = qsizetype(1) << 20;
    for (qsizetype pos = 0; pos < bytes.size();) {
        const qsizetype n = std::min(chunk, bytes.size() - pos);
        const qint64 written = file.write(bytes.data() + pos, n);
        if (written <= 0)
            return abandon(file, error, file.errorString());
        pos += written;
    }
    if (!file.flush())
        return abandon(file, error, file.errorString());
    // commit() syncs too but does not look at the outcome; a file system
    // that allocates its blocks late reports a full disk only here.
    if (file.handle() >= 0 && ::fsync(file.handle()) != 0) {
        const int reason = errno;
        if (reason != EINVAL) // a kind of file that cannot be synced
            return abandon(file, error, QString::fromLocal8Bit(std::strerror(reason)));
    }
    if (!file.commit()) {
        setError(error, file.errorString());
        return false;
    }
    return true;
}

bool saveBytes(const QString& path, QByteArrayView bytes, QString* error)
{
    QSaveFile file(path);
    return commitBytes(file, bytes, error);
}
