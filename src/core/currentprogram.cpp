/*
 * Turns the text of a current program into a flat list of steps (Level, Linear, Open, Close, with
 * Repeat…End blocks unrolled), each holding base-unit currents, a duration in seconds and an
 * optional potential limit, and reports the first error with its line. ProgramRun then walks those
 * steps during a run: start() gives the first set-point, and at() is called with each reading's
 * time and potential, moving on past steps whose programmed time is over or whose limit the
 * potential has passed. applyProgramCurrents and programStepSpans replay the same stepping over
 * stored points, to rebuild each point's current and the stretch each step covered. Numbers typed
 * without a unit take the program's current or potential unit from ProgramUnits.
 */
#include "currentprogram.h"

#include "core/mobrixtypes.h"
#include "core/numbertext.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Appended to the message for a line whose first word is no known command.
const QString CommandList = QStringLiteral("the commands are Level, Linear, Open, Close, Repeat, End");

// A unit's name as it may be typed, and how many base units (A, s, V) one of it is.
struct UnitRow {
    const char* name;
    double factor;
};

// Units a number may carry, by the quantity it stands for. "u" and "µ"
// both mean micro.
const UnitRow CurrentUnits[] = {{"pA", 1e-12}, {"nA", 1e-9}, {"uA", 1e-6},
                                {"µA", 1e-6},  {"mA", 1e-3}, {"A", 1.0}};
const UnitRow TimeUnits[] = {{"ms", 1e-3}, {"s", 1.0}, {"min", 60.0}, {"h", 3600.0}};
const UnitRow PotentialUnits[] = {{"uV", 1e-6}, {"µV", 1e-6}, {"mV", 1e-3}, {"V", 1.0}};

// Picks the unit table a number is read against and the words used in its messages; a Count takes
// no unit.
enum class Quantity { Current, Time, Speed, Potential, Count };

QString unitNames(Quantity q)
{
    switch (q) {
    case Quantity::Current: return QStringLiteral("pA, nA, uA, mA, A");
    case Quantity::Time: return QStringLiteral("ms, s, min, h");
    case Quantity::Speed: return QStringLiteral("a current unit per s, such as nA/s");
    case Quantity::Potential: return QStringLiteral("uV, mV, V");
    case Quantity::Count: return QString();
    }
    return QString();
}

QString quantityName(Quantity q)
{
    switch (q) {
    case Quantity::Current: return QStringLiteral("current");
    case Quantity::Time: return QStringLiteral("time");
    case Quantity::Speed: return QStringLiteral("speed");
    case Quantity::Potential: return QStringLiteral("potential limit");
    case Quantity::Count: return QStringLiteral("count");
    }
    return QString();
}

// Looks a typed unit up in one table: an exact match wins, otherwise a match that ignores case,
// but only if exactly one row gives it.
template <std::size_t N>
std::optional<double> unitFactor(const UnitRow (&rows)[N], const QString& unit)
{
    for (const UnitRow& r : rows)
        if (unit.compare(QString::fromUtf8(r.name), Qt::CaseSensitive) == 0)
            return r.factor;
    // A name in another case is taken where it names one unit ("NA" is nA).
    std::optional<double> found;
    for (const UnitRow& r : rows) {
        if (unit.compare(QString::fromUtf8(r.name), Qt::CaseInsensitive) == 0) {
            // A second row matching without case makes the name ambiguous, so the unit is refused
            // rather than guessed.
            if (found)
                return std::nullopt;
            found = r.factor;
        }
    }
    return found;
}

// One argument: a number and an optional unit, converted to base units.
struct Value {
    // The value in A, s, A/s or V; 0 whenever error is set.
    double base = 0;
    QString error;
};

