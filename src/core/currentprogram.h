// The current program: the lines of the program memo, run when the current
// field is empty. One command a line, names in any case, blank lines and
// ";" comments allowed:
//
//   Level current, time [, limit]        hold a current for a time
//   Linear start, end, speed [, limit]   ramp the current at a speed per second
//   Open time                            galvanostat off: the cell at open circuit
//   Close time                           the cell connected at 0 A
//   Repeat n ... End                     the lines between, n times (nested)
//
// Currents are in the unit beside the current field, times in seconds,
// speeds in that current unit per second, limits in the potential axis's
// unit, unless a number carries its own unit ("100 nA", "10 s", "2 min",
// "50 nA/s", "300 mV"). A limit ends its step early once the potential
// passes it in the direction the current drives it (upwards for an anodic,
// positive current, downwards for a cathodic one).
//
// Plain code: the parser turns the lines into a list of steps (repeats
// unrolled), and ProgramRun follows them in time as the run reads the
// instrument.
#pragma once

#include <QString>
#include <QStringList>

#include "core/datapoint.h"

#include <optional>
#include <span>
#include <vector>

struct ProgramUnits {
    double currentFactor = 1e-9; // A per unit of the current field
    QString currentUnit = QStringLiteral("nA");
    double potentialFactor = 1e-3; // V per unit of the potential axis
    QString potentialUnit = QStringLiteral("mV");
};

struct ProgramStep {
    enum class Kind { Level, Linear, Open, Close };
    Kind kind = Kind::Level;
    double startCurrent = 0;     // A
    double endCurrent = 0;       // A (a Level's end is its start)
    double duration = 0;         // s, greater than 0
    std::optional<double> limit; // V
    int line = 0;                // 1-based line of the memo
    // The largest current of the step: the galvanostat's range for the
    // whole step is chosen from it, so no range switch happens inside.
    double rangeCurrent() const;
    bool open() const { return kind == Kind::Open; }
    // The current at `elapsed` seconds into the step.
    double currentAt(double elapsed) const;
    // "Level -100 nA", "Linear 0 nA to 100 nA", "Open circuit", "Close at 0 A".
    QString description(const ProgramUnits& units) const;
};

struct ParsedProgram {
    std::vector<ProgramStep> steps;
    QString error; // empty when the program may run
    bool ok() const { return error.isEmpty(); }
};

// The largest current the galvanostat puts out (its least sensitive range).
inline constexpr double ProgramCurrentLimit = 0.0018;
// Why the galvanostat cannot force `amperes` (A): "5 mA is outside the
// instrument's largest range (-1.8 mA to 1.8 mA)"; empty when it can. The
// one rule for a typed current, --current and every current of a program:
// the output clips a current beyond its ranges, and a run must never record
// as flowed a current that did not flow. Not a number is outside too.
QString currentRangeError(double amperes);

// The amperes of a current field's text in the unit of row `unitRow` of the
// current selector: 0 for an empty text or a row that names no unit.
double currentAmperes(const QString& text, int unitRow);

// The units of program numbers written without their own: the current
// selector's row (the defaults when it names no unit) and the potential
// axis's volts per unit and unit text (the defaults when not positive).
ProgramUnits programUnits(int currentUnitRow, double potentialFactor, const QString& potentialUnit);
// More steps than this (repeats unrolled) are refused: a slip of the
// fingers in a Repeat count would otherwise fill the memory.
inline constexpr std::size_t ProgramStepLimit = 100000;

// The most lines a program (and the description) may have in the window: a
// text box of a million lines takes many seconds to fill, and a program
// that long is none anybody typed (Repeat makes long programs short).
inline constexpr qsizetype ProgramLineLimit = 10000;
// The longest program line, in characters: a line pasted by mistake (a
// data file's megabytes) is refused before it is looked at.
inline constexpr qsizetype ProgramLineLength = 1000;

// Whether the lines hold any command (anything but blanks and comments).
bool programHasCommands(const QStringList& lines);

// The steps of a program, or the first error: it names the line, quotes it
// (at most its first 60 characters), says what is wrong and what is allowed.
QString programLineError(int line, const QString& text, const QString& what);
// "the line has 10485771 characters; a program line may have at most 1000"
QString programLineTooLong(qsizetype length);
ParsedProgram parseCurrentProgram(const QStringList& lines, const ProgramUnits& units);

// Where the program stands at a moment of the run.
struct ProgramSetpoint {
    double current = 0;     // A through the cell (0 at open circuit or after the end)
    bool open = false;      // the galvanostat off
    int step = 0;           // index of the step in force (steps.size() once finished)
    bool stepBegan = false; // `step` began at this reading
    bool finished = false;  // every step has run
    // The step before ended at this reading because its potential passed
    // its limit; and whether that reading was the first it took under its
    // own set-point.
    bool endedByLimit = false;
    bool firstReading = false;
};

// Follows the steps in time: each step ends at its programmed time (the
// next begins exactly then, so the schedule does not drift), or earlier
// at the first reading whose potential passed the step's limit. A limit is
// tested against readings only, and only those taken after its step began:
// the reading at which a step begins was taken under the step before.
class ProgramRun {
public:
    explicit ProgramRun(std::vector<ProgramStep> steps = {});

    const std::vector<ProgramStep>& steps() const { return steps_; }
    bool empty() const { return steps_.empty(); }

    // The first step's set-point, at the run's time 0, before any reading.
    ProgramSetpoint start();
    // The set-point at time `t` (s since the run started, not decreasing)
    // with the potential `potential` (V) just read.
    ProgramSetpoint at(double t, double potential);
    // Seconds of the step in force left at time `t` (its programmed end).
    double stepTimeLeft(double t) const;
    int stepIndex() const { return step_; }
    bool finished() const { return step_ >= int(steps_.size()); }

private:
    std::vector<ProgramStep> steps_;
    int step_ = -1;
    double stepStart_ = 0;
    double stepEnd_ = 0;  // programmed end of the step in force
    qint64 readings_ = 0; // readings tested against the limit of the step in force
};

// The current of each stored point of a programmed run, rebuilt from its
// program and the points' times and potentials (what a file keeps): the mean
// current over each point's period (from the point before), a limit taken
// as passed at the first point whose potential is past it.
void applyProgramCurrents(const std::vector<ProgramStep>& steps, std::span<DataPoint> points);

// When each step of a programmed run began, as its points show it: the
// programmed times, a limit taken as passed at the first point whose
// potential is past it. One entry per step that began within the points,
// and then the time its last step ended (or the last point's time).
struct ProgramStepSpan {
    int step = 0;
    double start = 0; // s from the start of the run
    double end = 0;
    bool endedByLimit = false;
};
std::vector<ProgramStepSpan> programStepSpans(const std::vector<ProgramStep>& steps,
                                              std::span<const DataPoint> points);
