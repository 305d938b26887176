// Every I/O port through /dev/port: one pread/pwrite of one byte at the port
// number. Opening /dev/port needs CAP_SYS_RAWIO and is refused under kernel
// lockdown; the ppdev backend is the one for ordinary users.
#pragma once

#include "instrument/devicecalls.h"
#include "instrument/portio.h"

class DevPortIo final : public PortIo {
public:
    static constexpr const char* Device = "/dev/port";

    explicit DevPortIo(DeviceCalls& calls = DeviceCalls::system());
    ~DevPortIo() override;

    bool open(QString* reason) override;
    void close() override;
    quint8 read(quint16 port) override;
    void write(quint16 port, quint8 value) override;
    QString deviceName() const override { return QString::fromLatin1(Device); }

    bool isOpen() const { return fd_ >= 0; }

private:
    DeviceCalls& calls_;
    int fd_ = -1;
};
