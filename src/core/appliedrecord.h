// What a run applied to the cell: every change of the set-point, with the
// run's time at which it was put out. A run's acquisition makes one entry
// where it starts, where a program step begins (at its programmed time or
// because the step before passed its potential limit), where a current is
// typed during the run and where the program ends. A measurement keeps the
// record with its points, so the current of every point can be rebuilt from
// it later (a file keeps no current per point), and the analyses find each
// step where it really began and ended.
//
// The record is self-contained: an entry holds the current from its time on
// and, for a ramp, its rise per second, so nothing of the program text is
// needed to rebuild the currents.
#pragma once

#include "core/currentprogram.h"
#include "core/datapoint.h"

#include <QString>

#include <optional>
#include <span>
#include <vector>

struct AppliedChange {
    // Why the set-point changed.
    enum class Cause {
        Start, // the run started
        Step,  // a program step began (the one before ended)
        Typed, // a current typed during the run
        End,   // the program ran its last step: nothing flows from here on
    };
    // What flows from here on.
    enum class Kind {
        Constant, // the current field's current
        Level,    // a program's Level step
        Linear,   // a program's ramp
        Open,     // galvanostat off: the cell at open circuit
        Close,    // the cell connected at 0 A
    };
    double time = 0;    // s from the start of the run
    double current = 0; // A at `time`
    double slope = 0;   // A/s: a ramp's rise from `time` on; 0 otherwise
    Cause cause = Cause::Start;
    Kind kind = Kind::Constant;
    int step = 0; // 1-based step of the program (repeats unrolled); 0 without one
    int line = 0; // the step's line in the program text; 0 without one
    // Step and End: the step before ended because its potential passed its
    // limit (not at its programmed time), and whether that was at the first
    // reading it took under its own current.
    bool limit = false;
    bool firstReading = false;

    double currentAt(double t) const { return current + slope * (t - time); }
    bool operator==(const AppliedChange&) const = default;
};

using AppliedRecord = std::vector<AppliedChange>;

// The entry for a step of a program beginning at `t` with `current`.
AppliedChange programChange(const ProgramStep& step, int stepIndex, double t, double current,
                            AppliedChange::Cause cause);
// The entry for a program that has run its last step at `t`.
AppliedChange programEnd(double t);

// One line of the record as a file keeps it (without a leading "%"):
// time TAB current TAB slope TAB words, for example
//   "0\t-1e-07\t0\tstart level step 1 line 1"
//   "44.9121\t1e-07\t0\tnext level step 2 line 2 after limit"
//   "18.0035\t6e-07\t0\ttyped constant"
//   "67.31\t0\t0\tend"
// Times and currents in s and A, each number written so that reading it
// gives the same double.
QString appliedLineText(const AppliedChange& change);
// The entry of such a line; none for a line that is not one.
std::optional<AppliedChange> parseAppliedLine(const QString& text);

// The current in force at `t`: the entry last made at or before `t` (the
// first entry's before it); 0 for an empty record.
double appliedCurrentAt(std::span<const AppliedChange> record, double t);

// The current of each point, rebuilt from the record: the set-point in force
// over the point's own period (from the point before to the point itself),
// averaged, so that it is exact wherever the set-point did not change in
// that period and the mean over it where it did. The first point gets the
// set-point of its own time. Points are in time order.
void applyAppliedCurrents(std::span<const AppliedChange> record, std::span<DataPoint> points);

// A stretch of the run under one entry of the record.
struct AppliedSegment {
    AppliedChange change; // what began it
    double start = 0;     // s, change.time
    double end = 0;       // s, where the next entry began, or `endTime` for the last
    bool endedByLimit = false;
    bool endedAtFirstReading = false; // ended by its limit at its first reading
    bool ramp() const { return change.kind == AppliedChange::Kind::Linear; }
    bool flowing() const
    {
        return change.cause != AppliedChange::Cause::End && change.kind != AppliedChange::Kind::Open &&
            change.kind != AppliedChange::Kind::Close;
    }
};
// The stretches of the record up to `endTime` (the last point's time), in
// order; an End entry closes the last one.
std::vector<AppliedSegment> appliedSegments(std::span<const AppliedChange> record, double endTime);
// The stretch begun by record[i] (i < record.size()), as appliedSegments
// gives it, without building them all.
AppliedSegment appliedSegmentAt(std::span<const AppliedChange> record, std::size_t i, double endTime);

// Whether the record is that of a run at one constant current throughout
// (one Constant entry): such a run is analysed as a whole.
bool constantThroughout(std::span<const AppliedChange> record);

// A record rebuilt from a program and the points of a file that keeps none
// (written before files kept one): the steps' programmed times, a limit
// taken as passed at the first point past it.
AppliedRecord recordFromProgram(const std::vector<ProgramStep>& steps, std::span<const DataPoint> points);

// "Level", "Linear", "Open", "Close", "Current" (a Constant entry).
QString appliedKindName(AppliedChange::Kind kind);
