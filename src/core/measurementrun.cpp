#include "measurementrun.h"

#include "numbertext.h"

#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>

qint64 plannedPointCount(double timeMax, double period)
{
    const double planned = numtext::nearest(timeMax / period);
    if (planned > static_cast<double>(std::numeric_limits<qint32>::max()))
        return -1;
    if (!(planned >= 1))
        return 1; // a time axis shorter than half a period still measures one point
    return static_cast<qint64>(planned);
}

bool reservePoints(std::vector<TDataPoint>& points, std::size_t count)
{
    try {
        points.reserve(count);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

GrowResult PointStore::grow(qint64 count, PointReserve reserve)
{
    constexpr qint64 Limit = std::numeric_limits<qint32>::max();
    const qint64 needed = qint64(capacity_) + count;
    if (count < 1 || needed > Limit)
        return GrowResult::PointLimit;
    const qint64 held = static_cast<qint64>(points_.capacity());
    if (needed > held) {
        // Doubling keeps the copies of a long run few; when the doubled room
        // is not to be had, the room needed may still be.
        const qint64 doubled = std::max(needed, std::min(2 * held, Limit));
        if (!reserve(points_, static_cast<std::size_t>(doubled)) &&
            (doubled == needed || !reserve(points_, static_cast<std::size_t>(needed))))
            return GrowResult::NoMemory;
    }
    capacity_ = static_cast<qint32>(needed);
    return GrowResult::Grown;
}

bool PointStore::start(qint64 planned)
{
    if (planned < 1 || planned > std::numeric_limits<qint32>::max())
        return false;
    std::vector<TDataPoint> fresh;
    if (!reservePoints(fresh, static_cast<std::size_t>(planned)))
        return false;
    points_ = std::move(fresh);
    capacity_ = static_cast<qint32>(planned);
    return true;
}

bool startStore(MeasurementStore& store, qint64 planned)
{
    if (!store.Points.start(planned))
        return false;
    store.SampleCount = 0;
    store.PotentialSum = 0;
    store.StalledTicks = 0;
    store.CurrentSum = 0;
    store.CurrentInForce = 0;
    return true;
}

namespace {

// Follows the program to the reading at `t` with `potential` (V): a step
// that begins puts out its range or opens the circuit, and the set-point's
// current goes out. False once the program has run its last step.
bool followProgram(MeasurementStore& s, ProgramRun& program, ProgramOutput& output, double t,
                   double potential)
{
    const ProgramSetpoint point = program.at(t, potential);
    if (point.finished)
        return false;
    if (point.stepBegan) {
        output.beginStep(program.steps()[std::size_t(point.step)]);
        output.putCurrent(point.current);
    } else if (point.current != s.CurrentInForce) {
        output.putCurrent(point.current); // a ramp: written when its code changes
    }
    s.CurrentInForce = point.current;
    return true;
}

} // namespace

void startProgram(MeasurementStore& store, ProgramRun& program, ProgramOutput& output)
{
    followProgram(store, program, output, 0.0, 0.0);
}

TickEnd acquisitionTick(MeasurementStore& s, AcquisitionSource& source, const TickInputs& in, PointSink& sink,
                        const MonotonicClock& clock)
{
    const qint64 started = clock.milliseconds();
    const double t0 = source.deviceGetTime();
    for (unsigned round = 1;; ++round) {
        const double t = source.deviceGetTime();
        const double code = source.getPotential();
        // Readings of a failed port are not the cell's: none of them is stored.
        if (source.failed())
            return TickEnd::SourceFailed;
        // Nor is a converter's status: the points before it stay.
        if (code >= ConverterBusyCode)
            return TickEnd::ConverterBusy;
        ++s.SampleCount;
        s.PotentialSum += code;
        // The reading was taken under the set-point in force until now.
        s.CurrentSum += s.CurrentInForce;
        const qint32 index = s.Points.size();
        if (index * s.Period < t) {
            const double current =
                in.program ? s.CurrentSum / static_cast<double>(s.SampleCount) : in.currentValue;
            const TDataPoint point{index * s.Period, current,
                                   (s.PotentialSum / static_cast<double>(s.SampleCount) - in.potentialZero) *
                                       in.potentialScale};
            // Room was made when the run started or the store last grew.
            s.Points.append(point);
            s.PotentialSum = 0;
            s.SampleCount = 0;
            s.CurrentSum = 0;
            sink.pointStored(point, index);
            if (index + 1 >= s.Points.capacity()) {
                if (in.stopIfMaxTime)
                    return TickEnd::PlannedEnd;
                const qint64 step = plannedPointCount(in.timeMax, s.Period);
                switch (step < 0 ? GrowResult::PointLimit : s.Points.grow(step)) {
                case GrowResult::Grown: break;
                case GrowResult::PointLimit: return TickEnd::PointLimit;
                case GrowResult::NoMemory: return TickEnd::NoMemory;
                }
            }
        }
        // The program looks at every reading, so a step changes within one
        // reading of its programmed time.
        if (in.program &&
            !followProgram(s, *in.program, *in.output, t, (code - in.potentialZero) * in.potentialScale))
            return TickEnd::ProgramEnd;
        if (t - t0 >= TickSpan) {
            s.StalledTicks = 0;
            return TickEnd::Continue;
        }
        // The real-time bound is looked at every few rounds: a clock read
        // costs little, but the loop is the hot path of a run.
        if ((round & 63) == 0 && clock.milliseconds() - started >= in.wallLimitMs) {
            s.StalledTicks = t > t0 ? 0 : s.StalledTicks + 1;
            return s.StalledTicks >= StalledTickLimit ? TickEnd::ClockStopped : TickEnd::Continue;
        }
    }
}
