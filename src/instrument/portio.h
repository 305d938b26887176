// Byte access to the PC's 16-bit I/O port space.
//
// Everything that talks to the measurement hardware goes through one PortIo:
// the parallel-port device (ppdev), /dev/port, or the simulated instrument.
// A port access never fails visibly: a port that cannot be reached reads $FF
// (an undriven ISA data bus floats high) and a write to it is dropped.
#pragma once

#include <QString>
#include <QtGlobal>

class PortIo {
public:
    virtual ~PortIo();

    // Gains access to the ports. On failure returns false and, when `reason`
    // is given, sets it to one line for the user: the device, the system's
    // reason and the fix. The default has nothing to open.
    virtual bool open(QString* reason);
    virtual void close();

    virtual quint8 read(quint16 port) = 0;
    virtual void write(quint16 port, quint8 value) = 0;

    // The device behind the ports, for messages ("/dev/parport0").
    virtual QString deviceName() const;
};

// No hardware at all: every read gives $FF, writes go nowhere.
class NullPortIo final : public PortIo {
public:
    quint8 read(quint16) override { return 0xFF; }
    void write(quint16, quint8) override {}
    QString deviceName() const override;
};
