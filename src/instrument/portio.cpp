/*
 * Defaults for backends with nothing to open; failure_ keeps only the first reported failure until
 * cleared.
 */
#include "instrument/portio.h"

PortIo::~PortIo() = default;

bool PortIo::open(QString* reason)
{
    if (reason)
        reason->clear();
    return true;
}

void PortIo::close() {}

QString PortIo::deviceName() const { return QString(); }

void PortIo::reportFailure(const QString& what)
{
    if (failure_.isEmpty())
        failure_ = what;
}

QString NullPortIo::deviceName() const { return QStringLiteral("no port"); }
