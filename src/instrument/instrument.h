// The instrument operations of a measurement, as plain code over a PortIo:
// probes, switching on and off, time and potential readings, current output.
//
// Two configurations, chosen separately for the timer and the galvanostat by
// the hardware setup (selection 0: Mobrix2 modules on the LPT1 bus; 1: the
// old Mobrix plug-in cards, which are only probed; anything else: nothing
// selected). The selections and the calibration texts are read live at every
// operation, so a change takes effect at the next one. No widget here: the
// ready check returns an error value and readyMessage() its text.
#pragma once

#include "core/monotonicclock.h"
#include "instrument/instrumentcodec.h"
#include "instrument/portio.h"

#include <QString>
#include <array>

// I/O ports of the old Mobrix cards and the values that prove them present.
namespace mobrixcards {
inline constexpr quint16 TimerPort = 0x102; // CLK-77
inline constexpr quint8 TimerValue = 100;
inline constexpr quint16 InputPort = 0x107; // QLM-350
inline constexpr quint8 InputValue = 185;
inline constexpr quint16 OutputPort = 0x110; // WVF-330
inline constexpr quint8 OutputValue = 119;
inline constexpr quint16 GalvanostatPort = 0x114; // GSX-520: 14, or 15 on a second read
} // namespace mobrixcards

// The two selections of the hardware setup (item index; -1 or any other
// value: nothing selected). In the program the hardware setup dialog's lists
// are this source.
struct HardwareSelectionSource {
    virtual ~HardwareSelectionSource() = default;
    virtual int timerSelection() const = 0;
    virtual int galvanostatSelection() const = 0;
};

// Selections held as plain values (item 0 for both, as stored by default),
// for the operations used without the windows: tests, benchmarks.
class StoredHardwareSelection final : public HardwareSelectionSource {
public:
    int timer = 0;
    int galvanostat = 0;
    int timerSelection() const override { return timer; }
    int galvanostatSelection() const override { return galvanostat; }
};

// Calibration texts as the user typed them: Zero in converter codes, Factor
// dimensionless, per potential range (0..3) and current range (0..7; 0..6
// used). Parsed with the number parser where they are used. In the program
// the calibration dialog's texts are this source.
struct CalibrationSource {
    virtual ~CalibrationSource() = default;
    virtual QString potentialZero(int range) const = 0;
    virtual QString potentialFactor(int range) const = 0;
    virtual QString currentZero(int range) const = 0;
    virtual QString currentFactor(int range) const = 0;
};

// Why a calibration may not be stored: the first text of a range that is
// not a number (an empty current Factor is one: it means uncalibrated), as
// "The calibration was not stored: the Factor of the current range "1 mA"
// is "0,97", which is not a number."; empty when every text is a number.
// Current index 7 has no range and is only carried through.
QString calibrationTextError(const CalibrationSource& texts);

// Texts held as plain values ("0" for every Zero, "1" for every Factor, as
// stored by default), for use without the windows: tests, benchmarks.
class StoredCalibration final : public CalibrationSource {
public:
    StoredCalibration();
    // The texts of `texts` as they stand now: what a run measures with.
    static StoredCalibration copyOf(const CalibrationSource& texts);
    std::array<QString, 4> potentialZeros, potentialFactors;
    std::array<QString, 8> currentZeros, currentFactors;
    QString potentialZero(int range) const override;
    QString potentialFactor(int range) const override;
    QString currentZero(int range) const override;
    QString currentFactor(int range) const override;
};

// Presence probes over the bus (Mobrix2) or single port reads (cards).
// The CLK-510 probe leaves the timer counting.
bool probeClk510(PortIo& io);
bool probeClk77(PortIo& io);
bool probeGsx310(PortIo& io);
bool probeMobrixCards(PortIo& io);

class InstrumentOps {
public:
    InstrumentOps(PortIo& io, const HardwareSelectionSource& selection, const CalibrationSource& calibration,
                  const MonotonicClock& clock);

    // Runs the probes of the selected modules: 0 all present, 1 timer
    // missing, 2 galvanostat missing, 3 both. A list with no selection is a
    // missing module (no probe is run for it).
    int readyError();
    // "" for 0, else the error message for the user.
    static QString readyMessage(int e);

    // Starts the timer from 0, then puts the current out and switches the
    // galvanostat on, then fixes the potential conversion (Potential) for
    // the potential range chosen. That range is kept for the whole run
    // (see outputCurrent). workingModeRow: the working-mode list's row, -1
    // when nothing is selected (then $AE is not written).
    void deviceOn(double currentValue, double potentialSpan, int workingModeRow);
    // Stops and clears the timer, switches the galvanostat off. Ends the run's
    // fixed potential range. No beep: the caller sounds it.
    void deviceOff();
    // Seconds since deviceOn, never decreasing; 0 with no timer selected.
    // CLK-510: a count read consistently from the unlatched counter and
    // unwrapped into 64 bits, so runs of any length keep their time.
    double deviceGetTime();
    // One raw potential code (not volts); 4096 or more when the conversion was
    // still busy after 100 status reads; 0 with the card galvanostat or none.
    double getPotential();

    // The current output for a change of the current. With no run in
    // progress, or a galvanostat selection other than 0, nothing is touched.
    //
    // During a run the potential range stays the one deviceOn chose, even when
    // the signal axis (and so potentialSpan) changed since: the run converts
    // every code with the potential conversion of that range, so the
    // converter must stay on it, or the stored potentials would be scaled for
    // the wrong range. A new axis takes effect at the next run. Before deviceOn
    // of a run (the run sets the current first) the range comes from the span.
    void outputCurrent(double currentValue, double potentialSpan, int workingModeRow, bool runInProgress);

    // A programmed run, during the run: each step begins with its range
    // (chosen from the step's largest current, so no range switch happens
    // inside it) or, for an open-circuit step, with the galvanostat off
    // ($AE ← 0); then its current is put out, a code written only when it
    // differs from the last one (a ramp writes each new code as it comes).
    // Nothing with a galvanostat selection other than 0.
    void beginProgramStep(double rangeCurrent, bool open, int workingModeRow);
    void putProgramCurrent(double amperes);

    // The probes of the selected timer / galvanostat; true with no selection.
    bool timerProbe();
    bool galvanostatProbe();

    int potentialRange = 0;   // 0..3, last chosen
    int currentRange = 0;     // 0..6, last chosen
    double outputZero = 0.0;  // codes: 2048 + current Zero of currentRange
    double outputScale = 0.0; // A per code: current Factor × CurrentCodeAmperes
    // Codes to volts on potentialRange: 2048 + its potential Zero, and its
    // potential Factor × PotentialCodeVolts per code.
    PotentialConversion potential{0.0, 0.0};
    qint64 timerStartMs = 0; // card timer: clock at deviceOn

    // True from deviceOn until deviceOff: potentialRange is the run's range.
    bool potentialRangeFixed() const { return rangeFixed_; }

private:
    void currentOutputSequence(double currentValue, double potentialSpan, int workingModeRow);

    PortIo& io_;
    InstrumentCodec codec_; // over the driver bus cycles
    const HardwareSelectionSource& selection_;
    const CalibrationSource& calibration_;
    const MonotonicClock& clock_;
    bool rangeFixed_ = false;
    bool programOpen_ = false; // an open-circuit step switched the galvanostat off
    int programCode_ = -1;     // the output code last written by the program
    quint32 lastCount_ = 0;    // CLK-510 count at the last time read
    qint64 runningCount_ = 0;  // counts since deviceOn, unwrapped
};
