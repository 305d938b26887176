// Reads a RecordingPortIo's accesses as direct bus cycles (every control
// write, and the read of the data register, repeated ten times): "W94=0C" for
// a direct write, "R95>09" for a direct read. An access that fits no direct
// cycle shows as "?" and the access, so a short strobe cannot pass unseen.
#pragma once

#include "recordingportio.h"

#include <QStringList>

inline QString directBusTrace(const std::vector<RecordingPortIo::Access>& a)
{
    constexpr quint16 Data = RecordingPortIo::DataPort;
    constexpr quint16 Control = RecordingPortIo::ControlPort;
    const std::size_t n = a.size();
    // Ten control writes of `value` from k on.
    auto strobe = [&](std::size_t k, quint8 value) {
        for (std::size_t j = k; j < k + 10; ++j)
            if (j >= n || !a[j].write || a[j].port != Control || a[j].value != value)
                return false;
        return true;
    };
    auto dataWrite = [&](std::size_t k) { return k < n && a[k].write && a[k].port == Data; };
    auto hex = [](int v) { return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper(); };
    QStringList parts;
    std::size_t i = 0;
    while (i < n) {
        const bool head = dataWrite(i) && strobe(i + 1, 0x04) && strobe(i + 11, 0x0C);
        if (head && dataWrite(i + 21) && strobe(i + 22, 0x08) && strobe(i + 32, 0x0C)) {
            parts << QStringLiteral("W%1=%2").arg(hex(a[i].value), hex(a[i + 21].value));
            i += 42;
            continue;
        }
        if (head && strobe(i + 21, 0x2E) && strobe(i + 31, 0x2A)) {
            bool reads = true;
            for (std::size_t j = i + 41; j < i + 51; ++j)
                reads = reads && j < n && !a[j].write && a[j].port == Data;
            if (reads && strobe(i + 51, 0x2E) && strobe(i + 61, 0x0C)) {
                parts << QStringLiteral("R%1>%2").arg(hex(a[i].value), hex(a[i + 50].value));
                i += 71;
                continue;
            }
        }
        parts << QStringLiteral("?%1%2=%3")
                     .arg(a[i].write ? QLatin1Char('w') : QLatin1Char('r'))
                     .arg(QString::number(a[i].port, 16).toUpper(), hex(a[i].value));
        ++i;
    }
    return parts.join(QLatin1Char(' '));
}