// A text as an error message quotes it: trimmed, and a long one cut to its
// start, so that a message about a pasted line of megabytes stays a line.
QString quoted(const QString& text)
{
    constexpr qsizetype Longest = 60;
    const QString t = text.trimmed();
    if (t.size() <= Longest)
        return t;
    // Cutting right after a high surrogate would leave half a character, so the cut is then one
    // character earlier.
    const qsizetype keep = t.at(Longest - 1).isHighSurrogate() ? Longest - 1 : Longest;
    return t.left(keep) + QStringLiteral("…");
}

Value readValue(const QString& argument, Quantity q, const ProgramUnits& units)
{
    // A number with an optional exponent, then at most one word with no spaces as its unit.
    // "[0-9.]+" also lets through texts such as "1.2.3", which parseNumber then refuses.
    static const QRegularExpression split(
        QStringLiteral("^\\s*([-+]?[0-9.]+(?:[eE][-+]?[0-9]+)?)\\s*(\\S*)\\s*$"));
    const QRegularExpressionMatch m = split.match(argument);
    // An empty argument is tested before the match, so that it is reported as missing rather than
    // as not a number.
    if (argument.trimmed().isEmpty())
        return {0, QStringLiteral("the %1 is missing").arg(quantityName(q))};
    if (!m.hasMatch())
        return {0, QStringLiteral("\"%1\" is not a number").arg(quoted(argument))};
    const numtext::ParsedNumber number = numtext::parseNumber(m.captured(1));
    if (!number.ok() || !std::isfinite(number.value))
        return {0, QStringLiteral("\"%1\" is not a number").arg(quoted(argument))};
    const QString unit = m.captured(2);
    double factor = 1;
    switch (q) {
    case Quantity::Count:
        if (!unit.isEmpty())
            return {0, QStringLiteral("\"%1\" is not a whole number").arg(quoted(argument))};
        break;
    case Quantity::Current:
        // A bare current is in the program's current unit: "Level 100,10" with nA gives 1e-7 A.
        if (unit.isEmpty())
            factor = units.currentFactor;
        else if (const auto f = unitFactor(CurrentUnits, unit))
            factor = *f;
        else
            return {0, QStringLiteral("\"%1\" is not a current unit (%2)").arg(quoted(unit), unitNames(q))};
        break;
    case Quantity::Time:
        if (unit.isEmpty())
            factor = 1;
        else if (const auto f = unitFactor(TimeUnits, unit))
            factor = *f;
        else
            return {0, QStringLiteral("\"%1\" is not a time unit (%2)").arg(quoted(unit), unitNames(q))};
        break;
    case Quantity::Speed: {
        // A bare speed is the program's current unit per second.
        if (unit.isEmpty()) {
            factor = units.currentFactor;
            break;
        }
        // The unit must have a current unit before a slash and a time unit after it, so "/s" is
        // refused. Example: "nA/min" gives 1e-9 / 60 A/s.
        const qsizetype slash = unit.indexOf(QLatin1Char('/'));
        const std::optional<double> current =
            slash > 0 ? unitFactor(CurrentUnits, unit.left(slash)) : std::nullopt;
        const std::optional<double> time =
            slash > 0 ? unitFactor(TimeUnits, unit.mid(slash + 1)) : std::nullopt;
        if (!current || !time)
            return {0, QStringLiteral("\"%1\" is not a speed unit (%2)").arg(quoted(unit), unitNames(q))};
        factor = *current / *time;
        break;
    }
    // A bare potential limit is in the program's potential unit.
    case Quantity::Potential:
        if (unit.isEmpty())
            factor = units.potentialFactor;
        else if (const auto f = unitFactor(PotentialUnits, unit))
            factor = *f;
        else
            return {0, QStringLiteral("\"%1\" is not a potential unit (%2)").arg(quoted(unit), unitNames(q))};
        break;
    }
    return {number.value * factor, QString()};
}

// A line without its comment, trimmed.
QString commandText(const QString& line)
{
    // Everything from the first ";" on is a comment, arguments included.
    const qsizetype comment = line.indexOf(QLatin1Char(';'));
    return (comment < 0 ? line : line.left(comment)).trimmed();
}

