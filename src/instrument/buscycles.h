// Bus cycles of the Mobrix2 module bus on the parallel port LPT1.
//
// A module register has a one-byte bus address. A cycle puts the address on
// the data lines and strobes it in with Select-In, then strobes a data byte
// out with Initialize, or turns the data lines round and reads the byte the
// module drives while Initialize is pulsed. No handshake line is looked at: a
// cycle always completes, and an absent module reads whatever floats on the
// lines ($FF on an undriven bus). Stateless; the port numbers are fixed.
//
// The driver cycles (busWrite, busRead) are the ones of the port-access
// driver; the direct cycles repeat every control write (and the data read)
// ten times in a row, which is their only strobe timing. BusCycles names one
// of the two flavours, so code above the bus is written once for both.
#pragma once

#include "instrument/portio.h"

namespace mobrixports {

inline constexpr quint16 DataPort = 0x378;    // LPT1 data register
inline constexpr quint16 ControlPort = 0x37A; // LPT1 control register

// Control register values (bit 1 Auto-Linefeed, 2 Initialize, 3 Select-In,
// 5 data lines in).
inline constexpr quint8 Rest = 0x0C;          // both strobes idle; ends every strobe
inline constexpr quint8 AddressStrobe = 0x04; // Select-In low: latch the address
inline constexpr quint8 WriteStrobe = 0x08;   // Initialize low: latch the data byte
inline constexpr quint8 ReadSetup = 0x2E;     // data lines in, read requested
inline constexpr quint8 ReadStrobe = 0x2A;    // Initialize low: module drives the byte

inline constexpr int DirectRepeats = 10;

} // namespace mobrixports

// Driver write cycle: 6 port accesses.
inline void busWrite(PortIo& io, quint8 address, quint8 value)
{
    using namespace mobrixports;
    io.write(DataPort, address);
    io.write(ControlPort, AddressStrobe);
    io.write(ControlPort, Rest);
    io.write(DataPort, value);
    io.write(ControlPort, WriteStrobe);
    io.write(ControlPort, Rest);
}

// Driver read cycle: 7 port accesses; the read strobe ends straight in the
// rest state.
inline quint8 busRead(PortIo& io, quint8 address)
{
    using namespace mobrixports;
    io.write(DataPort, address);
    io.write(ControlPort, AddressStrobe);
    io.write(ControlPort, Rest);
    io.write(ControlPort, ReadSetup);
    io.write(ControlPort, ReadStrobe);
    const quint8 value = io.read(DataPort);
    io.write(ControlPort, Rest);
    return value;
}

// Direct write cycle: 42 port accesses (address and value written once).
void DirectSetPort(PortIo& io, quint8 address, quint8 value);

// Direct read cycle: 71 port accesses; the last of ten data samples is the
// result, and the strobe ends through the read set-up state.
quint8 DirectReadPort(PortIo& io, quint8 address);

// One flavour of bus cycles: a register write and a register read.
struct BusCycles {
    void (*write)(PortIo& io, quint8 address, quint8 value);
    quint8 (*read)(PortIo& io, quint8 address);
};

// The cycles of the port-access driver (the run, the hardware setup).
inline constexpr BusCycles DriverBusCycles{&busWrite, &busRead};
// The direct cycles (the calibration).
inline constexpr BusCycles DirectBusCycles{&DirectSetPort, &DirectReadPort};
