// The port-access driver object of the main window, over one PortIo backend.
//
// A failed open writes one line on standard error with the device, the
// system's reason and the fix, and keeps it for the window to show. Port accesses go to the backend whether or not
// the open succeeded (a backend that is not open reads $FF).
#pragma once

#include "instrument/portio.h"

#include <QString>
#include <functional>

class PortDriver {
public:
    explicit PortDriver(PortIo& io);
    ~PortDriver();
    PortDriver(const PortDriver&) = delete;
    PortDriver& operator=(const PortDriver&) = delete;

    bool open();
    void close();
    quint8 readPort(quint16 port) { return io_.read(port); }
    void writePort(quint16 port, quint8 value) { io_.write(port, value); }

    bool isOpen() const { return open_; }
    // The line of the last open that failed; empty once an open succeeds.
    const QString& openFailure() const { return failure_; }
    PortIo& backend() { return io_; }

    // Where the failure line of open goes; standard error unless replaced.
    void setDiagnosticSink(std::function<void(const QString& line)> sink);

private:
    PortIo& io_;
    bool open_ = false;
    QString failure_;
    std::function<void(const QString&)> sink_;
};