QString lineError(int line, const QString& text, const QString& what)
{
    return QStringLiteral("Line %1, \"%2\": %3").arg(line).arg(quoted(text), what);
}

} // namespace

QString programLineError(int line, const QString& text, const QString& what)
{
    return lineError(line, text, what);
}

QString programLineTooLong(qsizetype length)
{
    return QStringLiteral("the line has %1 characters; a program line may have at most %2")
        .arg(length)
        .arg(ProgramLineLength);
}

namespace {

// In the program's current unit with 6 significant digits, for step descriptions.
QString currentText(double amperes, const ProgramUnits& units)
{
    return QString::number(amperes / units.currentFactor, 'g', 6) + QLatin1Char(' ') + units.currentUnit;
}

// The limit of a step is passed once the potential has gone past it in the
// direction the current drives it.
bool limitPassed(const ProgramStep& s, double potential)
{
    if (!s.limit)
        return false;
    // A ramp is judged by the current it heads for: Linear -1 to 1 uA drives positive, so its
    // limit is passed once the potential reaches it from below. A zero drive never passes a limit.
    const double drive = s.kind == ProgramStep::Kind::Linear ? s.endCurrent : s.startCurrent;
    if (drive > 0)
        return potential >= *s.limit;
    if (drive < 0)
        return potential <= *s.limit;
    return false;
}

} // namespace

double ProgramStep::rangeCurrent() const { return std::max(std::fabs(startCurrent), std::fabs(endCurrent)); }

double ProgramStep::currentAt(double elapsed) const
{
    switch (kind) {
    case Kind::Level: return startCurrent;
    case Kind::Linear: {
        // Clamped, so a time before the ramp gives its start and a time after it gives its end.
        // Example: 0 to 10 nA over 20 s gives 2.5 nA at 5 s.
        const double f = std::clamp(elapsed / duration, 0.0, 1.0);
        return startCurrent + (endCurrent - startCurrent) * f;
    }
    case Kind::Open:
    case Kind::Close: return 0;
    }
    return 0;
}

QString ProgramStep::description(const ProgramUnits& units) const
{
    switch (kind) {
    case Kind::Level: return QStringLiteral("Level ") + currentText(startCurrent, units);
    case Kind::Linear:
        return QStringLiteral("Linear %1 to %2")
            .arg(currentText(startCurrent, units), currentText(endCurrent, units));
    case Kind::Open: return QStringLiteral("Open circuit");
    case Kind::Close: return QStringLiteral("Close at 0 A");
    }
    return QString();
}

QString currentRangeError(double amperes)
{
    // Typed in another unit, the largest range's end reads back a few ulps off.
    if (std::fabs(amperes) <= ProgramCurrentLimit * (1 + 1e-12))
        return QString();
    return QStringLiteral("%1 mA is outside the instrument's largest range (-1.8 mA to 1.8 mA)")
        .arg(QString::number(amperes / 1e-3, 'g', 6));
}

double currentAmperes(const QString& text, int unitRow)
{
    return numtext::numberValue(text) * mobrix::factorAt(mobrix::CurrentUnitFactors, unitRow, 0.0);
}

// A current row out of range, or a potential factor that is not positive, leaves the ProgramUnits
// defaults in place.
ProgramUnits programUnits(int currentUnitRow, double potentialFactor, const QString& potentialUnit)
{
    ProgramUnits units;
    if (currentUnitRow >= 0 && std::size_t(currentUnitRow) < mobrix::CurrentUnitFactors.size()) {
        units.currentFactor = mobrix::CurrentUnitFactors[std::size_t(currentUnitRow)];
        units.currentUnit = QLatin1StringView(mobrix::CurrentUnitNames[std::size_t(currentUnitRow)]);
    }
    if (potentialFactor > 0) {
        units.potentialFactor = potentialFactor;
        units.potentialUnit = potentialUnit;
    }
    return units;
}

