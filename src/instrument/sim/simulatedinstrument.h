// A Mobrix2 instrument (CLK-510 timer, GSX-310 galvanostat, QLM-640
// converter) on LPT1 with a cell attached, plus the old Mobrix cards'
// identification ports, simulated at the level of I/O ports.
//
// The parallel port's data and control registers are decoded like the bus
// interface does it: the address is latched at the leading edge of the
// address strobe (Select-In low), a data byte at the leading edge of the write
// strobe (Initialize low, data lines out), and while the read strobe is low
// (Initialize low, Auto-Linefeed high, data lines in) the addressed register
// drives the data lines. Driver and direct cycles decode alike: a repeated
// control write is no new edge. Unaddressed or absent registers, and the data
// lines turned in without a read strobe, read $FF (pull-ups).
//
// Time: either virtual, advanced by a fixed cost per port access (1 µs by
// default, like an ISA bus access: deterministic, for tests), or real time
// from the steady clock. A port access in real time still takes at least that
// cost, since the bus cannot go faster than the ISA bus it stands for (the
// converter's busy time then means the same to the poll as on the hardware):
// an access that would come sooner waits for it, so the instrument's time is
// the wall clock's and its curve runs at the speed of the real cell's.
#pragma once

#include "instrument/portio.h"
#include "instrument/sim/cellmodel.h"
#include "instrument/sim/simmodules.h"

#include <array>
#include <atomic>
#include <functional>
#include <random>

// How far one converter range of the simulated instrument is from its
// nominal scale, as a real unit leaves the factory: code 2048 + zeroCodes
// stands for 0 (V or A), and one code is worth gain × the nominal step
// (PotentialCodeVolts / CurrentCodeAmperes). The calibration that puts it
// right is Zero = zeroCodes and Factor = gain.
struct RangeError {
    double zeroCodes = 0.0;
    double gain = 1.0;
};

struct RangeErrors {
    std::array<RangeError, 4> potential{}; // QLM-640 input: "5 V", "2 V", "0.5 V", "0.2 V"
    std::array<RangeError, 7> current{};   // GSX-310 output: "1 mA" .. "1 nA"

    // An ideal instrument: every range on its nominal scale.
    static RangeErrors none() { return {}; }
    // The simulated instrument's own errors (listed in the README's
    // calibration procedure):
    //   potential  "5 V" +4 codes ×1.02, "2 V" -3 ×0.97, "0.5 V" +6 ×1.03,
    //              "0.2 V" -5 ×0.98;
    //   current    "1 mA" +3 ×0.98, "100 uA" -4 ×1.03, "10 uA" +5 ×0.97,
    //              "1 uA" -2 ×1.02, "100 nA" +4 ×0.96, "10 nA" -6 ×1.04,
    //              "1 nA" +2 ×0.99.
    static RangeErrors documented()
    {
        RangeErrors e;
        e.potential = {{{4, 1.02}, {-3, 0.97}, {6, 1.03}, {-5, 0.98}}};
        e.current = {{{3, 0.98}, {-4, 1.03}, {5, 0.97}, {-2, 1.02}, {4, 0.96}, {-6, 1.04}, {2, 0.99}}};
        return e;
    }
};

class SimulatedInstrument final : public PortIo {
public:
    enum class TimeMode { Virtual, RealTime };

    struct Faults {
        bool timerAbsent = false;       // CLK-510 not on the bus
        bool galvanostatAbsent = false; // GSX-310 not on the bus
        bool converterAbsent = false;   // QLM-640 not on the bus
        bool cardsAbsent = false;       // no old Mobrix cards in the PC
        bool clockFrozen = false;       // CLK-510 oscillator stopped
        bool converterStuckBusy = false;
        bool busUnpowered = false; // every read gives $FF, nothing latches
        bool portLost = false;     // the port device went away: every access fails
    };

