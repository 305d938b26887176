// The measurement run's store and its acquisition tick, as plain code: the
// window drives the tick from its timer and shows what it reports.
//
// A run records the cell potential on a fixed time grid: point i has the
// time i × Period. Each tick reads time and potential back to back for
// 0.11 s of instrument time, averages the raw codes taken since the last
// point and stores a point whenever the instrument time passes the next
// grid time.
#pragma once

#include "currentprogram.h"
#include "datapoint.h"
#include "monotonicclock.h"

#include <QtGlobal>
#include <span>
#include <vector>

enum class GrowResult { Grown, PointLimit, NoMemory };

// Reserves room for `count` points in `points`; false when the memory
// cannot be had. A test hands in one that fails above a size.
using PointReserve = bool (*)(std::vector<TDataPoint>& points, std::size_t count);
bool reservePoints(std::vector<TDataPoint>& points, std::size_t count);

// The stored points of a measurement, index 0 first. The count is the
// points held, so it cannot disagree with them. The allocation is made for
// the planned count when a run starts and grows only when the store is full,
// so that storing a point during a run never allocates.
class PointStore {
public:
    std::span<const TDataPoint> span() const { return {points_.data(), points_.size()}; }
    qint32 size() const { return static_cast<qint32>(points_.size()); }
    bool empty() const { return points_.empty(); }
    const TDataPoint& operator[](qint32 index) const { return points_[static_cast<std::size_t>(index)]; }
    const TDataPoint& back() const { return points_.back(); }
    // Planned length: the store is full when size() reaches it.
    qint32 capacity() const { return capacity_; }

    // No points, room for `planned`; false (and nothing changed) when that
    // room cannot be had or the count does not fit a 32-bit counter.
    bool start(qint64 planned);
    // Makes room for `count` more points beyond capacity(). Growth is
    // geometric underneath, so many growth steps never copy the store
    // quadratically; when the doubled room cannot be had, exactly the room
    // needed is tried before giving up. On PointLimit (the capacity would
    // pass 2^31 - 1) or NoMemory nothing is changed.
    GrowResult grow(qint64 count, PointReserve reserve = reservePoints);
    // Stores a point in the room start() or grow() made.
    void append(const TDataPoint& point) { points_.push_back(point); }
    // Empties the store, keeping its allocation and capacity (New during a
    // run goes on from index 0).
    void clear() { points_.clear(); }
    // Replaces the points (a file read); the capacity stays as it is.
    void assign(std::vector<TDataPoint> points) { points_ = std::move(points); }

private:
    std::vector<TDataPoint> points_;
    qint32 capacity_ = 0;
};

// The points of a run and the state of its averaging.
struct MeasurementStore {
    PointStore Points;
    double Period = 1.0;     // s, always greater than 0
    double PotentialSum = 0; // converter codes read since the last stored point
    // Readings in PotentialSum. 64 bits: a long period on a fast instrument
    // (or a clock that stands still) passes 2^31 readings between two points.
    qint64 SampleCount = 0;
    // Ticks in a row in which the instrument clock did not advance.
    int StalledTicks = 0;
    // A programmed run: the set-point currents in force at the readings in
    // PotentialSum, summed (each point records their mean), and the current
    // in force now.
    double CurrentSum = 0;
    double CurrentInForce = 0;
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
    virtual void pointStored(const TDataPoint& point, qint32 index) = 0;
};

struct TickInputs {
    double currentValue = 0;   // A, recorded with every point
    double potentialZero = 0;  // codes of 0 V on the range in use
    double potentialScale = 0; // V per code
    double timeMax = 0;        // s, sets the size of each growth step
    bool stopIfMaxTime = false;
    // A programmed run: its program, followed at every reading, and the
    // output its set-points go to. Null for a constant-current run.
    ProgramRun* program = nullptr;
    ProgramOutput* output = nullptr;
    // A clock that stops advancing (instrument removed during a run) still
    // ends the tick after this much real time of the injected clock.
    qint64 wallLimitMs = 250;
};

enum class TickEnd {
    Continue,      // 0.11 s of instrument time sampled (or the real-time bound hit)
    PlannedEnd,    // the store is full and "Stop if max time" is checked: stop the run
    PointLimit,    // the store is full and would pass 2^31 - 1 points: stop the run
    NoMemory,      // the store is full and no memory can be had to grow it: stop the run
    ClockStopped,  // the instrument clock stood still for StalledTickLimit ticks: stop the run
    SourceFailed,  // the instrument could not be read (AcquisitionSource::failed): stop the run
    ConverterBusy, // a conversion did not finish (a code of ConverterBusyCode or more): stop the run
    ProgramEnd,    // the current program has run its last step: stop the run
};

// A converter code is 12 bits. A reading at or above this carries the
// converter's busy status in its upper bits: the conversion did not finish
// within its polls, and the reading is no potential.
inline constexpr double ConverterBusyCode = 4096.0;

// Ticks in a row without any advance of the instrument clock after which a
// run cannot measure (timer removed or stopped): each took the real-time
// bound and stored nothing.
inline constexpr int StalledTickLimit = 3;

// Instrument time one tick samples for, in seconds.
inline constexpr double TickSpan = 0.11;

// Points planned for a run: TimeMax / Period rounded to the nearest integer
// (halves to even), at least 1, and -1 when the count does not fit a 32-bit
// point counter.
qint64 plannedPointCount(double timeMax, double period);

// Starts a run's store: no points, sums cleared, room for `planned` points.
// False when that room cannot be had; the store is then left as it was.
bool startStore(MeasurementStore& store, qint64 planned);

// A programmed run's start: the first step's set-point put out at once (the
// run's time 0), before the first tick.
void startProgram(MeasurementStore& store, ProgramRun& program, ProgramOutput& output);

// `clock` gives the real time that bounds the tick.
TickEnd acquisitionTick(MeasurementStore& store, AcquisitionSource& source, const TickInputs& in,
                        PointSink& sink, const MonotonicClock& clock);