// True as soon as any line has text outside its comment; that text may still fail to parse.
bool programHasCommands(const QStringList& lines)
{
    return std::any_of(lines.begin(), lines.end(),
                       [](const QString& l) { return !commandText(l).isEmpty(); });
}

namespace {

// The arguments of one command line, read in the program's units.
struct StepArgs {
    // Kept as typed, so that a message names the command as the user wrote it.
    QString command; // as written
    QStringList args;
    // A reference: a StepArgs must not outlive the units it was made with.
    const ProgramUnits& units;

    // "" when the line has from `least` to `most` arguments.
    QString need(qsizetype least, qsizetype most, const QString& form) const
    {
        if (args.size() < least || args.size() > most)
            return QStringLiteral("%1 takes %2").arg(command, form);
        return QString();
    }
    QString value(int index, Quantity q, double* into) const
    {
        const Value v = readValue(args[index], q, units);
        if (!v.error.isEmpty())
            return v.error;
        *into = v.base;
        return QString();
    }
    // The optional potential limit at `index`.
    QString limit(int index, ProgramStep& step) const
    {
        // A limit is optional; a missing argument leaves the step without one.
        if (args.size() <= index)
            return QString();
        double limit = 0;
        const QString error = value(index, Quantity::Potential, &limit);
        // Set even when the reading failed; fail() then discards every step.
        step.limit = limit;
        return error;
    }
};

// Level current,time[,limit]
QString readLevel(const StepArgs& a, ProgramStep& step)
{
    step.kind = ProgramStep::Kind::Level;
    // The checks run in order and the first error found is the one reported.
    QString error = a.need(
        2, 3, QStringLiteral("a current, a time and an optional potential limit (Level current,time)"));
    if (error.isEmpty())
        error = a.value(0, Quantity::Current, &step.startCurrent);
    if (error.isEmpty())
        error = a.value(1, Quantity::Time, &step.duration);
    if (error.isEmpty())
        error = a.limit(2, step);
    // A Level's end mirrors its start, so rangeCurrent and the ramp formulas treat it as a flat
    // ramp.
    step.endCurrent = step.startCurrent;
    if (error.isEmpty())
        error = currentRangeError(step.startCurrent);
    if (error.isEmpty() && !(step.duration > 0))
        error = QStringLiteral("the time must be greater than 0");
    return error;
}

// Linear start,end,speed[,limit]
QString readLinear(const StepArgs& a, ProgramStep& step)
{
    step.kind = ProgramStep::Kind::Linear;
    double speed = 0;
    QString error = a.need(3, 4,
                           QStringLiteral("a start, an end, a speed and an optional potential limit "
                                          "(Linear start,end,speed)"));
    if (error.isEmpty())
        error = a.value(0, Quantity::Current, &step.startCurrent);
    if (error.isEmpty())
        error = a.value(1, Quantity::Current, &step.endCurrent);
    if (error.isEmpty())
        error = a.value(2, Quantity::Speed, &speed);
    if (error.isEmpty())
        error = a.limit(3, step);
    if (error.isEmpty())
        error = currentRangeError(step.startCurrent);
    if (error.isEmpty())
        error = currentRangeError(step.endCurrent);
    if (error.isEmpty() && !(speed > 0))
        error = QStringLiteral("the speed must be greater than 0");
    if (error.isEmpty() && step.startCurrent == step.endCurrent)
        error =
            QStringLiteral("the start and the end are the same current; for a constant current use Level");
    if (error.isEmpty()) {
        // The ramp's length comes from its speed: Linear 0,100,10 in nA lasts 100 / 10 = 10 s.
        step.duration = std::fabs(step.endCurrent - step.startCurrent) / speed;
        // A very small speed can give an infinite length and a very large one a length that
        // underflows to 0; neither can be run.
        if (!(step.duration > 0) || !std::isfinite(step.duration))
            error = QStringLiteral("the speed gives no ramp of a length that can be run");
    }
    return error;
}

// Open time, Close time
QString readTimed(const StepArgs& a, ProgramStep& step, bool open)
{
    step.kind = open ? ProgramStep::Kind::Open : ProgramStep::Kind::Close;
    QString error = a.need(1, 1, QStringLiteral("a time (%1 time)").arg(a.command));
    if (error.isEmpty())
        error = a.value(0, Quantity::Time, &step.duration);
    if (error.isEmpty() && !(step.duration > 0))
        error = QStringLiteral("the time must be greater than 0");
    return error;
}

} // namespace

