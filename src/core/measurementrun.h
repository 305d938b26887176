// The measurement run's store and its acquisition tick, as plain code: the
// run engine's acquisition thread drives the tick, and the window shows
// what it stored.
//
// A run records the cell potential on a fixed time grid: point i has the
// time i × period. Each tick reads time and potential back to back for
// 0.11 s of instrument time, averages the raw codes taken since the last
// point and stores a point whenever the instrument time passes the next
// grid time.
#pragma once

#include "appliedrecord.h"
#include "convertercode.h"
#include "currentprogram.h"
#include "datapoint.h"
#include "monotonicclock.h"

#include <QtGlobal>
#include <atomic>
#include <limits>
#include <span>
#include <vector>

enum class GrowResult { Grown, PointLimit, NoMemory };

// Reserves room for `count` points in `points`; false when the memory
// cannot be had. A test hands in one that fails above a size.
using PointReserve = bool (*)(std::vector<DataPoint>& points, std::size_t count);
bool reservePoints(std::vector<DataPoint>& points, std::size_t count);

// The stored points of a measurement, index 0 first. The count is the
// points held, so it cannot disagree with them. The allocation is made for
// the planned count when a run starts and grows only when the store is full,
// so that storing a point during a run never allocates.
class PointStore {
public:
    std::span<const DataPoint> span() const { return {points_.data(), points_.size()}; }
    qint32 size() const { return static_cast<qint32>(points_.size()); }
    bool empty() const { return points_.empty(); }
    const DataPoint& operator[](qint32 index) const { return points_[static_cast<std::size_t>(index)]; }
    const DataPoint& back() const { return points_.back(); }
    // Planned length: the store is full when size() reaches it.
    qint32 capacity() const { return capacity_; }

    // No points, room for `planned`; false (and nothing changed) when that
    // room cannot be had or the count does not fit a 32-bit counter.
    bool start(qint64 planned, PointReserve reserve = reservePoints);
    // Makes room for `count` more points beyond capacity(). Growth is
    // geometric underneath, so many growth steps never copy the store
    // quadratically; when the doubled room cannot be had, exactly the room
    // needed is tried before giving up. On PointLimit (the capacity would
    // pass 2^31 - 1) or NoMemory nothing is changed.
    GrowResult grow(qint64 count, PointReserve reserve = reservePoints);
    // Stores a point in the room start() or grow() made.
    void append(const DataPoint& point) { points_.push_back(point); }
    // Empties the store, keeping its allocation and capacity (New during a
    // run goes on from index 0).
    void clear() { points_.clear(); }
    // Replaces the points (a file read); the capacity stays as it is.
    void assign(std::vector<DataPoint> points) { points_ = std::move(points); }

private:
    std::vector<DataPoint> points_;
    qint32 capacity_ = 0;
};

// A run's acquisition: the averaging between two points and where the run
// stands on its time grid. It lives on the acquisition's side; the points
// it makes go to a PointSink.
//
// Point k stands for the period that ends at k × period: it averages the
// readings taken after the end of period k - 1, up to and including the
// reading that was under way when period k ended. A period in which no
// reading was taken (the acquisition was held up, or a period is shorter
// than one reading) gets no point: no later reading stands in for it. Such
// periods are counted in missedPeriods.
struct AcquisitionState {
    double period = 1.0;     // s, always greater than 0
    double potentialSum = 0; // converter codes read since the last stored point
    // Readings in potentialSum. 64 bits: a long period on a fast instrument
    // (or a clock that stands still) passes 2^31 readings between two points.
    qint64 sampleCount = 0;
    // Ticks in a row in which the instrument clock did not advance.
    int stalledTicks = 0;
    // The set-point currents in force at the readings in potentialSum,
    // summed (each point records their mean), and the current in force now.
    double currentSum = 0;
    double currentInForce = 0;
    // The set-point of the first reading in the sums, and whether a later
    // one differed: a point under one set-point records it exactly.
    double currentFirst = 0;
    bool currentMixed = false;
    // A constant-current run: the current of the current field (A), in
    // force from the start.
    double currentValue = 0;
    // The period whose point is made next: its time is dueTime(nextIndex).
    qint64 nextIndex = 0;
    // The grid: period gridBase ends at gridStart (s), each one after it
    // period later. A period changed during a run starts a new grid at the
    // point under way; otherwise point k lies at k × period.
    qint64 gridBase = 0;
    double gridStart = 0;
    // Periods planned: the run is at its planned end when nextIndex reaches it.
    qint64 capacity = 0;
    // Periods of the run that passed without a reading, so without a point.
    qint64 missedPeriods = 0;
    // Instrument time of the last reading (s); negative before the first.
    double lastReading = -1;
    // The longest time between two readings in a row of an acquisition that
    // was not held up (s): a reading later than that after the one before
    // does not close the period that ended in between, it belongs to its
    // own. Infinite while the instrument's reading time is unknown.
    double closeTolerance = std::numeric_limits<double>::infinity();
};