    struct Options {
        TimeMode timeMode = TimeMode::Virtual;
        double accessSeconds = 1e-6;      // cost of one port access
        double conversionSeconds = 10e-6; // QLM-640 busy time
        double noiseCodes = 1.5;          // converter noise, standard deviation in codes
        quint32 seed = 1;
        quint8 galvanostatIdent = 0x4B;   // GSX-310 units answer $4A or $4B
        quint8 galvanostatCardValue = 14; // GSX-520 at $114: 14 or 15
        // Ideal unless chosen: the program's instrument (realTimeOptions) has
        // the documented errors; tests of other behaviour keep exact scales.
        RangeErrors rangeErrors = RangeErrors::none();
        CellParameters cell; // cell.load: the calibration load instead of the cell
        Faults faults;
        // Real time: nanoseconds of a steady clock; the system's when empty.
        std::function<qint64()> realTimeNs;
    };

    // The program's instrument: real time, default cell, the documented
    // range errors (so that it is worth calibrating).
    static Options realTimeOptions();

    SimulatedInstrument();
    explicit SimulatedInstrument(const Options& options);

    quint8 read(quint16 port) override;
    void write(quint16 port, quint8 value) override;
    QString deviceName() const override;

    void setFaults(const Faults& faults);
    const Faults& faults() const { return options_.faults; }

    // Instrument time in seconds since construction.
    double seconds() const { return static_cast<double>(nowNs_) * 1e-9; }
    // Moves the instrument time on (as if the bus were idle that long).
    void advanceTime(double seconds);

    // What the modules hold, for checks.
    quint32 timerCount() const { return timer_.count(nowNs_); }
    bool timerRunning() const { return timer_.running(); }
    bool galvanostatOn() const { return galvanostat_.on(); }
    int galvanostatRange() const { return galvanostat_.range(); }
    int electrodes() const { return galvanostat_.electrodes(); }
    int currentCode() const { return converter_.currentCode(); }
    int potentialRange() const { return converter_.potentialRange(); }
    quint64 accessCount() const { return accesses_; }

    // Current forced through the cell now (A, 0 when off): the current code
    // on the range's own zero and gain.
    double cellCurrent() const;
    // Potential between the measuring leads now (V), the cell brought up to now.
    double cellPotential();
    // The potential that the last conversion sampled, before noise (V).
    double lastSampleVolts() const { return lastSample_; }
    CellModel& cell() { return cell_; }

private:
    void tick();
    void portLost();
    void controlWrite(quint8 value);
    quint8 dataRead() const;
    void registerWrite(quint8 address, quint8 value);
    quint8 registerRead(quint8 address) const;
    quint8 cardRead(quint16 port) const;
    void bringCellUpToNow();
    void startConversion();

    Options options_;
    qint64 accessNs_;
    qint64 conversionNs_;
    // Written by the thread that accesses the ports, read by any (a clock
    // over the instrument's time, a check): a relaxed atomic.
    class Nanoseconds {
    public:
        operator qint64() const { return ns_.load(std::memory_order_relaxed); }
        Nanoseconds& operator=(qint64 ns)
        {
            ns_.store(ns, std::memory_order_relaxed);
            return *this;
        }
        Nanoseconds& operator+=(qint64 ns) { return *this = qint64(*this) + ns; }

    private:
        std::atomic<qint64> ns_{0};
    };
    Nanoseconds nowNs_;
    qint64 originNs_ = 0; // steady clock at construction (real time)
    quint64 accesses_ = 0;

    // Parallel port state.
    quint8 data_ = 0xFF;    // output latch of the data register
    quint8 control_ = 0x0C; // rest state
    quint8 address_ = 0xFF; // bus address latched at the last address strobe

    SimTimerModule timer_;
    SimGalvanostatModule galvanostat_;
    SimConverterModule converter_;

    CellModel cell_;
    qint64 cellNs_ = 0; // instrument time the cell has been brought up to
    double lastSample_ = 0.0;
    std::mt19937 random_;
    std::normal_distribution<double> noise_{0.0, 1.0};
};