// Reads the lines in order and stops at the first error; on error the steps are empty and error
// holds the line's message.
ParsedProgram parseCurrentProgram(const QStringList& lines, const ProgramUnits& units)
{
    ParsedProgram out;
    // Open Repeat blocks: their line, count and where their steps begin.
    struct Block {
        int line;
        QString text;
        long long count;
        std::size_t firstStep;
    };
    std::vector<Block> blocks;
    // Clearing the steps means a caller gets either a whole program or an error, never part of
    // one.
    auto fail = [&](int line, const QString& text, const QString& what) {
        out.steps.clear();
        out.error = lineError(line, text, what);
        return out;
    };
    const QString tooMany = QStringLiteral("the program would make more than %1 steps").arg(ProgramStepLimit);
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        const QString& raw = lines[i];
        // The length is checked before any parsing, so an overlong line is refused as such.
        if (raw.size() > ProgramLineLength)
            return fail(lineNo, raw, programLineTooLong(raw.size()));
        const QString text = commandText(raw);
        if (text.isEmpty())
            continue;
        // The command is the leading letters; a line starting with anything else has an empty name
        // and is an unknown command.
        static const QRegularExpression word(QStringLiteral("^([A-Za-z]+)\\s*(.*)$"));
        const QRegularExpressionMatch m = word.match(text);
        const QString name = m.hasMatch() ? m.captured(1).toLower() : QString();
        const QString rest = m.hasMatch() ? m.captured(2) : text;
        // Nothing after the command gives no arguments rather than one empty one, so "Open"
        // reports the form it takes rather than a missing time.
        const StepArgs args{m.captured(1), rest.isEmpty() ? QStringList() : rest.split(QLatin1Char(',')),
                            units};

        ProgramStep step;
        step.line = lineNo;
        QString error;
        if (name == QLatin1String("level")) {
            error = readLevel(args, step);
        } else if (name == QLatin1String("linear")) {
            error = readLinear(args, step);
        } else if (name == QLatin1String("open") || name == QLatin1String("close")) {
            error = readTimed(args, step, name == QLatin1String("open"));
        } else if (name == QLatin1String("repeat")) {
            double count = 0;
            error = args.need(1, 1, QStringLiteral("a count (Repeat n ... End)"));
            if (error.isEmpty())
                error = args.value(0, Quantity::Count, &count);
            // Whole counts from 1 to 1e9 only: 2.5 or 0 is refused.
            if (error.isEmpty() && !(count >= 1 && count == std::floor(count) && count <= 1e9))
                error = QStringLiteral("the count must be a whole number of at least 1");
            if (!error.isEmpty())
                return fail(lineNo, raw, error);
            blocks.push_back({lineNo, raw, static_cast<long long>(count), out.steps.size()});
            continue;
        } else if (name == QLatin1String("end")) {
            if (!rest.trimmed().isEmpty())
                return fail(lineNo, raw, QStringLiteral("End takes nothing after it"));
            if (blocks.empty())
                return fail(lineNo, raw, QStringLiteral("End without a Repeat before it"));
            const Block b = blocks.back();
            blocks.pop_back();
            // The body counts the steps made since the Repeat, inner blocks already unrolled,
            // because End closes the innermost open block first.
            const std::size_t body = out.steps.size() - b.firstStep;
            if (body == 0)
                return fail(b.line, b.text, QStringLiteral("the Repeat has no steps before its End"));
            // Compared in doubles so the product cannot overflow. Example: 3 × a body of 2 makes 6
            // steps.
            if (double(body) * double(b.count) > double(ProgramStepLimit))
                return fail(b.line, b.text, tooMany);
            // k starts at 1 because the body is already there once.
            for (long long k = 1; k < b.count; ++k)
                for (std::size_t j = 0; j < body; ++j)
                    out.steps.push_back(out.steps[b.firstStep + j]);
            continue;
        } else {
            return fail(lineNo, raw, QStringLiteral("unknown command; ") + CommandList);
        }
        if (!error.isEmpty())
            return fail(lineNo, raw, error);
        // Checked before each step is added, so the limit holds for steps typed one by one as
        // well.
        if (out.steps.size() >= ProgramStepLimit)
            return fail(lineNo, raw, tooMany);
        out.steps.push_back(step);
    }
    // An unclosed block is reported at the line of the innermost Repeat still open.
    if (!blocks.empty())
        return fail(blocks.back().line, blocks.back().text, QStringLiteral("Repeat without an End"));
    // A program of comments or blank lines only is an error with no line number.
    if (out.steps.empty())
        out.error =
            QStringLiteral("The current program has no steps: type a current, or program lines such as "
                           "\"Level 100,10\"");
    return out;
}

