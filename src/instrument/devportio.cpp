#include "instrument/devportio.h"

#include "instrument/portbackends.h"

#include <fcntl.h>

DevPortIo::DevPortIo(DeviceCalls& calls) : calls_(calls) {}

DevPortIo::~DevPortIo() { close(); }

bool DevPortIo::open(QString* reason)
{
    close();
    const int fd = calls_.open(Device, O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        if (reason)
            *reason = portOpenFailureLine(deviceName(), -fd, PortOpenStep::OpenDevPort);
        return false;
    }
    fd_ = fd;
    if (reason)
        reason->clear();
    return true;
}

void DevPortIo::close()
{
    if (fd_ < 0)
        return;
    calls_.close(fd_);
    fd_ = -1;
}

quint8 DevPortIo::read(quint16 port)
{
    unsigned char value = 0xFF;
    if (fd_ < 0 || calls_.pread(fd_, &value, 1, static_cast<off_t>(port)) != 1)
        return 0xFF;
    return value;
}

void DevPortIo::write(quint16 port, quint8 value)
{
    if (fd_ < 0)
        return;
    const unsigned char byte = value;
    calls_.pwrite(fd_, &byte, 1, static_cast<off_t>(port));
}
