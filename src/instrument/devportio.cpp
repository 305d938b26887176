/*
 * DevPortIo holds one descriptor on the port device. Each port read or write becomes a one-byte
 * pread or pwrite, with the port number as the file offset. Failed transfers go to reportFailure
 * with the system's reason. Reads then give 0xFF.
 */
#include "instrument/devportio.h"

#include "instrument/portbackends.h"

#include <cstring>
#include <fcntl.h>

namespace {
QString reasonOf(ssize_t rc)
{
    // A negative rc carries the errno from DeviceCalls, so -rc is what strerror needs. An rc of 0
    // or more is a short transfer.
    return rc < 0 ? QString::fromLocal8Bit(std::strerror(static_cast<int>(-rc)))
                  : QStringLiteral("no byte transferred");
}
} // namespace

DevPortIo::DevPortIo(DeviceCalls& calls) : calls_(calls) {}

DevPortIo::~DevPortIo() { close(); }

bool DevPortIo::open(QString* reason)
{
    // Closing first means a repeated open does not leak the earlier descriptor.
    close();
    const int fd = calls_.open(Device, O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        if (reason)
            *reason = portOpenFailureLine(deviceName(), -fd, PortOpenStep::OpenDevPort);
        return false;
    }
    fd_ = fd;
    clearFailure();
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
    // An unopened device reads as 0xFF without a report, just as a failed read returns 0xFF.
    if (fd_ < 0)
        return 0xFF;
    const ssize_t rc = calls_.pread(fd_, &value, 1, static_cast<off_t>(port));
    if (rc != 1) {
        // The port is shown in uppercase hex: port 0x378 appears as "$378".
        reportFailure(QStringLiteral("%1: reading port $%2 failed: %3")
                          .arg(deviceName(), QString::number(port, 16).toUpper(), reasonOf(rc)));
        return 0xFF;
    }
    return value;
}

void DevPortIo::write(quint16 port, quint8 value)
{
    // A write on an unopened device is dropped silently.
    if (fd_ < 0)
        return;
    const unsigned char byte = value;
    const ssize_t rc = calls_.pwrite(fd_, &byte, 1, static_cast<off_t>(port));
    if (rc != 1)
        reportFailure(QStringLiteral("%1: writing port $%2 failed: %3")
                          .arg(deviceName(), QString::number(port, 16).toUpper(), reasonOf(rc)));
}
