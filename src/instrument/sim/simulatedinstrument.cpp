#include "instrument/sim/simulatedinstrument.h"

#include "core/mobrixtypes.h"
#include "core/monotonicclock.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>

namespace {

constexpr quint16 DataPort = 0x378;
constexpr quint16 StatusPort = 0x379;
constexpr quint16 ControlPort = 0x37A;

// Control register bits.
constexpr quint8 AutoLinefeed = 0x02; // high during a read
constexpr quint8 Initialize = 0x04;   // low: data strobe
constexpr quint8 SelectIn = 0x08;     // low: address strobe
constexpr quint8 LinesIn = 0x20;

// Old Mobrix cards: identification ports and their values.
constexpr quint16 CardFirst = 0x100;
constexpr quint16 CardLast = 0x11F;

qint64 steadyNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

qint64 toNs(double seconds) { return static_cast<qint64>(std::llround(seconds * 1e9)); }

} // namespace

SimulatedInstrument::Options SimulatedInstrument::realTimeOptions()
{
    Options options;
    options.timeMode = TimeMode::RealTime;
    options.realTimeNs = &SteadyClock::nanoseconds; // the card timer's clock
    options.rangeErrors = RangeErrors::documented();
    return options;
}

SimulatedInstrument::SimulatedInstrument() : SimulatedInstrument(Options{}) {}

SimulatedInstrument::SimulatedInstrument(const Options& options)
    : options_(options), accessNs_(std::max<qint64>(0, toNs(options.accessSeconds))),
      conversionNs_(std::max<qint64>(0, toNs(options.conversionSeconds))),
      galvanostat_(options.galvanostatIdent), cell_(options.cell), random_(options.seed)
{
    if (options_.timeMode == TimeMode::RealTime) {
        if (!options_.realTimeNs)
            options_.realTimeNs = steadyNs;
        originNs_ = options_.realTimeNs();
    }
    setFaults(options.faults);
}

QString SimulatedInstrument::deviceName() const { return QStringLiteral("simulated instrument"); }

void SimulatedInstrument::setFaults(const Faults& faults)
{
    options_.faults = faults;
    timer_.setFrozen(faults.clockFrozen, nowNs_);
    converter_.setStuckBusy(faults.converterStuckBusy);
}

void SimulatedInstrument::advanceTime(double seconds)
{
    if (seconds > 0.0)
        nowNs_ += toNs(seconds);
}

void SimulatedInstrument::tick()
{
    ++accesses_;
    if (options_.timeMode == TimeMode::RealTime) {
        // The access takes its bus time: when the clock has not moved that
        // far yet, it waits (a few hundred nanoseconds at most) rather than
        // letting the instrument's time run ahead of the wall clock.
        const qint64 earliest = nowNs_ + accessNs_;
        qint64 now = options_.realTimeNs() - originNs_;
        while (now < earliest)
            now = options_.realTimeNs() - originNs_;
        nowNs_ = now;
    } else
        nowNs_ += accessNs_;
}

void SimulatedInstrument::portLost()
{
    reportFailure(QStringLiteral("%1: port access failed: %2")
                      .arg(deviceName(), QString::fromLocal8Bit(std::strerror(ENODEV))));
}

quint8 SimulatedInstrument::read(quint16 port)
{
    tick();
    if (options_.faults.portLost) {
        portLost();
        return 0xFF;
    }
    if (options_.faults.busUnpowered)
        return 0xFF;
    switch (port) {
    case DataPort: return dataRead();
    case StatusPort: return 0x7F; // no handshake line is wired
    case ControlPort: return control_ | 0xC0;
    default: return port >= CardFirst && port <= CardLast ? cardRead(port) : 0xFF;
    }
}

void SimulatedInstrument::write(quint16 port, quint8 value)
{
    tick();
    if (options_.faults.portLost) {
        portLost();
        return;
    }
    if (port == DataPort)
        data_ = value;
    else if (port == ControlPort)
        controlWrite(value);
}

void SimulatedInstrument::controlWrite(quint8 value)
{
    const quint8 before = control_;
    control_ = value;
    const bool linesIn = value & LinesIn;
    const bool addressStrobe = !(value & SelectIn);
    const bool dataStrobe = !(value & Initialize);
    if (addressStrobe && dataStrobe)
        return; // not a state of the bus protocol: both strobes ignored
    // Leading edges only: the direct cycles hold a strobe for ten writes.
    if (addressStrobe && (before & SelectIn))
        address_ = linesIn ? 0xFF : data_;
    if (dataStrobe && (before & Initialize) && !linesIn && !(value & AutoLinefeed))
        registerWrite(address_, data_);
}

