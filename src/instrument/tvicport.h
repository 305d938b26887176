// The port-access driver object of the main window, over one PortIo backend.
//
// A failed open writes one line on standard error with the device, the
// system's reason and the fix, and keeps it for the window to show. Port accesses go to the backend whether or not
// the open succeeded (a backend that is not open reads $FF).
#pragma once

#include "instrument/portio.h"

#include <QString>
#include <functional>

class TVicPort {
public:
    explicit TVicPort(PortIo& io);
    ~TVicPort();
    TVicPort(const TVicPort&) = delete;
    TVicPort& operator=(const TVicPort&) = delete;

    bool Open();
    void Close();
    quint8 ReadPort(quint16 port) { return io_.read(port); }
    void WritePort(quint16 port, quint8 value) { io_.write(port, value); }

    bool IsOpen() const { return open_; }
    // The line of the last Open that failed; empty once an Open succeeds.
    const QString& openFailure() const { return failure_; }
    PortIo& backend() { return io_; }

    // Where the failure line of Open goes; standard error unless replaced.
    void setDiagnosticSink(std::function<void(const QString& line)> sink);

private:
    PortIo& io_;
    bool open_ = false;
    QString failure_;
    std::function<void(const QString&)> sink_;
};
