/*
 * Each DeviceCalls entry point first goes through enter, which counts the call, runs down a
 * pending go-away countdown, charges simulator time for register ioctls and fails early once the
 * device is Failing. Open files live in files_, under descriptors handed out from 3 upward. A
 * file's first PPCLAIM registers it against the other clients, and each successful claim resets
 * the control register. Register ioctls reach the PortIo at $378 to $37A through portRead,
 * portWrite and putControl, which all do nothing once the device is Removed. control_ is the soft
 * copy that PPRCONTROL, PPWCONTROL and linesIn work from.
 */
#include "support/ppdevstandin.h"

#include "instrument/sim/simulatedinstrument.h"

#include <sys/ioctl.h> // before linux/ppdev.h
#include <linux/parport.h>
#include <linux/ppdev.h>

namespace {

constexpr quint16 DataRegister = 0x378;
constexpr quint16 StatusRegister = 0x379;
constexpr quint16 ControlRegister = 0x37A;
// Bits 0-3, the lines PPWCONTROL writes and PPRCONTROL answers.
constexpr quint8 ControlLines = 0x0F;
// Bit 5, the data direction: set turns the data lines in.
constexpr quint8 LinesIn = 0x20;
// A fresh client's control register (parport_pc_init_state, no interrupt).
constexpr quint8 FreshControl = 0x0C;

} // namespace

PpdevStandIn::PpdevStandIn(PortIo& port, QString path)
    : modes(PARPORT_MODE_PCSPP | PARPORT_MODE_TRISTATE | PARPORT_MODE_COMPAT | PARPORT_MODE_EPP |
            PARPORT_MODE_ECP),
      port_(port), path_(std::move(path))
{
}

// The errno is stored at once, but the state waits in pendingGone_. For example, goAway(Failing,
// EIO, 2) lets two more calls through, and the third one fails.
void PpdevStandIn::goAway(Gone how, int err, int afterCalls)
{
    goneErr_ = err;
    if (afterCalls <= 0) {
        gone_ = how;
        callsBeforeGone_ = -1;
    } else {
        pendingGone_ = how;
        callsBeforeGone_ = afterCalls;
    }
}

void PpdevStandIn::chargeTime(SimulatedInstrument* sim, double seconds)
{
    sim_ = sim;
    secondsPerCall_ = seconds;
}

// Only the DataDir through WriteControl kinds are summed; opens, claims, PPGETMODES and Other are
// left out.
quint64 PpdevStandIn::registerCalls() const
{
    quint64 n = 0;
    for (Call kind : {Call::DataDir, Call::ReadData, Call::WriteData, Call::ReadStatus, Call::ReadControl,
                      Call::WriteControl})
        n += count(kind);
    return n;
}

quint64 PpdevStandIn::allCalls() const
{
    quint64 n = 0;
    for (quint64 c : counts_)
        n += c;
    return n;
}

// A port is reversible when it can turn its data lines in: tristate (PS/2), EPP or ECP.
bool PpdevStandIn::reversible() const
{
    return (modes & (PARPORT_MODE_TRISTATE | PARPORT_MODE_EPP | PARPORT_MODE_ECP)) != 0;
}

// Bit 5 counts only where the port can obey it.
bool PpdevStandIn::linesIn() const { return (control_ & LinesIn) && reversible(); }

bool PpdevStandIn::claimed() const
{
    for (const auto& [fd, file] : files_)
        if (file.claimed)
            return true;
    return false;
}

int PpdevStandIn::enter(Call kind)
{
    ++counts_[std::size_t(kind)];
    // The countdown is tested before it is decremented, so the call that finds it at 0 is the
    // first to see the device gone.
    if (callsBeforeGone_ == 0) {
        gone_ = pendingGone_;
        callsBeforeGone_ = -1;
    } else if (callsBeforeGone_ > 0) {
        --callsBeforeGone_;
    }
    // This range test relies on DataDir through WriteControl being contiguous in Call. Calls that
    // then fail are still counted and charged.
    if (sim_ && secondsPerCall_ > 0.0 && kind >= Call::DataDir && kind <= Call::WriteControl)
        sim_->advanceTime(secondsPerCall_);
    // close(2) always lets go of the file, whatever became of the device.
    if (gone_ == Gone::Failing && kind != Call::Close)
        return -goneErr_;
    return 0;
}

PpdevStandIn::Call PpdevStandIn::kindOf(unsigned long request)
{
    switch (request) {
    case PPEXCL: return Call::Exclusive;
    case PPCLAIM: return Call::Claim;
    case PPRELEASE: return Call::Release;
    case PPGETMODES: return Call::GetModes;
    case PPDATADIR: return Call::DataDir;
    case PPRDATA: return Call::ReadData;
    case PPWDATA: return Call::WriteData;
    case PPRSTATUS: return Call::ReadStatus;
    case PPRCONTROL: return Call::ReadControl;
    case PPWCONTROL: return Call::WriteControl;
    default: return Call::Other;
    }
}

