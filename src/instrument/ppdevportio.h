// The parallel port through Linux's ppdev driver (/dev/parportN).
//
// Only the two registers that the Mobrix2 bus uses are reachable:
//   $378 data register    -> PPWDATA / PPRDATA
//   $37A control register -> bits 0-3 through PPWCONTROL, bit 5 (data lines
//                            in) through PPDATADIR; bit 5 never goes through
//                            PPWCONTROL, which would not switch the lines.
// Reads of $379 (status) and $37A come from PPRSTATUS / PPRCONTROL. Every other
// port (the old Mobrix cards at $100-$114 among them) reads $FF and ignores
// writes. Needs only membership of group lp, never root. Now and then the
// control register is read back, since a port removed under the open file
// fails no ioctl (PortIo::failure then says the port went away).
#pragma once

#include "instrument/devicecalls.h"
#include "instrument/portio.h"

class PpdevPortIo final : public PortIo {
public:
    static constexpr const char* DefaultDevice = "/dev/parport0";

    explicit PpdevPortIo(QString device = QString::fromLatin1(DefaultDevice),
                         DeviceCalls& calls = DeviceCalls::system());
    ~PpdevPortIo() override;

    // open(2), then PPEXCL and PPCLAIM: the port is ours alone until close.
    // A port whose modes (PPGETMODES) cannot turn the data lines round is
    // refused: the bus could not be read.
    bool open(QString* reason) override;
    // PPRELEASE, then close(2).
    void close() override;
    quint8 read(quint16 port) override;
    void write(quint16 port, quint8 value) override;
    QString deviceName() const override { return device_; }

    bool isOpen() const { return fd_ >= 0; }

private:
    void setDataLinesIn(bool in);
    // Reads the control lines back; a port that no longer answers is a failure.
    void checkPortPresent(unsigned char lines);
    // One ioctl of a port access; a failure is kept (PortIo::failure).
    int request(unsigned long request, void* arg);

    QString device_;
    DeviceCalls& calls_;
    int fd_ = -1;
    // Direction last set through PPDATADIR: -1 unknown (just opened), 0 out, 1 in.
    int direction_ = -1;
    // Writes of the bus's rest state since open; every RestWritesPerCheck-th
    // is read back (about every 50 readings, one ioctl in some 4,000).
    static constexpr unsigned RestWritesPerCheck = 1024;
    unsigned restWrites_ = 0;
};
