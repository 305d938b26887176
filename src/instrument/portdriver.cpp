/*
 * Wraps one PortIo for the main window: open is attempted once until closed, a failure line is
 * kept and sent to a replaceable sink, and close runs on destruction.
 */
#include "instrument/portdriver.h"

#include <cstdio>

namespace {
void writeToStandardError(const QString& line)
{
    const QByteArray bytes = line.toLocal8Bit();
    std::fprintf(stderr, "%s\n", bytes.constData());
    // Flushed so the line shows at once, even when stderr is buffered.
    std::fflush(stderr);
}
} // namespace

PortDriver::PortDriver(PortIo& io) : io_(io), sink_(writeToStandardError) {}

PortDriver::~PortDriver() { close(); }

bool PortDriver::open()
{
    // A second open while open does not reopen the backend or clear its state.
    if (open_)
        return true;
    QString reason;
    open_ = io_.open(&reason);
    if (!open_) {
        // A backend that fails without a reason still yields a line naming its device.
        if (reason.isEmpty())
            reason = QStringLiteral("stepvane: cannot open the port device %1").arg(io_.deviceName());
        // One line, whatever the backend handed back.
        reason.replace(QLatin1Char('\n'), QLatin1Char(' '));
        failure_ = reason;
        // An empty sink is allowed: the line is then only kept in failure_.
        if (sink_)
            sink_(reason);
    } else {
        failure_.clear();
    }
    return open_;
}

void PortDriver::close()
{
    // Closing twice or before an open never reaches the backend.
    if (!open_)
        return;
    io_.close();
    open_ = false;
}

void PortDriver::setDiagnosticSink(std::function<void(const QString&)> sink) { sink_ = std::move(sink); }
