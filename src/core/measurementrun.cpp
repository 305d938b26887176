#include "measurementrun.h"

#include "numbertext.h"

#include <algorithm>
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

bool reservePoints(std::vector<DataPoint>& points, std::size_t count)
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

bool PointStore::start(qint64 planned, PointReserve reserve)
{
    if (planned < 1 || planned > std::numeric_limits<qint32>::max())
        return false;
    std::vector<DataPoint> fresh;
    if (!reserve(fresh, static_cast<std::size_t>(planned)))
        return false;
    points_ = std::move(fresh);
    capacity_ = static_cast<qint32>(planned);
    return true;
}

bool startAcquisition(AcquisitionState& s, qint64 planned)
{
    if (planned < 1 || planned > std::numeric_limits<qint32>::max())
        return false;
    const double period = s.period;
    const double current = s.currentValue;
    s = AcquisitionState();
    s.period = period;
    s.currentValue = current;
    s.currentInForce = current;
    s.capacity = planned;
    return true;
}

double dueTime(const AcquisitionState& s, qint64 index)
{
    return s.gridStart + static_cast<double>(index - s.gridBase) * s.period;
}

void changePeriod(AcquisitionState& s, double period, double timeMax)
{
    if (!(period > 0) || period == s.period)
        return;
    // The point under way keeps its time; the grid goes on from it.
    s.gridStart = dueTime(s, s.nextIndex);
    s.gridBase = s.nextIndex;
    s.period = period;
    const qint64 left = timeMax > s.gridStart ? plannedPointCount(timeMax - s.gridStart, period) : 1;
    if (left > 0)
        s.capacity = std::min<qint64>(s.nextIndex + left, std::numeric_limits<qint32>::max());
}

namespace {

// Follows the program to the reading at `t` with `potential` (V): a step
// that begins puts out its range or opens the circuit, and the set-point's
// current goes out; the sink hears of each step that begins and of the
// program's end. False once the program has run its last step.
bool followProgram(AcquisitionState& s, ProgramRun& program, ProgramOutput& output, PointSink& sink, double t,
                   double potential)
{
    const ProgramSetpoint point = program.at(t, potential);
    if (point.finished) {
        AppliedChange end = programEnd(t);
        end.limit = point.endedByLimit;
        end.firstReading = point.firstReading;
        sink.setpointChanged(end);
        return false;
    }
    if (point.stepBegan) {
        const ProgramStep& step = program.steps()[std::size_t(point.step)];
        output.beginStep(step);
        output.putCurrent(point.current);
        AppliedChange change = programChange(step, point.step, t, point.current, AppliedChange::Cause::Step);
        change.limit = point.endedByLimit;
        change.firstReading = point.firstReading;
        sink.setpointChanged(change);
    } else if (point.current != s.currentInForce) {
        output.putCurrent(point.current); // a ramp: written when its code changes
    }
    s.currentInForce = point.current;
    return true;
}

// The point of period s.nextIndex from the sums, to the sink; the sums
// start again and the next period's point is due.
void storePoint(AcquisitionState& s, const TickInputs& in, PointSink& sink)
{
    const double current =
        s.currentMixed ? s.currentSum / static_cast<double>(s.sampleCount) : s.currentFirst;
    const DataPoint point{dueTime(s, s.nextIndex), current,
                          in.potential.volts(s.potentialSum / static_cast<double>(s.sampleCount))};
    s.potentialSum = 0;
    s.sampleCount = 0;
    s.currentSum = 0;
    s.currentMixed = false;
    sink.pointStored(point, static_cast<qint32>(s.nextIndex));
    ++s.nextIndex;
}

// Makes room in the plan for period `index`: Continue, or why the run ends.
TickEnd planReaches(AcquisitionState& s, const TickInputs& in, qint64 index)
{
    while (index >= s.capacity) {
        if (in.stopIfMaxTime)
            return TickEnd::PlannedEnd;
        const qint64 step = plannedPointCount(in.timeMax, s.period);
        if (step < 0 || s.capacity + step > std::numeric_limits<qint32>::max())
            return TickEnd::PointLimit;
        s.capacity += step;
    }
    return TickEnd::Continue;
}

// A reading at `t` that came too late to close the period due: that period
// keeps the readings it had (none: it is missed), the periods up to the
// reading's own get no point, and the reading starts its own period.
TickEnd skipToReading(AcquisitionState& s, const TickInputs& in, PointSink& sink, double t)
{
    if (s.sampleCount > 0)
        storePoint(s, in, sink);
    else
        ++s.missedPeriods, ++s.nextIndex;
    // The period that the reading falls in: the first whose end is not before it.
    const qint64 own = s.gridBase + static_cast<qint64>(std::ceil((t - s.gridStart) / s.period));
    const qint64 reached = std::max(own, s.nextIndex);
    const TickEnd planned = planReaches(s, in, reached);
    if (planned != TickEnd::Continue) {
        s.missedPeriods += std::max<qint64>(0, std::min(reached, s.capacity) - s.nextIndex);
        return planned;
    }
    s.missedPeriods += reached - s.nextIndex;
    s.nextIndex = reached;
    return TickEnd::Continue;
}

} // namespace

