#include "instrument/instrument.h"

#include "core/mobrixtypes.h"
#include "instrument/hardwareprobe.h"
#include "instrument/buscycles.h"

namespace {

constexpr int MobrixBus = 0;
constexpr int MobrixCards = 1;
constexpr double SecondsPerCount = 0.00001; // CLK-510 counts 10 µs steps
constexpr int TimerProbeDelayReads = 1001;
constexpr quint32 TimerProbeLimit = 100000; // 1 s of counts

bool selected(int selection) { return selection == MobrixBus || selection == MobrixCards; }

// The four count bytes, least significant first, read back to back. The
// counter is not latched, so a carry between two byte reads mixes two counts;
// the probe only compares against 0 and 1 s, where that does not matter.
quint32 readTimerCount(PortIo& io)
{
    using namespace mobrix2;
    const quint32 b0 = busRead(io, TimerCount0);
    const quint32 b1 = busRead(io, TimerCount1);
    const quint32 b2 = busRead(io, TimerCount2);
    const quint32 b3 = busRead(io, TimerCount3);
    return b0 | (b1 << 8) | (b2 << 16) | (b3 << 24);
}

// A count of one moment from the unlatched counter. Byte 0 turns over every
// 2.56 ms; a carry between two byte reads would mix two counts (2.56 ms too
// late, or 0.655 s when it reaches byte 2), and the time would then step
// back at the next read. After the four bytes, byte 0 is read again and then
// byte 1: while byte 1 still holds its value, bits 8-31 did not change since
// they were read (a change of byte 1 by a whole turn takes 0.655 s), so the
// fresh low byte, read inside that span, belongs to the same count. When byte
// 1 changed, the higher bytes are read again and the check repeats; a carry
// comes once per 2.56 ms, so the second pass nearly always holds.
quint32 readConsistentTimerCount(PortIo& io)
{
    using namespace mobrix2;
    constexpr int Passes = 4;
    quint32 low = busRead(io, TimerCount0);
    quint32 b1 = busRead(io, TimerCount1);
    quint32 b2 = busRead(io, TimerCount2);
    quint32 b3 = busRead(io, TimerCount3);
    for (int pass = 0; pass < Passes; ++pass) {
        low = busRead(io, TimerCount0);
        const quint32 again = busRead(io, TimerCount1);
        if (again == b1)
            break;
        b1 = again;
        b2 = busRead(io, TimerCount2);
        b3 = busRead(io, TimerCount3);
    }
    return low | (b1 << 8) | (b2 << 16) | (b3 << 24);
}

template <std::size_t N>
QString textAt(const std::array<QString, N>& texts, int i, const char* fallback)
{
    return i >= 0 && std::size_t(i) < N ? texts[static_cast<std::size_t>(i)] : QString::fromLatin1(fallback);
}

} // namespace

StoredCalibration::StoredCalibration()
{
    potentialZeros.fill(QStringLiteral("0"));
    potentialFactors.fill(QStringLiteral("1"));
    currentZeros.fill(QStringLiteral("0"));
    currentFactors.fill(QStringLiteral("1"));
}

StoredCalibration StoredCalibration::copyOf(const CalibrationSource& texts)
{
    StoredCalibration copy;
    for (int range = 0; range < int(copy.potentialZeros.size()); ++range) {
        copy.potentialZeros[std::size_t(range)] = texts.potentialZero(range);
        copy.potentialFactors[std::size_t(range)] = texts.potentialFactor(range);
    }
    for (int range = 0; range < int(copy.currentZeros.size()); ++range) {
        copy.currentZeros[std::size_t(range)] = texts.currentZero(range);
        copy.currentFactors[std::size_t(range)] = texts.currentFactor(range);
    }
    return copy;
}

QString StoredCalibration::potentialZero(int range) const { return textAt(potentialZeros, range, "0"); }
QString StoredCalibration::potentialFactor(int range) const { return textAt(potentialFactors, range, "1"); }
QString StoredCalibration::currentZero(int range) const { return textAt(currentZeros, range, "0"); }
QString StoredCalibration::currentFactor(int range) const { return textAt(currentFactors, range, "1"); }

bool probeClk510(PortIo& io)
{
    using namespace mobrix2;
    busWrite(io, TimerCount0, 0); // stop
    busWrite(io, TimerCount2, 0); // clear
    const quint32 first = readTimerCount(io);
    busWrite(io, TimerCount1, 0); // start
    busWrite(io, TimerCount2, 0); // clear
    // The probe's only delay: bus reads, not a timed wait.
    for (int i = 0; i < TimerProbeDelayReads; ++i)
        busRead(io, TimerCount0);
    const quint32 second = readTimerCount(io);
    return first == 0 && second > 0 && second < TimerProbeLimit;
}

