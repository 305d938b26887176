// Register behaviour of the simulated Mobrix2 modules. Times are instrument
// time in nanoseconds.
#pragma once

#include <QtGlobal>

// CLK-510: a 32-bit counter of 10 µs steps. Writes to $84 stop, $85 start and
// $86 clear it (the value written does not matter); $84-$87 read its bytes,
// least significant first, unlatched.
class SimTimerModule {
public:
    static constexpr qint64 StepNs = 10000;

    void stop(qint64 now);
    void start(qint64 now);
    void clear(qint64 now);
    quint32 count(qint64 now) const;
    bool running() const { return running_; }
    // A stopped oscillator: the count keeps its value, the commands still act.
    void setFrozen(bool frozen, qint64 now);

private:
    quint32 base_ = 0; // count when the last interval began
    qint64 since_ = 0; // start of the current counting interval
    bool running_ = false;
    bool frozen_ = false;
};

// GSX-310: $AE written 0 switches the output off; otherwise bits 5-7 give the
// current range and bits 0-4 the working mode (bit 0 output on, bit 2 reference
// electrode, bit 1 separate sense electrode, bit 4 cell connected). $AE reads
// the identification.
class SimGalvanostatModule {
public:
    explicit SimGalvanostatModule(quint8 ident = 0x4B) : ident_(ident) {}
    void write(quint8 value) { control_ = value; }
    quint8 ident() const { return ident_; }
    quint8 control() const { return control_; }
    bool on() const { return (control_ & 0x11) == 0x11 && range() < 7; }
    int range() const { return control_ >> 5; }
    int electrodes() const { return (control_ & 0x04) ? ((control_ & 0x02) ? 4 : 3) : 2; }

private:
    quint8 ident_;
    quint8 control_ = 0;
};

// QLM-640: the 12-bit current code for the galvanostat (bits 8-11 written to
// $94 first, bits 0-7 to $95, taking effect with the second write), the
// potential range ($96 ← 8 + 2 × range), and a 12-bit potential converter
// started by a write to $97. $95 reads the status nibble (bits 4-7 all set
// while converting) over code bits 8-11, $94 the code bits 0-7, $96 $F8.
class SimConverterModule {
public:
    static constexpr quint8 Ident = 0xF8;

    void writeCurrentHigh(quint8 value) { pendingHigh_ = value & 0x0F; }
    void writeCurrentLow(quint8 value) { currentCode_ = (pendingHigh_ << 8) | value; }
    void writeRange(quint8 value) { range_ = (value >> 1) & 0x03; }
    // A conversion of `code` that finishes at `readyAt`.
    void startConversion(int code, qint64 readyAt);

    int currentCode() const { return currentCode_; }
    int potentialRange() const { return range_; }
    int lastCode() const { return code_; }
    bool busy(qint64 now) const { return stuckBusy_ || now < readyAt_; }
    quint8 readStatus(qint64 now) const;
    quint8 readLow() const { return static_cast<quint8>(code_ & 0xFF); }
    void setStuckBusy(bool stuck) { stuckBusy_ = stuck; }

private:
    int pendingHigh_ = 8;
    int currentCode_ = 2048; // mid-scale: 0 A
    int range_ = 0;
    int code_ = 2048;
    qint64 readyAt_ = 0;
    bool stuckBusy_ = false;
};
