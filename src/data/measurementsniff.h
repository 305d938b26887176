// Whether a file is a measurement at all, from its first lines. The name
// ".pem" is shared with certificates and keys: a file that is not a
// measurement is refused before it is read, rather than shown as an empty
// measurement.
#pragma once

#include <QByteArrayView>
#include <QString>

// The bytes of a file's start that are looked at. A measurement's
// "%[Setup]" line is its first; a file that lacks it still counts when a
// later section line ("%[Info]", "%[Program]", "%[Data]") stands there.
inline constexpr qsizetype MeasurementSniffBytes = 4096;

// Why `head` (a file's first bytes) is not the start of a measurement: none
// of its lines there is a section line. Empty when one is.
QString notMeasurementReason(QByteArrayView head);

// The same for the file at `path`. Empty as well when the file cannot be
// read or is no regular file (it is never opened then): the reader says why.
QString notMeasurementFileReason(const QString& path);