bool probeClk77(PortIo& io) { return io.read(mobrixcards::TimerPort) == mobrixcards::TimerValue; }

bool probeGsx310(PortIo& io)
{
    using namespace mobrix2;
    if (busRead(io, ConverterRange) != ConverterIdent)
        return false;
    // Bit 0 of the galvanostat's identification differs between units.
    return (busRead(io, Galvanostat) | 0x01) == GalvanostatIdent;
}

bool probeMobrixCards(PortIo& io)
{
    using namespace mobrixcards;
    if (io.read(InputPort) != InputValue)
        return false;
    if (io.read(OutputPort) != OutputValue)
        return false;
    // GSX-520 answers 14 or 15 depending on its state; a second read decides.
    return io.read(GalvanostatPort) == 14 || io.read(GalvanostatPort) == 15;
}

InstrumentOps::InstrumentOps(PortIo& io, const HardwareSelectionSource& selection,
                             const CalibrationSource& calibration, const MonotonicClock& clock)
    : io_(io), codec_(io, DriverBusCycles), selection_(selection), calibration_(calibration), clock_(clock)
{}

int InstrumentOps::readyError()
{
    // A run needs both modules: with no timer its time stands still and it
    // would store nothing, with no galvanostat no current flows. A list
    // without a selection counts as a missing module.
    int e = 0;
    if (!selected(selection_.timerSelection()) || !timerProbe())
        e = 1;
    if (!selected(selection_.galvanostatSelection()) || !galvanostatProbe())
        e += 2;
    return e;
}

QString InstrumentOps::readyMessage(int e)
{
    switch (e) {
    case 1: return QStringLiteral("Timer module error");
    case 2: return QStringLiteral("Galvanostat module error");
    case 3: return QStringLiteral("Device not ready");
    default: return QString();
    }
}

// The same probes as the hardware setup shows, one module at a time.
bool InstrumentOps::timerProbe()
{
    return probeTimerSelection(io_, selection_.timerSelection()) != ModuleStatus::NotFound;
}

bool InstrumentOps::galvanostatProbe()
{
    return probeGalvanostatSelection(io_, selection_.galvanostatSelection()) != ModuleStatus::NotFound;
}

void InstrumentOps::deviceOn(double currentValue, double potentialSpan, int workingModeRow)
{
    using namespace mobrix2;
    rangeFixed_ = false;
    programOpen_ = false;
    programCode_ = -1;
    // The timer is started and cleared first, then the current output
    // sequence runs. During a Run the galvanostat is already on by then: Run's
    // SetCurrent put the run's current out just before, and the sequence
    // below writes mid-scale (0 A) for a few bus cycles before it writes the
    // current again. So the clock starts some tens of microseconds after the
    // cell first saw the current, and the cell sees 0 A for about as long
    // after the clock started: microseconds against periods of milliseconds.
    const int timer = selection_.timerSelection();
    if (timer == MobrixBus) {
        busWrite(io_, TimerCount1, 0); // start
        busWrite(io_, TimerCount2, 0); // clear: counts from 0
        lastCount_ = 0;
        runningCount_ = 0;
    } else if (timer == MobrixCards) {
        // The card timer is only probed; its time is the PC's. A monotonic
        // clock, so a run across midnight keeps counting up.
        timerStartMs = clock_.milliseconds();
    }
    if (selection_.galvanostatSelection() == MobrixBus)
        currentOutputSequence(currentValue, potentialSpan, workingModeRow);
    rangeFixed_ = true;

    // A potential Factor of 0 is taken as it is (every point reads 0 V).
    potential = potentialConversion(potentialRange, calibration_.potentialZero(potentialRange),
                                    calibration_.potentialFactor(potentialRange));
}

void InstrumentOps::deviceOff()
{
    using namespace mobrix2;
    if (selection_.timerSelection() == MobrixBus) {
        busWrite(io_, TimerCount0, 0); // stop
        busWrite(io_, TimerCount2, 0); // clear
    }
    if (selection_.galvanostatSelection() == MobrixBus)
        codec_.switchGalvanostatOff();
    rangeFixed_ = false;
}

double InstrumentOps::deviceGetTime()
{
    switch (selection_.timerSelection()) {
    case MobrixBus: {
        // The 32-bit count passes 2^31 after 5 h 58 min and wraps after
        // 11 h 56 min; the run's time is one continuous count, unwrapped into
        // 64 bits by the step since the last read (ticks read it every 0.11 s).
        // A step back (the hardware setup's probe cleared the counter) holds
        // the time: it never decreases.
        const quint32 count = readConsistentTimerCount(io_);
        const auto step = static_cast<qint32>(count - lastCount_);
        lastCount_ = count;
        if (step > 0)
            runningCount_ += step;
        return static_cast<double>(runningCount_) * SecondsPerCount;
    }
    case MobrixCards: return static_cast<double>(clock_.milliseconds() - timerStartMs) / 1000.0;
    default: return 0.0;
    }
}