ProgramRun::ProgramRun(std::vector<ProgramStep> steps) : steps_(std::move(steps)) {}

ProgramSetpoint ProgramRun::start()
{
    step_ = -1;
    readings_ = 0;
    ProgramSetpoint out;
    if (steps_.empty()) {
        out.finished = true;
        step_ = 0;
        // With no steps the run is finished at once; an end of minus infinity sends every later
        // at() past its fast path.
        stepEnd_ = -std::numeric_limits<double>::infinity();
        return out;
    }
    step_ = 0;
    stepStart_ = 0;
    // stepEnd_ caches where the step in force ends, for at()'s fast path.
    stepEnd_ = steps_.front().duration;
    out.stepBegan = true;
    out.current = steps_.front().currentAt(0);
    out.open = steps_.front().open();
    return out;
}

ProgramSetpoint ProgramRun::at(double t, double potential)
{
    // Most readings fall inside the step in force, before its end: only its
    // current (constant, or a ramp's) and its limit are looked at.
    if (step_ >= 0 && t < stepEnd_) {
        const ProgramStep& s = steps_[std::size_t(step_)];
        // A passed limit falls through to the full stepping below, which ends the step.
        if (!s.limit || !limitPassed(s, potential)) {
            ++readings_;
            ProgramSetpoint out;
            out.step = step_;
            out.current = s.kind == ProgramStep::Kind::Linear ? s.currentAt(t - stepStart_) : s.startCurrent;
            out.open = s.open();
            return out;
        }
    }
    ProgramSetpoint out;
    const int count = int(steps_.size());
    if (step_ < 0) {
        // Without start(): the first step begins at this reading.
        step_ = 0;
        stepStart_ = 0;
        out.stepBegan = count > 0;
    }
    // Steps whose programmed end has come; then the limit of the one in
    // force, unless it began at this very reading.
    while (step_ < count) {
        const ProgramStep& s = steps_[std::size_t(step_)];
        if (t >= stepStart_ + s.duration) {
            // The next step starts at the programmed end, not at the reading, so steps keep their
            // programmed times.
            stepStart_ += s.duration;
            ++step_;
            out.stepBegan = true;
            out.endedByLimit = false;
            continue;
        }
        // A step that began at this very reading gets its limit checked only from its next reading
        // on.
        if (!out.stepBegan && limitPassed(s, potential)) {
            out.endedByLimit = true;
            // readings_ counts the readings taken under this step before this one; 0 means the
            // limit was passed at its first.
            out.firstReading = readings_ == 0;
            // After a limit the next step starts at this reading's time, not at a programmed end.
            stepStart_ = t;
            ++step_;
            out.stepBegan = true;
            continue;
        }
        break;
    }
    readings_ = out.stepBegan ? 0 : readings_ + 1;
    out.step = step_;
    // Past the last step the run reports finished with stepBegan cleared, so the end is not taken
    // for a new step; step then equals the count of steps.
    if (step_ >= count) {
        out.finished = true;
        out.stepBegan = false;
        stepEnd_ = -std::numeric_limits<double>::infinity();
        return out;
    }
    const ProgramStep& s = steps_[std::size_t(step_)];
    stepEnd_ = stepStart_ + s.duration;
    out.current = s.currentAt(t - stepStart_);
    out.open = s.open();
    return out;
}

