// Atomic replacement of a file: the bytes go to a temporary file beside the
// target, which takes the target's place only when every byte has been
// written and flushed. A failed save (disk full, no permission, folder gone)
// leaves the previous file byte for byte as it was.
#pragma once

#include <QByteArrayView>
#include <QSaveFile>
#include <QString>

// Opens `file` (a QSaveFile naming the target), writes `bytes` and commits.
// On failure returns false with the system's reason in *error (when given)
// and removes the temporary file. Taking the QSaveFile lets a caller hand in
// a subclass whose writeData() fails, to see a save break off half-way.
bool commitBytes(QSaveFile& file, QByteArrayView bytes, QString* error);

// The same on a QSaveFile for `path`.
bool saveBytes(const QString& path, QByteArrayView bytes, QString* error);
