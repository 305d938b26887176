#include "instrument/portbackends.h"

#include <cerrno>
#include <cstring>

namespace {

// Picks the fix text by where the open failed and by errno. /dev/port gets its own advice; the
// parport open and claim share the rest, and for ENXIO only the claim names a holder of the port.
QString fixFor(int err, PortOpenStep step)
{
    if (step == PortOpenStep::OpenDevPort) {
        switch (err) {
        case EPERM:
            return QStringLiteral("/dev/port needs CAP_SYS_RAWIO and is closed under kernel "
                                  "lockdown; use --port=ppdev instead (needs only group lp)");
        case EACCES:
            return QStringLiteral("/dev/port is open to root only; use --port=ppdev instead "
                                  "(needs only group lp)");
        case ENOENT:
        case ENODEV:
        case ENXIO: return QStringLiteral("this kernel has no /dev/port; use --port=ppdev instead");
        default: return QStringLiteral("use --port=ppdev instead");
        }
    }
    switch (err) {
    case EACCES:
    case EPERM:
        return QStringLiteral("add your user to group lp (sudo adduser $USER lp), then log in "
                              "again");
    case ENOENT:
    case ENODEV: return QStringLiteral("load the parallel-port drivers (sudo modprobe parport_pc ppdev)");
    case ENXIO:
        // The kernel refuses the claim so when another client holds the
        // port: another program that opened it (a second Stepvane) or the
        // printer driver lp, which registers on every port it finds.
        if (step == PortOpenStep::ClaimParport)
            return QStringLiteral("another program holds the port (close it), or the printer "
                                  "driver lp does (sudo modprobe -r lp), or no port is there "
                                  "(sudo modprobe parport_pc)");
        return QStringLiteral("load the parallel-port drivers (sudo modprobe parport_pc ppdev)");
    case EBUSY:
        return QStringLiteral("another program or the printer driver lp holds the port (close the "
                              "other program, or sudo modprobe -r lp)");
    default:
        return QStringLiteral("check the device, or name another one with "
                              "--port=ppdev:/dev/parportN");
    }
}

} // namespace

// Used when the port opens but cannot turn its data lines round, so no errno applies.
QString portModeFailureLine(const QString& device)
{
    return QStringLiteral("stepvane: cannot read the bus through %1: the port works in "
                          "output-only (SPP) mode; set it to PS/2 (bidirectional), EPP or ECP "
                          "in the firmware set-up")
        .arg(device);
}

// Builds "stepvane: cannot open|claim <device>: <system reason>; <fix>", with the reason from
// strerror in the local encoding; err must be a positive errno value.
QString portOpenFailureLine(const QString& device, int err, PortOpenStep step)
{
    // Only the claim step says "cannot claim"; both open steps say "cannot open".
    const QString what =
        step == PortOpenStep::ClaimParport ? QStringLiteral("cannot claim") : QStringLiteral("cannot open");
    return QStringLiteral("stepvane: %1 %2: %3; %4")
        .arg(what, device, QString::fromLocal8Bit(std::strerror(err)), fixFor(err, step));
}