int PpdevStandIn::open(const char* path, int)
{
    // A Failing device refuses the open before the path is even looked at.
    if (const int rc = enter(Call::Open); rc < 0)
        return rc;
    // udev takes the node away with the port.
    if (gone_ == Gone::Removed || QString::fromLocal8Bit(path) != path_)
        return -ENOENT;
    if (!inGroupLp)
        return -EACCES;
    // Descriptors are never reused, so a closed fd keeps answering EBADF.
    const int fd = nextFd_++;
    files_[fd] = File{};
    return fd;
}

int PpdevStandIn::close(int fd)
{
    // enter's result is ignored so that close succeeds even on a Failing device.
    enter(Call::Close);
    // Releases a claim the program forgot and unregisters the client.
    return files_.erase(fd) ? 0 : -EBADF;
}

int PpdevStandIn::claim(File& file)
{
    if (file.claimed)
        return -EINVAL;
    if (!file.registered) {
        if (gone_ == Gone::Removed)
            return -ENXIO; // no port of that number any more
        // An attached lp driver counts as another registered client. So a PPEXCL file with lp
        // loaded gets ENXIO.
        bool others = printerDriverAttached;
        bool otherAlone = false;
        for (const auto& [fd, other] : files_) {
            if (&other == &file || !other.registered)
                continue;
            others = true;
            otherAlone = otherAlone || other.exclusive;
        }
        // The parport core refuses the registration; ppdev turns that into ENXIO.
        if (otherAlone || (file.exclusive && others))
            return -ENXIO;
        file.registered = true;
    }
    // Registration is not undone here, so a retry after EINTR skips the registration checks.
    for (const auto& [fd, other] : files_)
        if (other.claimed)
            return -EINTR; // the kernel would sleep until the other lets go
    file.claimed = true;
    putControl(FreshControl); // the client's saved state, restored at the claim
    return 0;
}

int PpdevStandIn::ioctl(int fd, unsigned long request, void* arg)
{
    if (const int rc = enter(kindOf(request)); rc < 0)
        return rc;
    const auto it = files_.find(fd);
    if (it == files_.end())
        return -EBADF;
    File& file = it->second;
    // This lambda serves every one-byte register ioctl, reading or writing through arg.
    auto byte = [arg] { return static_cast<unsigned char*>(arg); };

    // What needs no claim.
    switch (request) {
    // PPEXCL only has an effect before the first claim registers the file.
    case PPEXCL:
        if (file.registered)
            return file.exclusive ? 0 : -EINVAL; // too late to be alone
        file.exclusive = true;
        return 0;
    case PPCLAIM: return claim(file);
    case PPGETMODES:
        if (!tellsModes)
            return -EINVAL;
        if (gone_ == Gone::Removed)
            return -ENODEV;
        *static_cast<unsigned int*>(arg) = modes;
        return 0;
    default: break;
    }
    if (!file.claimed)
        return -EINVAL; // claim the port first

    switch (request) {
    case PPRELEASE: file.claimed = false; return 0;
    case PPRDATA: *byte() = portRead(DataRegister); return 0;
    case PPRSTATUS: *byte() = portRead(StatusRegister); return 0;
    // The register answer comes from the soft copy, so no port access is counted on the PortIo.
    case PPRCONTROL: *byte() = gone_ == Gone::Removed ? 0 : (control_ & ControlLines); return 0;
    case PPWDATA: portWrite(DataRegister, *byte()); return 0;
    // For example, with control_ at $0C and value $24, the port is first written $2C (lines in,
    // old bits 0-3) and then $24. A clear bit 5 never turns the lines out.
    case PPWCONTROL: {
        const quint8 value = *byte();
        if (value & LinesIn)
            putControl(control_ | LinesIn); // turned in first, with a warning in the kernel log
        putControl(quint8((control_ & ~ControlLines) | (value & ControlLines)));
        return 0;
    }
    case PPDATADIR:
        // Any nonzero int turns the lines in, and zero turns them out.
        putControl(*static_cast<int*>(arg) ? quint8(control_ | LinesIn) : quint8(control_ & ~LinesIn));
        return 0;
    default: return -EINVAL;
    }
}

ssize_t PpdevStandIn::pread(int, void*, size_t, off_t)
{
    if (const int rc = enter(Call::Other); rc < 0)
        return rc;
    return -ESPIPE; // a parport device has no file position
}

ssize_t PpdevStandIn::pwrite(int, const void*, size_t, off_t)
{
    if (const int rc = enter(Call::Other); rc < 0)
        return rc;
    return -ESPIPE;
}

void PpdevStandIn::putControl(quint8 value)
{
    // control_ keeps bit 5 even on an output-only port; linesIn still reports false there.
    control_ = value;
    // An output-only port has no direction bit: its lines stay driven.
    portWrite(ControlRegister, reversible() ? value : quint8(value & ~LinesIn));
}

quint8 PpdevStandIn::portRead(quint16 port)
{
    // A Removed port reads 0 on every register, without touching the PortIo.
    return gone_ == Gone::Removed ? 0 : port_.read(port);
}

void PpdevStandIn::portWrite(quint16 port, quint8 value)
{
    if (gone_ != Gone::Removed)
        port_.write(port, value);
}
