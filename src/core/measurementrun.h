// The measurement run's store and its acquisition tick, as plain code: the
// window drives the tick from its timer and shows what it reports.
//
// A run records the cell potential on a fixed time grid: point i has the
// time i × Period. Each tick reads time and potential back to back for
// 0.11 s of instrument time, averages the raw codes taken since the last
// point and stores a point whenever the instrument time passes the next
// grid time.
#pragma once

#include "datapoint.h"
#include "monotonicclock.h"

#include <QtGlobal>
#include <vector>

// The points and the state of the averaging.
//
// Points holds exactly the stored points (its size is PointCount); its
// allocation is made for the planned count when a run starts and grows only
// when the store is full, so that storing a point never allocates.
struct MeasurementStore {
    std::vector<TDataPoint> Points;
    qint32 PointCount = 0;    // points stored; also the index of the next point
    qint32 PointCapacity = 0; // planned length: the store is full when PointCount reaches it
    double Period = 1.0;      // s, always greater than 0
    double PotentialSum = 0;  // converter codes read since the last stored point
    qint32 SampleCount = 0;   // readings in PotentialSum

    // Empties the store, keeping its allocation (New during a run goes on from index 0).
    void clearPoints();
    // Replaces the points (a file read): PointCapacity stays as it is.
    void setPoints(std::vector<TDataPoint> points);
};

// The instrument as the tick reads it.
class AcquisitionSource {
public:
    virtual ~AcquisitionSource() = default;
    virtual double deviceGetTime() = 0; // s since the run started
    virtual double getPotential() = 0;  // one raw converter code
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
    // A clock that stops advancing (instrument removed during a run) still
    // ends the tick after this much real time of the injected clock.
    qint64 wallLimitMs = 250;
};

enum class TickEnd {
    Continue,     // 0.11 s of instrument time sampled (or the real-time bound hit)
    PlannedEnd,   // the store is full and "Stop if max time" is checked: stop the run
    StoreFull,    // the store cannot grow any more (memory or the 32-bit count): stop the run
};

// Instrument time one tick samples for, in seconds.
inline constexpr double TickSpan = 0.11;

// Points planned for a run: TimeMax / Period rounded to the nearest integer
// (halves to even), at least 1, and -1 when the count does not fit a 32-bit
// point counter.
qint64 plannedPointCount(double timeMax, double period);

// Makes room for `count` more points beyond PointCapacity and sets the new
// PointCapacity. Growth is geometric underneath, so many growth steps never
// copy the store quadratically. False (nothing changed) when the memory
// cannot be had or the count would pass the 32-bit limit.
bool growStore(MeasurementStore& store, qint64 count);

// Starts a run's store: no points, sums cleared, room for `planned` points.
// False when that room cannot be had; the store is then left as it was.
bool startStore(MeasurementStore& store, qint64 planned);

// `clock` gives the real time that bounds the tick.
TickEnd acquisitionTick(MeasurementStore& store, AcquisitionSource& source, const TickInputs& in,
                        PointSink& sink, const MonotonicClock& clock);