quint8 SimulatedInstrument::dataRead() const
{
    if (!(control_ & LinesIn))
        return data_; // lines driven by the port: its own latch reads back
    const bool readStrobe = !(control_ & Initialize) && (control_ & AutoLinefeed) && (control_ & SelectIn);
    return readStrobe ? registerRead(address_) : 0xFF;
}

void SimulatedInstrument::registerWrite(quint8 address, quint8 value)
{
    const Faults& f = options_.faults;
    if (f.busUnpowered)
        return;
    switch (address) {
    case 0x84:
        if (!f.timerAbsent)
            timer_.stop(nowNs_);
        break;
    case 0x85:
        if (!f.timerAbsent)
            timer_.start(nowNs_);
        break;
    case 0x86:
        if (!f.timerAbsent) {
            timer_.clear(nowNs_);
            // A run's clock starts from 0: the solution was stirred since
            // the last run, and the cell starts again at rest (as a chemist
            // stirs and waits between runs; an unstirred cell would keep
            // the depleted layer of the run before).
            bringCellUpToNow();
            cell_.reset();
        }
        break;
    case 0x94:
        if (!f.converterAbsent)
            converter_.writeCurrentHigh(value);
        break;
    case 0x95:
        if (!f.converterAbsent) {
            bringCellUpToNow(); // the old current up to this moment
            converter_.writeCurrentLow(value);
        }
        break;
    case 0x96:
        if (!f.converterAbsent)
            converter_.writeRange(value);
        break;
    case 0x97:
        if (!f.converterAbsent)
            startConversion();
        break;
    case 0xAE:
        if (!f.galvanostatAbsent) {
            bringCellUpToNow();
            galvanostat_.write(value);
        }
        break;
    default: break;
    }
}

quint8 SimulatedInstrument::registerRead(quint8 address) const
{
    const Faults& f = options_.faults;
    switch (address) {
    case 0x84:
    case 0x85:
    case 0x86:
    case 0x87:
        if (f.timerAbsent)
            return 0xFF;
        return static_cast<quint8>(timer_.count(nowNs_) >> (8 * (address - 0x84)));
    case 0x94: return f.converterAbsent ? 0xFF : converter_.readLow();
    case 0x95: return f.converterAbsent ? 0xFF : converter_.readStatus(nowNs_);
    case 0x96: return f.converterAbsent ? 0xFF : SimConverterModule::Ident;
    case 0xAE: return f.galvanostatAbsent ? 0xFF : galvanostat_.ident();
    default: return 0xFF;
    }
}

quint8 SimulatedInstrument::cardRead(quint16 port) const
{
    if (options_.faults.cardsAbsent)
        return 0xFF;
    switch (port) {
    case 0x102: return 100;                           // CLK-77
    case 0x107: return 185;                           // QLM-350
    case 0x110: return 119;                           // WVF-330
    case 0x114: return options_.galvanostatCardValue; // GSX-520
    default: return 0xFF;
    }
}

double SimulatedInstrument::cellCurrent() const
{
    if (options_.faults.galvanostatAbsent || !galvanostat_.on())
        return 0.0;
    const auto range = static_cast<std::size_t>(std::min(galvanostat_.range(), 6));
    const RangeError& error = options_.rangeErrors.current[range];
    return (converter_.currentCode() - 2048 - error.zeroCodes) * error.gain *
        mobrix::CurrentCodeAmperes[range];
}

void SimulatedInstrument::bringCellUpToNow()
{
    if (nowNs_ > cellNs_)
        cell_.advance(static_cast<double>(nowNs_ - cellNs_) * 1e-9, cellCurrent());
    cellNs_ = std::max(cellNs_, qint64(nowNs_));
}

double SimulatedInstrument::cellPotential()
{
    bringCellUpToNow();
    const double current = cellCurrent();
    return cell_.potential(current, cell_.resistanceFor(galvanostat_.electrodes()));
}

void SimulatedInstrument::startConversion()
{
    // Sample and hold at the start strobe; the code is ready after the busy time.
    lastSample_ = cellPotential();
    const auto range = static_cast<std::size_t>(converter_.potentialRange());
    const RangeError& error = options_.rangeErrors.potential[range];
    double raw = lastSample_ / (error.gain * mobrix::PotentialCodeVolts[range]) + 2048.0 + error.zeroCodes;
    if (options_.noiseCodes > 0.0)
        raw += options_.noiseCodes * noise_(random_);
    const double code = std::clamp(std::nearbyint(raw), 0.0, 4095.0);
    converter_.startConversion(static_cast<int>(code), nowNs_ + conversionNs_);
}