// Where a programmed run's set-points go: the instrument's output.
class ProgramOutput {
public:
    virtual ~ProgramOutput() = default;
    virtual void beginStep(const ProgramStep& step) = 0;
    virtual void putCurrent(double amperes) = 0;
};

// The instrument as the tick reads it.
class AcquisitionSource {
public:
    virtual ~AcquisitionSource() = default;
    virtual double deviceGetTime() = 0; // s since the run started
    virtual double getPotential() = 0;  // one raw converter code
    // True once a reading could not be taken (the port failed); the
    // readings since are not the instrument's.
    virtual bool failed() const { return false; }
};

// Told of every point the tick stores, right after it is stored.
class PointSink {
public:
    virtual ~PointSink() = default;
    virtual void pointStored(const DataPoint& point, qint32 index) = 0;
    // A programmed run's set-point changed at a reading (a step began, the
    // program ended): what was put out, and when.
    virtual void setpointChanged(const AppliedChange&) {}
};

// What another thread asks of a running tick: it looks at `attention`
// before every reading, and when it is set it ends the tick at once (with
// Continue), before that reading, so that the asker's wish (Stop, a new
// set-point) is carried out by the acquisition within one reading.
struct TickAttention {
    std::atomic<bool> raised{false};
};

struct TickInputs {
    PotentialConversion potential; // codes to volts on the range in use
    double timeMax = 0;            // s, sets the size of each growth step
    bool stopIfMaxTime = false;
    // A programmed run: its program, followed at every reading, and the
    // output its set-points go to. Null for a constant-current run.
    ProgramRun* program = nullptr;
    ProgramOutput* output = nullptr;
    // A clock that stops advancing (instrument removed during a run) still
    // ends the tick after this much real time of the injected clock.
    qint64 wallLimitMs = 250;
    // Null: nothing can interrupt the tick.
    const TickAttention* attention = nullptr;
};

enum class TickEnd {
    Continue,      // 0.11 s of instrument time sampled (or the real-time bound hit)
    PlannedEnd,    // the planned periods have passed and "Stop if max time" is checked: stop the run
    PointLimit,    // the run would pass 2^31 - 1 periods: stop the run
    NoMemory,      // the store is full and no memory can be had to grow it: stop the run
    ClockStopped,  // the instrument clock stood still for StalledTickLimit ticks: stop the run
    SourceFailed,  // the instrument could not be read (AcquisitionSource::failed): stop the run
    ConverterBusy, // a conversion did not finish (a code of ConverterBusyCode or more): stop the run
    ProgramEnd,    // the current program has run its last step: stop the run
};

// Ticks in a row without any advance of the instrument clock after which a
// run cannot measure (timer removed or stopped): each took the real-time
// bound and stored nothing.
inline constexpr int StalledTickLimit = 3;

// Instrument time one tick samples for, in seconds.
inline constexpr double TickSpan = 0.11;

// Points planned for a run: timeMax / period rounded to the nearest integer
// (halves to even), at least 1, and -1 when the count does not fit a 32-bit
// point counter.
qint64 plannedPointCount(double timeMax, double period);

// Starts a run's acquisition: no point yet, sums cleared, `planned`
// periods planned, every reading closing its period (closeTolerance
// unknown). False when `planned` is no count of a run (below 1 or beyond
// 2^31 - 1); the state is then left as it was.
bool startAcquisition(AcquisitionState& state, qint64 planned);

// The time of period `index`'s point: where that period ends.
double dueTime(const AcquisitionState& state, qint64 index);

// A new period during the run (s, greater than 0): the point under way
// keeps its time, the ones after it follow at the new period, and the plan
// ends at `timeMax` as before.
void changePeriod(AcquisitionState& state, double period, double timeMax);

// A programmed run's start: the first step's set-point put out at once (the
// run's time 0), before the first tick and without any reading (its limit
// is tested against the readings that follow). Returns the record's entry.
AppliedChange startProgram(AcquisitionState& state, ProgramRun& program, ProgramOutput& output);

// A current typed during a constant-current run, put out at `t`: the
// readings from here on are taken under it. Returns the record's entry.
AppliedChange changeCurrent(AcquisitionState& state, double amperes, double t);

// `clock` gives the real time that bounds the tick.
TickEnd acquisitionTick(AcquisitionState& state, AcquisitionSource& source, const TickInputs& in,
                        PointSink& sink, const MonotonicClock& clock);

// Seconds that one reading of `source` takes (a potential, then its time):
// the median of `readings` readings, measured on the instrument's own
// clock; 0 when the clock did not move (it is then not known).
double measureReadingTime(AcquisitionSource& source, int readings = 32);

// The shortest period a run may have on an instrument whose reading takes
// `readingTime` seconds: one and a half readings, so that every period has
// a reading of its own, rounded up to two significant digits. 0 when the
// reading time is not known.
double shortestPeriod(double readingTime);