AppliedChange startProgram(AcquisitionState& state, ProgramRun& program, ProgramOutput& output)
{
    const ProgramSetpoint point = program.start();
    if (point.finished) {
        state.currentInForce = 0;
        return programEnd(0.0);
    }
    const ProgramStep& step = program.steps().front();
    output.beginStep(step);
    output.putCurrent(point.current);
    state.currentInForce = point.current;
    return programChange(step, 0, 0.0, point.current, AppliedChange::Cause::Start);
}

AppliedChange changeCurrent(AcquisitionState& state, double amperes, double t)
{
    state.currentValue = amperes;
    state.currentInForce = amperes;
    AppliedChange change;
    change.time = t;
    change.current = amperes;
    change.cause = AppliedChange::Cause::Typed;
    change.kind = AppliedChange::Kind::Constant;
    return change;
}

TickEnd acquisitionTick(AcquisitionState& s, AcquisitionSource& source, const TickInputs& in, PointSink& sink,
                        const MonotonicClock& clock)
{
    const qint64 started = clock.milliseconds();
    const double t0 = source.deviceGetTime();
    for (unsigned round = 1;; ++round) {
        if (in.attention && in.attention->raised.load(std::memory_order_relaxed))
            return TickEnd::Continue;
        const double t = source.deviceGetTime();
        const double code = source.getPotential();
        // Readings of a failed port are not the cell's: none of them is stored.
        if (source.failed())
            return TickEnd::SourceFailed;
        // Nor is a converter's status: the points before it stay.
        if (code >= ConverterBusyCode)
            return TickEnd::ConverterBusy;
        double due = dueTime(s, s.nextIndex);
        // A reading past the end of the period due closes it when it was
        // the one under way at that end: within the next period, and not held
        // up since the reading before (the run's first reading closes the
        // point of its start). One taken later (the acquisition was held up,
        // or periods are shorter than a reading) is no reading of that
        // period, nor of any period before its own.
        if (due < t && (t > due + s.period || (s.lastReading >= 0 && t - s.lastReading > s.closeTolerance))) {
            if (const TickEnd end = skipToReading(s, in, sink, t); end != TickEnd::Continue)
                return end;
            due = dueTime(s, s.nextIndex);
        }
        s.lastReading = t;
        ++s.sampleCount;
        s.potentialSum += code;
        // The reading was taken under the set-point in force until now.
        s.currentSum += s.currentInForce;
        if (s.sampleCount == 1)
            s.currentFirst = s.currentInForce;
        else if (s.currentInForce != s.currentFirst)
            s.currentMixed = true;
        if (due < t) {
            storePoint(s, in, sink);
            if (const TickEnd end = planReaches(s, in, s.nextIndex); end != TickEnd::Continue)
                return end;
        }
        // The program looks at every reading, so a step changes within one
        // reading of its programmed time.
        if (in.program && !followProgram(s, *in.program, *in.output, sink, t, in.potential.volts(code)))
            return TickEnd::ProgramEnd;
        if (t - t0 >= TickSpan) {
            s.stalledTicks = 0;
            return TickEnd::Continue;
        }
        // The real-time bound is looked at every few rounds: a clock read
        // costs little, but the loop is the hot path of a run.
        if ((round & 63) == 0 && clock.milliseconds() - started >= in.wallLimitMs) {
            s.stalledTicks = t > t0 ? 0 : s.stalledTicks + 1;
            return s.stalledTicks >= StalledTickLimit ? TickEnd::ClockStopped : TickEnd::Continue;
        }
    }
}

double measureReadingTime(AcquisitionSource& source, int readings)
{
    // Each round is what a tick does per reading: a potential, then a time.
    // The median round: a round in which the thread lost the processor
    // says nothing of the instrument.
    std::vector<double> rounds;
    rounds.reserve(std::size_t(std::max(0, readings)));
    double before = source.deviceGetTime();
    for (int i = 0; i < readings; ++i) {
        source.getPotential();
        const double now = source.deviceGetTime();
        rounds.push_back(now - before);
        before = now;
    }
    if (rounds.empty())
        return 0.0;
    const auto middle = rounds.begin() + std::ptrdiff_t(rounds.size() / 2);
    std::nth_element(rounds.begin(), middle, rounds.end());
    return std::max(0.0, *middle);
}

double shortestPeriod(double readingTime)
{
    if (!(readingTime > 0) || !std::isfinite(readingTime))
        return 0.0;
    // Half a reading to spare: a conversion that needs one more status poll
    // than the ones measured still falls within its period.
    const double wanted = 1.5 * readingTime;
    const double magnitude = std::pow(10.0, std::floor(std::log10(wanted)) - 1);
    return std::ceil(wanted / magnitude - 1e-9) * magnitude;
}
