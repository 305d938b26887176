// Byte access to the PC's 16-bit I/O port space.
//
// Everything that talks to the measurement hardware goes through one PortIo:
// the parallel-port device (ppdev), /dev/port, or the simulated instrument.
// A port outside a backend's reach reads $FF (an undriven ISA data bus floats
// high) and a write to it is dropped. A port access that the system refuses
// (the device went away during a run) reads $FF as well, and the backend
// keeps what went wrong in failure() until the next open or clearFailure(),
// so a run can stop instead of storing $FF codes as points.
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

    // The first access that failed since the last open or clearFailure(): one
    // phrase naming the device, the access and the system's reason; empty
    // while every access went through.
    const QString& failure() const { return failure_; }
    bool failed() const { return !failure_.isEmpty(); }
    void clearFailure() { failure_.clear(); }

protected:
    // Keeps the first failure: the later ones follow from it.
    void reportFailure(const QString& what);

private:
    QString failure_;
};

// No hardware at all: every read gives $FF, writes go nowhere.
class NullPortIo final : public PortIo {
public:
    quint8 read(quint16) override { return 0xFF; }
    void write(quint16, quint8) override {}
    QString deviceName() const override;
};