double InstrumentOps::getPotential()
{
    if (selection_.galvanostatSelection() != MobrixBus)
        return 0.0;
    return static_cast<double>(codec_.readPotentialCode());
}

void InstrumentOps::outputCurrent(double currentValue, double potentialSpan, int workingModeRow,
                                  bool runInProgress)
{
    if (!runInProgress || selection_.galvanostatSelection() != MobrixBus)
        return;
    currentOutputSequence(currentValue, potentialSpan, workingModeRow);
}

void InstrumentOps::beginProgramStep(double rangeCurrent, bool open, int workingModeRow)
{
    if (selection_.galvanostatSelection() != MobrixBus)
        return;
    if (open) {
        if (!programOpen_)
            codec_.switchGalvanostatOff();
        programOpen_ = true;
        return;
    }
    const int range = currentRangeForCurrent(rangeCurrent);
    if (!programOpen_ && range == currentRange && programCode_ >= 0)
        return; // on already, on the step's range
    currentRange = range;
    const CurrentOutput output = currentOutput(0.0, currentRange, calibration_.currentZero(currentRange),
                                               calibration_.currentFactor(currentRange));
    outputZero = output.zero;
    outputScale = output.scale;
    // Mid-scale (0 A) before the range is switched, as for every current.
    codec_.putCurrentCode(int(instrumentcodec::CodeMidScale));
    codec_.switchGalvanostatOn(currentRange, workingModeRow);
    programCode_ = int(instrumentcodec::CodeMidScale);
    programOpen_ = false;
}

void InstrumentOps::putProgramCurrent(double amperes)
{
    if (selection_.galvanostatSelection() != MobrixBus || programOpen_)
        return;
    const int code = currentCode(amperes, outputZero, outputScale);
    if (code == programCode_)
        return;
    codec_.putCurrentCode(code);
    programCode_ = code;
}

void InstrumentOps::currentOutputSequence(double currentValue, double potentialSpan, int workingModeRow)
{
    if (!rangeFixed_)
        potentialRange = potentialRangeForSpan(potentialSpan);
    currentRange = currentRangeForCurrent(currentValue);

    // Mid-scale (0 A) before the range or the mode is switched.
    codec_.putCurrentCode(int(instrumentcodec::CodeMidScale));
    codec_.setPotentialRange(potentialRange);

    const CurrentOutput output =
        currentOutput(currentValue, currentRange, calibration_.currentZero(currentRange),
                      calibration_.currentFactor(currentRange));
    outputZero = output.zero;
    outputScale = output.scale;
    codec_.switchGalvanostatOn(currentRange, workingModeRow); // no mode selected: not written
    codec_.putCurrentCode(output.code);
}

QString calibrationTextError(const CalibrationSource& texts)
{
    const auto check = [](const char* value, const QString& range, CalibrationTextKind kind,
                          const QString& text) -> QString {
        if (calibrationValue(kind, text).isNumber)
            return QString();
        const QString said =
            text.isEmpty() ? QStringLiteral("is empty") : QStringLiteral("is \"%1\"").arg(text);
        return QStringLiteral("The calibration was not stored: the %1 of the %2 %3, which is not a number.")
            .arg(QLatin1String(value), range, said);
    };
    for (std::size_t r = 0; r < mobrix::PotentialRangeNames.size(); ++r) {
        const int i = int(r);
        const QString range =
            QStringLiteral("potential range \"%1\"").arg(QLatin1String(mobrix::PotentialRangeNames[r]));
        for (const QString& m :
             {check("Zero", range, CalibrationTextKind::Zero, texts.potentialZero(i)),
              check("Factor", range, CalibrationTextKind::PotentialFactor, texts.potentialFactor(i))})
            if (!m.isEmpty())
                return m;
    }
    for (std::size_t r = 0; r < mobrix::CurrentRangeNames.size(); ++r) {
        const int i = int(r);
        const QString range =
            QStringLiteral("current range \"%1\"").arg(QLatin1String(mobrix::CurrentRangeNames[r]));
        for (const QString& m :
             {check("Zero", range, CalibrationTextKind::Zero, texts.currentZero(i)),
              check("Factor", range, CalibrationTextKind::CurrentFactor, texts.currentFactor(i))})
            if (!m.isEmpty())
                return m;
    }
    return QString();
}
