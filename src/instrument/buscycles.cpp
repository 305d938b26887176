/*
 * Implements the direct bus cycles by repeating each control write DirectRepeats times, which
 * stretches every strobe. The states follow the driver cycles, except that the read ends through
 * ReadSetup before Rest.
 */
#include "instrument/buscycles.h"

namespace {
void repeatControl(PortIo& io, quint8 value)
{
    for (int i = 0; i < mobrixports::DirectRepeats; ++i)
        io.write(mobrixports::ControlPort, value);
}
} // namespace

void DirectSetPort(PortIo& io, quint8 address, quint8 value)
{
    using namespace mobrixports;
    io.write(DataPort, address);
    repeatControl(io, AddressStrobe);
    repeatControl(io, Rest);
    io.write(DataPort, value);
    repeatControl(io, WriteStrobe);
    repeatControl(io, Rest);
}

quint8 DirectReadPort(PortIo& io, quint8 address)
{
    using namespace mobrixports;
    io.write(DataPort, address);
    repeatControl(io, AddressStrobe);
    repeatControl(io, Rest);
    repeatControl(io, ReadSetup);
    repeatControl(io, ReadStrobe);
    // Returned only when DirectRepeats is 0; otherwise the last sample wins.
    quint8 value = 0xFF;
    for (int i = 0; i < DirectRepeats; ++i)
        value = io.read(DataPort);
    repeatControl(io, ReadSetup);
    repeatControl(io, Rest);
    return value;
}
