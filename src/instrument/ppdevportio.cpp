#include "instrument/ppdevportio.h"

#include "instrument/portbackends.h"

#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h> // _IOW and friends, before linux/ppdev.h
#include <linux/parport.h>
#include <linux/ppdev.h>

namespace {

// LPT1 register block as the Mobrix2 bus routines address it.
constexpr quint16 DataRegister = 0x378;
constexpr quint16 StatusRegister = 0x379;
constexpr quint16 ControlRegister = 0x37A;

// Control register bits that PPWCONTROL sets: Strobe, Auto-Linefeed,
// Initialize, Select-In. Bit 5 (data lines in) is the direction, not a line.
constexpr quint8 ControlLines = 0x0F;
constexpr quint8 DirectionIn = 0x20;
// Select-In and Initialize high: neither the address nor the data strobe.
constexpr quint8 StrobesIdle = 0x0C;

const char* requestName(unsigned long request)
{
    switch (request) {
    case PPRDATA: return "reading the data register";
    case PPRSTATUS: return "reading the status register";
    case PPRCONTROL: return "reading the control register";
    case PPWDATA: return "writing the data register";
    case PPWCONTROL: return "writing the control register";
    case PPDATADIR: return "switching the data lines";
    default: return "a port access";
    }
}

} // namespace

int PpdevPortIo::request(unsigned long request, void* arg)
{
    const int rc = calls_.ioctl(fd_, request, arg);
    if (rc < 0)
        reportFailure(QStringLiteral("%1: %2 failed: %3")
                          .arg(device_, QLatin1String(requestName(request)),
                               QString::fromLocal8Bit(std::strerror(-rc))));
    return rc;
}

PpdevPortIo::PpdevPortIo(QString device, DeviceCalls& calls) : device_(std::move(device)), calls_(calls) {}

PpdevPortIo::~PpdevPortIo() { close(); }

bool PpdevPortIo::open(QString* reason)
{
    close();
    const QByteArray path = device_.toLocal8Bit();
    const int fd = calls_.open(path.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        if (reason)
            *reason = portOpenFailureLine(device_, -fd, PortOpenStep::OpenParport);
        return false;
    }
    // Exclusive: no other parport client (the lp printer driver) may share the
    // port while our bus cycles run, or its traffic would land on the bus.
    int rc = calls_.ioctl(fd, PPEXCL, nullptr);
    if (rc >= 0)
        rc = calls_.ioctl(fd, PPCLAIM, nullptr);
    if (rc < 0) {
        calls_.close(fd);
        if (reason)
            *reason = portOpenFailureLine(device_, -rc, PortOpenStep::ClaimParport);
        return false;
    }
    // Reading the bus turns the data lines round (PPDATADIR), which a port in
    // output-only (SPP) mode ignores: every read would give the port's own
    // latch and the user would only ever see "Device not ready". A driver
    // that cannot tell its modes is taken at its word.
    unsigned int modes = 0;
    constexpr unsigned int Reversible = PARPORT_MODE_TRISTATE | PARPORT_MODE_EPP | PARPORT_MODE_ECP;
    if (calls_.ioctl(fd, PPGETMODES, &modes) >= 0 && !(modes & Reversible)) {
        calls_.ioctl(fd, PPRELEASE, nullptr);
        calls_.close(fd);
        if (reason)
            *reason = portModeFailureLine(device_);
        return false;
    }
    fd_ = fd;
    direction_ = -1;
    restWrites_ = 0;
    clearFailure();
    // Start from the bus at rest, data lines out: whatever the port was left
    // in, no strobe is active and the first address strobe latches our byte.
    write(ControlRegister, 0x0C);
    if (reason)
        reason->clear();
    return true;
}

void PpdevPortIo::close()
{
    if (fd_ < 0)
        return;
    calls_.ioctl(fd_, PPRELEASE, nullptr);
    calls_.close(fd_);
    fd_ = -1;
    direction_ = -1;
}

quint8 PpdevPortIo::read(quint16 port)
{
    if (fd_ < 0)
        return 0xFF;
    unsigned long request;
    switch (port) {
    case DataRegister: request = PPRDATA; break;
    case StatusRegister: request = PPRSTATUS; break;
    case ControlRegister: request = PPRCONTROL; break;
    default: return 0xFF;
    }
    unsigned char value = 0xFF;
    if (this->request(request, &value) < 0)
        return 0xFF;
    if (port == ControlRegister && direction_ == 1)
        value |= DirectionIn;
    return value;
}

void PpdevPortIo::write(quint16 port, quint8 value)
{
    if (fd_ < 0)
        return;
    if (port == DataRegister) {
        unsigned char data = value;
        request(PPWDATA, &data);
        return;
    }
    if (port != ControlRegister)
        return;
    unsigned char lines = value & ControlLines;
    const bool in = (value & DirectionIn) != 0;
    // Never two drivers on the data lines: release them before the strobe that
    // asks a module to drive them, and take them back only after the write
    // that ends its drive (the rest state). A write that strobes the address
    // or a data byte in needs the lines driven before it: when an earlier
    // access left them in (a read cut short), they are taken back first, or
    // the module would latch floating lines. From an unknown direction the
    // lines are driven first as well.
    const bool strobes = (lines & StrobesIdle) != StrobesIdle;
    if (in || direction_ < 0 || strobes) {
        setDataLinesIn(in);
        request(PPWCONTROL, &lines);
    } else {
        request(PPWCONTROL, &lines);
        setDataLinesIn(false);
    }
    if (lines == StrobesIdle && ++restWrites_ % RestWritesPerCheck == 0)
        checkPortPresent(lines);
}

void PpdevPortIo::checkPortPresent(unsigned char lines)
{
    // A port removed under the open file (a USB adapter pulled out) fails no
    // ioctl: the parport core drops the writes and every register reads 0,
    // so the timer would seem to stop and the converter to read 0. A port
    // that is there reads back the control lines last written (the driver's
    // copy), and the bus at rest has two of them high.
    unsigned char back = 0;
    if (request(PPRCONTROL, &back) >= 0 && (back & ControlLines) != lines)
        reportFailure(QStringLiteral("%1: the port went away: its control register reads back "
                                     "$%2 after $%3 was written")
                          .arg(device_)
                          .arg(back & ControlLines, 2, 16, QLatin1Char('0'))
                          .arg(lines, 2, 16, QLatin1Char('0')));
}

void PpdevPortIo::setDataLinesIn(bool in)
{
    // The direction is switched only when it changes: most control writes of a
    // bus cycle keep it, and every ioctl costs about a microsecond.
    const int wanted = in ? 1 : 0;
    if (direction_ == wanted)
        return;
    int arg = wanted;
    if (request(PPDATADIR, &arg) >= 0)
        direction_ = wanted;
}
