#include "filesave.h"

#include <algorithm>

namespace {

void setError(QString* error, const QString& reason)
{
    if (error)
        *error = reason.isEmpty() ? QStringLiteral("Unknown error") : reason;
}

} // namespace

bool commitBytes(QSaveFile& file, QByteArrayView bytes, QString* error)
{
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, file.errorString());
        return false;
    }
    // Chunks keep a single write call bounded; each one is checked so that a
    // device that fails mid-way is seen at once.
    constexpr qsizetype chunk = qsizetype(1) << 20;
    for (qsizetype pos = 0; pos < bytes.size();) {
        const qsizetype n = std::min(chunk, bytes.size() - pos);
        const qint64 written = file.write(bytes.data() + pos, n);
        if (written <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            file.commit(); // discards the temporary file; the target stays
            setError(error, reason);
            return false;
        }
        pos += written;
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
