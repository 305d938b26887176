// The kernel's ppdev driver for one parallel port, as the DeviceCalls that
// PpdevPortIo makes, over a port space given as a PortIo (the simulated
// instrument): the register ioctls become reads and writes of $378 (data),
// $379 (status) and $37A (control), so the modules on the bus answer
// through the driver path as they would through a real port.
//
// It answers as drivers/char/ppdev.c over parport_pc does:
//   - open(2): ENOENT for another path (no such node), EACCES when the user
//     lacks group lp's rights; registration is deferred to the first claim.
//   - PPEXCL: remembered for the registration; EINVAL once registered
//     without it.
//   - PPCLAIM: registers the file as the port's client, then claims the
//     port. The registration fails with ENXIO when the port cannot be had:
//     another client (the printer driver lp, or another program's open
//     file) is registered and this one asks to be alone, or the other
//     holds it exclusively. EINVAL when already claimed. The claim puts the
//     control register to a fresh client's state ($0C: strobes idle, data
//     lines out).
//   - Everything below needs the claim (EINVAL otherwise).
//   - PPWCONTROL writes bits 0-3 and keeps the rest; a set bit 5 turns the
//     data lines in as well, never out (parport_pc does so). PPRCONTROL
//     answers the driver's soft copy of bits 0-3 without a port access.
//   - PPDATADIR writes bit 5 of the control register. A port without the
//     reversible modes (PS/2, EPP, ECP) keeps its lines driven whatever
//     bit 5 says, so a read of the data register gives its own latch.
//   - PPRDATA / PPWDATA / PPRSTATUS: one access of $378 / $378 / $379.
//   - PPGETMODES: the port's modes, claimed or not.
//   - PPRELEASE, close(2): the port let go; close unregisters.
//
// Two ways for the device to go away, from a chosen call on:
//   - Failing: every call fails with a chosen errno (ENODEV, EIO).
//   - Removed: as the parport core answers for a port removed under an open
//     file (a USB adapter pulled out): the accesses go through to nothing
//     and every register reads 0; new opens find no node, PPGETMODES gives
//     ENODEV and a new registration ENXIO.
//
// Each call is counted by kind. Time: `secondsPerCall` moves the given
// simulator's clock on at every register ioctl, as a real port's driver
// costs it; 0 leaves the time to whoever drives the simulator.
#pragma once

#include "instrument/devicecalls.h"
#include "instrument/portio.h"

#include <QString>
#include <array>
#include <cerrno>
#include <map>

class SimulatedInstrument;

class PpdevStandIn final : public DeviceCalls {
public:
    enum class Call {
        Open,
        Close,
        Exclusive,    // PPEXCL
        Claim,        // PPCLAIM
        Release,      // PPRELEASE
        GetModes,     // PPGETMODES
        DataDir,      // PPDATADIR
        ReadData,     // PPRDATA
        WriteData,    // PPWDATA
        ReadStatus,   // PPRSTATUS
        ReadControl,  // PPRCONTROL
        WriteControl, // PPWCONTROL
        Other,        // any other ioctl, pread, pwrite
    };
    static constexpr int CallKinds = int(Call::Other) + 1;

    enum class Gone { No, Failing, Removed };

    explicit PpdevStandIn(PortIo& port, QString path = QStringLiteral("/dev/parport0"));

    // The device node and the port as the firmware set it up.
    bool inGroupLp = true;
    // What PPGETMODES tells: a PC port in the firmware's ECP+EPP setting.
    unsigned int modes;
    // False: a driver without PPGETMODES (EINVAL), whose port is taken at its word.
    bool tellsModes = true;
    // The printer driver lp is loaded and registered on the port.
    bool printerDriverAttached = false;

    // The device goes away once `afterCalls` more calls have been made.
    void goAway(Gone how, int err = ENODEV, int afterCalls = 0);

    // Moves `sim`'s clock on by `seconds` at every register ioctl.
    void chargeTime(SimulatedInstrument* sim, double seconds);

    quint64 count(Call kind) const { return counts_[std::size_t(kind)]; }
    // The ioctls that reach a port register: data, status, control, direction.
    quint64 registerCalls() const;
    quint64 allCalls() const;
    void resetCounts() { counts_.fill(0); }

    // The port as the driver holds it.
    quint8 controlRegister() const { return control_; }
    bool linesIn() const;
    bool claimed() const;

    int open(const char* path, int flags) override;
    int close(int fd) override;
    int ioctl(int fd, unsigned long request, void* arg) override;
    ssize_t pread(int fd, void* buffer, size_t count, off_t offset) override;
    ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) override;

private:
    struct File {
        bool exclusive = false;  // PPEXCL asked
        bool registered = false; // a client of the port since its first claim
        bool claimed = false;
    };

    // Counts the call; a negative errno when the device is gone for it.
    int enter(Call kind);
    static Call kindOf(unsigned long request);
    int claim(File& file);
    bool reversible() const;
    // The control register out to the port, bit 5 only where it turns the lines.
    void putControl(quint8 value);
    quint8 portRead(quint16 port);
    void portWrite(quint16 port, quint8 value);

    PortIo& port_;
    QString path_;
    std::map<int, File> files_;
    int nextFd_ = 3;
    quint8 control_ = 0x0C; // parport_pc's soft copy of the control register
    std::array<quint64, CallKinds> counts_{};
    Gone gone_ = Gone::No;
    Gone pendingGone_ = Gone::No;
    int goneErr_ = 0;
    int callsBeforeGone_ = -1; // -1: not going away
    SimulatedInstrument* sim_ = nullptr;
    double secondsPerCall_ = 0.0;
};