double ProgramRun::stepTimeLeft(double t) const
{
    if (step_ < 0 || finished())
        return 0;
    return std::max(0.0, stepStart_ + steps_[std::size_t(step_)].duration - t);
}

// Replays the program over stored points: each point gets the mean current over the time since the
// point before it, found as that interval's charge divided by its length. Example: Level 10 nA for
// 5 s, then 20 nA; points at 4 s and 6 s give the second point (10·1 + 20·1) / 2 = 15 nA.
void applyProgramCurrents(const std::vector<ProgramStep>& steps, std::span<DataPoint> points)
{
    std::size_t s = 0;
    double stepStart = 0;
    double previous = 0;
    // The charge of step `st` between `from` and `to` (within it).
    auto charge = [&](const ProgramStep& st, double from, double to) {
        // The trapezoid is exact, since a step's current is linear in time within it.
        return 0.5 * (st.currentAt(from - stepStart) + st.currentAt(to - stepStart)) * (to - from);
    };
    for (std::size_t k = 0; k < points.size(); ++k) {
        const double t = points[k].time;
        double sum = 0;
        double from = previous;
        while (s < steps.size()) {
            const ProgramStep& st = steps[s];
            const double end = stepStart + st.duration;
            const double to = std::min(t, end);
            if (to > from)
                sum += charge(st, from, to);
            if (end <= t) {
                stepStart = end;
                // An interval running past a step's end carries on in the next step from that end.
                from = std::max(from, end);
                ++s;
                continue;
            }
            break;
        }
        // The first point, or one whose time does not advance, has no interval to average, so it
        // gets the current at its own time.
        if (k == 0 || !(t > previous))
            points[k].current = s < steps.size() ? steps[s].currentAt(t - stepStart) : 0.0;
        else
            points[k].current = sum / (t - previous);
        // A limit passed by this point's potential ends its step here.
        if (s < steps.size() && limitPassed(steps[s], points[k].potential)) {
            stepStart = t;
            ++s;
        }
        previous = t;
    }
}

// Replays the stepping over the points to give each step's stretch of the run: from its start to
// its programmed end, or to the point that passed its limit.
std::vector<ProgramStepSpan> programStepSpans(const std::vector<ProgramStep>& steps,
                                              std::span<const DataPoint> points)
{
    std::vector<ProgramStepSpan> spans;
    if (steps.empty() || points.empty())
        return spans;
    std::size_t s = 0;
    double stepStart = 0;
    // The first step's stretch begins at 0 s, before any point.
    spans.push_back({0, 0.0, 0.0, false});
    for (const DataPoint& p : points) {
        const double t = p.time;
        // Steps whose programmed end has come by this point.
        while (s < steps.size() && stepStart + steps[s].duration <= t) {
            stepStart += steps[s].duration;
            spans.back().end = stepStart;
            ++s;
            if (s < steps.size())
                spans.push_back({int(s), stepStart, stepStart, false});
        }
        // Once the program has ended, later points belong to no step.
        if (s >= steps.size())
            return spans;
        // A step still running stretches to the latest point reached so far.
        spans.back().end = t;
        if (limitPassed(steps[s], p.potential)) {
            spans.back().endedByLimit = true;
            stepStart = t;
            ++s;
            if (s >= steps.size())
                return spans;
            spans.push_back({int(s), t, t, false});
        }
    }
    return spans;
}
