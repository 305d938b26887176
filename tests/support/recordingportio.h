// A PortIo that records every port access in order and answers reads from
// test-supplied functions: data-register reads by the bus address latched at
// the last address strobe, every other port by its number.
#pragma once

#include "instrument/portio.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class RecordingPortIo final : public PortIo {
public:
    struct Access {
        bool write = false;
        quint16 port = 0;
        quint8 value = 0;
    };

    std::vector<Access> accesses;
    std::function<quint8(quint8 busAddress)> busAnswer = [](quint8) { return quint8(0xFF); };
    std::function<quint8(quint16 port)> portAnswer = [](quint16) { return quint8(0xFF); };

    // Not inlined into the tests: GCC 12 misreads the inlined vector growth
    // as an overflow (-Wstringop-overflow).
    [[gnu::noinline]] quint8 read(quint16 port) override
    {
        const quint8 value = port == DataPort && addressLatched_ ? busAnswer(address_)
                                                                  : portAnswer(port);
        accesses.push_back({false, port, value});
        return value;
    }

    [[gnu::noinline]] void write(quint16 port, quint8 value) override
    {
        if (port == DataPort)
            data_ = value;
        if (port == ControlPort && value == 0x04) {
            address_ = data_;
            addressLatched_ = true;
        }
        accesses.push_back({true, port, value});
    }

    void clear() { accesses.clear(); }

    // Every access as "w378=84", "w37A=04", "r378>40", space separated.
    QString accessTrace() const
    {
        QStringList parts;
        for (const Access& a : accesses)
            parts << access(a);
        return parts.join(QLatin1Char(' '));
    }

    // The accesses read as driver bus cycles: "W94=08" (bus write of $08 to
    // address $94), "R95>F3" (bus read of $95 that gave $F3), "P102>64"
    // (single read of port $102). An access that fits no cycle shows as
    // "?" followed by the access, so a malformed cycle cannot pass unseen.
    QString busTrace() const
    {
        QStringList parts;
        std::size_t i = 0;
        const std::size_t n = accesses.size();
        auto is = [&](std::size_t k, bool write, quint16 port, int value = -1) {
            return k < n && accesses[k].write == write && accesses[k].port == port &&
                   (value < 0 || accesses[k].value == value);
        };
        while (i < n) {
            const bool head = is(i, true, DataPort) && is(i + 1, true, ControlPort, 0x04) &&
                              is(i + 2, true, ControlPort, 0x0C);
            if (head && is(i + 3, true, DataPort) && is(i + 4, true, ControlPort, 0x08) &&
                is(i + 5, true, ControlPort, 0x0C)) {
                parts << QStringLiteral("W%1=%2").arg(hex(accesses[i].value), hex(accesses[i + 3].value));
                i += 6;
            } else if (head && is(i + 3, true, ControlPort, 0x2E) &&
                       is(i + 4, true, ControlPort, 0x2A) && is(i + 5, false, DataPort) &&
                       is(i + 6, true, ControlPort, 0x0C)) {
                parts << QStringLiteral("R%1>%2").arg(hex(accesses[i].value), hex(accesses[i + 5].value));
                i += 7;
            } else if (!accesses[i].write && accesses[i].port != DataPort &&
                       accesses[i].port != ControlPort) {
                parts << QStringLiteral("P%1>%2").arg(QString::number(accesses[i].port, 16).toUpper(),
                                                      hex(accesses[i].value));
                i += 1;
            } else {
                parts << QLatin1Char('?') + access(accesses[i]);
                i += 1;
            }
        }
        return parts.join(QLatin1Char(' '));
    }

    static constexpr quint16 DataPort = 0x378;
    static constexpr quint16 ControlPort = 0x37A;

private:
    static QString hex(int v) { return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper(); }
    static QString access(const Access& a)
    {
        return QStringLiteral("%1%2%3%4")
            .arg(a.write ? QLatin1Char('w') : QLatin1Char('r'))
            .arg(QString::number(a.port, 16).toUpper())
            .arg(a.write ? QLatin1Char('=') : QLatin1Char('>'))
            .arg(hex(a.value));
    }

    quint8 data_ = 0;
    quint8 address_ = 0;
    bool addressLatched_ = false;
};
