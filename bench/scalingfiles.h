// The worst inputs for the file reader, at any size: what the scaling
// benchmark (pem_scaling_bench.cpp) times and peak/pem_scaling_peak.cpp
// measures the memory of.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <array>

namespace scaling {

enum class Kind {
    LongLine,         // one line of digits, no header, no line end
    ZerosAfterHeader, // a valid header, then NUL bytes (a file extended by a crash)
    RecordLines,      // a "%[Applied]" section of many lines, then a few points
    JunkLines,        // a valid header, then many short lines that are no numbers
};
inline constexpr std::array<Kind, 4> Kinds{Kind::LongLine, Kind::ZerosAfterHeader, Kind::RecordLines,
                                           Kind::JunkLines};
inline constexpr std::array<int, 4> SizesMB{25, 50, 100, 200};

inline const char* kindName(Kind kind)
{
    switch (kind) {
    case Kind::LongLine: return "long_line";
    case Kind::ZerosAfterHeader: return "zeros_after_header";
    case Kind::RecordLines: return "record_lines";
    case Kind::JunkLines: return "junk_lines";
    }
    return "";
}

inline QByteArray header()
{
    return "%[Setup]\r\n%Time: 0 .. 100 s\r\n%Potential: 0 .. 200 mV\r\n%Period: 100 ms\r\n"
           "%Damping: 0 %\r\n%Current: 100 nA\r\n%[Info]\r\n%[Program]\r\n";
}

// Writes a file of `kind` of `megabytes` MB (10^6 bytes) at `path`.
inline bool writeFile(const QString& path, Kind kind, int megabytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const qint64 size = qint64(megabytes) * 1000000;
    QByteArray start, unit, end;
    switch (kind) {
    case Kind::LongLine: unit = QByteArray(1 << 20, '0'); break;
    case Kind::ZerosAfterHeader:
        start = header() + "%[Data]\r\n";
        unit = QByteArray(1 << 20, '\0');
        break;
    case Kind::RecordLines:
        start = header() + "%[Applied]\r\n%0\t1e-07\t0\tstart constant\r\n";
        end = "%[Data]\r\n0.0000\t1.000\r\n0.1000\t2.000\r\n";
        break;
    case Kind::JunkLines:
        start = header() + "%[Data]\r\n";
        for (int i = 0; unit.size() < (1 << 20) - 16; ++i)
            unit += "no number\r\n";
        break;
    }
    qint64 written = file.write(start);
    if (kind == Kind::RecordLines) {
        // Record lines, each a current typed a second after the one before,
        // until the size is reached.
        QByteArray lines;
        for (qint64 i = 1; written + end.size() < size; ++i) {
            lines += "%" + QByteArray::number(i) + ".5\t2e-07\t0\ttyped constant\r\n";
            if (lines.size() >= (1 << 20) || written + lines.size() + end.size() >= size) {
                written += file.write(lines);
                lines.clear();
            }
        }
    }
    while (written + end.size() < size) {
        const qint64 n = std::min<qint64>(unit.size(), size - end.size() - written);
        if (file.write(unit.constData(), n) != n)
            return false;
        written += n;
    }
    file.write(end);
    return file.error() == QFileDevice::NoError;
}

} // namespace scaling
