#include "measurementrun.h"

#include "numbertext.h"

#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>

void MeasurementStore::clearPoints()
{
    Points.clear();
    PointCount = 0;
}

void MeasurementStore::setPoints(std::vector<TDataPoint> points)
{
    Points = std::move(points);
    PointCount = static_cast<qint32>(Points.size());
}

qint64 plannedPointCount(double timeMax, double period)
{
    const double planned = numtext::nearest(timeMax / period);
    if (planned > static_cast<double>(std::numeric_limits<qint32>::max()))
        return -1;
    if (!(planned >= 1))
        return 1; // a time axis shorter than half a period still measures one point
    return static_cast<qint64>(planned);
}

namespace {

bool reserveFor(std::vector<TDataPoint>& points, qint64 needed)
{
    if (needed <= static_cast<qint64>(points.capacity()))
        return true;
    const qint64 doubled = 2 * static_cast<qint64>(points.capacity());
    const qint64 target = std::max(needed, std::min(doubled, qint64(std::numeric_limits<qint32>::max())));
    try {
        points.reserve(static_cast<std::size_t>(target));
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

} // namespace

bool growStore(MeasurementStore& store, qint64 count)
{
    const qint64 capacity = qint64(store.PointCapacity) + count;
    if (count < 1 || capacity > std::numeric_limits<qint32>::max())
        return false;
    if (!reserveFor(store.Points, capacity))
        return false;
    store.PointCapacity = static_cast<qint32>(capacity);
    return true;
}

bool startStore(MeasurementStore& store, qint64 planned)
{
    if (planned < 1 || planned > std::numeric_limits<qint32>::max())
        return false;
    std::vector<TDataPoint> fresh;
    try {
        fresh.reserve(static_cast<std::size_t>(planned));
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    store.Points = std::move(fresh);
    store.PointCapacity = static_cast<qint32>(planned);
    store.PointCount = 0;
    store.SampleCount = 0;
    store.PotentialSum = 0;
    return true;
}

TickEnd acquisitionTick(MeasurementStore& s, AcquisitionSource& source, const TickInputs& in,
                        PointSink& sink, const MonotonicClock& clock)
{
    const qint64 started = clock.milliseconds();
    const double t0 = source.deviceGetTime();
    for (unsigned round = 1;; ++round) {
        const double t = source.deviceGetTime();
        ++s.SampleCount;
        s.PotentialSum += source.getPotential();
        if (s.PointCount * s.Period < t) {
            const TDataPoint point{
                s.PointCount * s.Period, in.currentValue,
                (s.PotentialSum / s.SampleCount - in.potentialZero) * in.potentialScale};
            // Room was made when the run started or the store last grew.
            s.Points.push_back(point);
            const qint32 index = s.PointCount;
            s.PotentialSum = 0;
            s.SampleCount = 0;
            ++s.PointCount;
            sink.pointStored(point, index);
            if (s.PointCount >= s.PointCapacity) {
                if (in.stopIfMaxTime)
                    return TickEnd::PlannedEnd;
                const qint64 step = plannedPointCount(in.timeMax, s.Period);
                if (step < 0 || !growStore(s, step))
                    return TickEnd::StoreFull;
            }
        }
        if (t - t0 >= TickSpan)
            return TickEnd::Continue;
        // The real-time bound is looked at every few rounds: a clock read
        // costs little, but the loop is the hot path of a run.
        if ((round & 63) == 0 && clock.milliseconds() - started >= in.wallLimitMs)
            return TickEnd::Continue;
    }
}
