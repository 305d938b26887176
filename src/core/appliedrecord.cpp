/*
 * Keeps the record of applied set-points: a time-ordered list of AppliedChange entries, each a
 * constant or a ramp that lasts from its time until the next entry. Entries are built from program
 * steps and written and read back as one tab-separated line each. They can also be evaluated at a
 * time, averaged over the gaps between data points, or cut into segments. Lookups rely on entries
 * sorted by time; an entry's limit flag says that the entry before it was ended by a limit.
 */
#include "appliedrecord.h"

#include "core/numbertext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

using Kind = AppliedChange::Kind;
using Cause = AppliedChange::Cause;

// The shortest text that reads back as the same double.
QString exactText(double value)
{
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    // If to_chars reports an error, the text is "0".
    return ec == std::errc() ? QString::fromLatin1(buffer, int(end - buffer)) : QStringLiteral("0");
}

struct Word {
    const char* text;
    int value;
};
// The words for each Cause and Kind in a journal line; Cause::Step is written as "next".
const Word CauseWords[] = {{"start", int(Cause::Start)},
                           {"next", int(Cause::Step)},
                           {"typed", int(Cause::Typed)},
                           {"end", int(Cause::End)}};
const Word KindWords[] = {{"constant", int(Kind::Constant)},
                          {"level", int(Kind::Level)},
                          {"linear", int(Kind::Linear)},
                          {"open", int(Kind::Open)},
                          {"close", int(Kind::Close)}};

template <std::size_t N>
const char* wordOf(const Word (&words)[N], int value)
{
    for (const Word& w : words)
        if (w.value == value)
            return w.text;
    // An unknown value falls back to the table's first word.
    return words[0].text;
}

template <std::size_t N>
std::optional<int> valueOf(const Word (&words)[N], const QString& text)
{
    for (const Word& w : words)
        if (text == QLatin1String(w.text))
            return w.value;
    return std::nullopt;
}

Kind kindOf(ProgramStep::Kind kind)
{
    switch (kind) {
    case ProgramStep::Kind::Level: return Kind::Level;
    case ProgramStep::Kind::Linear: return Kind::Linear;
    case ProgramStep::Kind::Open: return Kind::Open;
    case ProgramStep::Kind::Close: return Kind::Close;
    }
    // Reached only for a value outside the enumerators; Kind::Constant never comes from a program
    // step.
    return Kind::Level;
}

// The current of entry `e` at `t`; before the entry's own time its current.
double valueAt(const AppliedChange& e, double t) { return e.current + e.slope * std::max(0.0, t - e.time); }

} // namespace

AppliedChange programChange(const ProgramStep& step, int stepIndex, double t, double current, Cause cause)
{
    AppliedChange c;
    c.time = t;
    c.current = current;
    // Only a Linear step with a positive duration gets a slope: going from 0 to 1e-6 A over 10 s
    // gives 1e-7 A/s. Every other step holds its current.
    c.slope = step.kind == ProgramStep::Kind::Linear && step.duration > 0
        ? (step.endCurrent - step.startCurrent) / step.duration
        : 0.0;
    c.cause = cause;
    c.kind = kindOf(step.kind);
    // Steps are counted from 1 here, so a step of 0 means no step, and appliedLineText then leaves
    // it out.
    c.step = stepIndex + 1;
    c.line = step.line;
    return c;
}

AppliedChange programEnd(double t)
{
    AppliedChange c;
    c.time = t;
    c.cause = Cause::End;
    c.kind = Kind::Open;
    return c;
}

QString appliedLineText(const AppliedChange& c)
{
    const QLatin1Char tab('\t');
    QString words = QLatin1String(wordOf(CauseWords, int(c.cause)));
    if (c.cause != Cause::End)
        words += QLatin1Char(' ') + QLatin1String(wordOf(KindWords, int(c.kind)));
    if (c.step > 0)
        words += QStringLiteral(" step %1").arg(c.step);
    if (c.line > 0)
        words += QStringLiteral(" line %1").arg(c.line);
    if (c.limit)
        words += QStringLiteral(" after limit");
    if (c.limit && c.firstReading)
        words += QStringLiteral(" at first reading");
    return exactText(c.time) + tab + exactText(c.current) + tab + exactText(c.slope) + tab + words;
}

std::optional<AppliedChange> parseAppliedLine(const QString& text)
{
    const QStringList fields = text.split(QLatin1Char('\t'));
    if (fields.size() != 4)
        return std::nullopt;
    AppliedChange c;
    double* numbers[] = {&c.time, &c.current, &c.slope};
    for (int i = 0; i < 3; ++i) {
        const numtext::ParsedNumber n = numtext::parseNumber(fields[i]);
        if (!n.ok() || !std::isfinite(n.value))
            return std::nullopt;
        *numbers[i] = n.value;
    }
    // A cause comes first, then a kind unless the cause is end, then flags in any order.
    const QStringList words = fields[3].split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return std::nullopt;
    const std::optional<int> cause = valueOf(CauseWords, words[0]);
    if (!cause)
        return std::nullopt;
    c.cause = Cause(*cause);
    qsizetype i = 1;
    if (c.cause == Cause::End) {
        c.kind = Kind::Open;
    } else {
        const std::optional<int> kind = words.size() > 1 ? valueOf(KindWords, words[1]) : std::nullopt;
        if (!kind)
            return std::nullopt;
        c.kind = Kind(*kind);
        i = 2;
    }
    for (; i < words.size(); ++i) {
        const QString& w = words[i];
        // "step" or "line" must be followed by an integer of at least 1. A "step" with nothing
        // after it falls to the last branch and fails the line.
        if ((w == QLatin1String("step") || w == QLatin1String("line")) && i + 1 < words.size()) {
            bool ok = false;
            const int n = words[i + 1].toInt(&ok);
            if (!ok || n < 1)
                return std::nullopt;
            (w == QLatin1String("step") ? c.step : c.line) = n;
            ++i;
        } else if (w == QLatin1String("limit")) {
            c.limit = true;
        } else if (w == QLatin1String("first")) {
            c.firstReading = true;
        } else if (w != QLatin1String("after") && w != QLatin1String("at") && w != QLatin1String("reading")) {
            return std::nullopt;
        }
    }
    // As in appliedLineText, a first reading counts only together with a limit.
    c.firstReading = c.firstReading && c.limit;
    return c;
}

double appliedCurrentAt(std::span<const AppliedChange> record, double t)
{
    if (record.empty())
        return 0.0;
    // upper_bound finds the first entry later than t, and the entry before it is in force. With
    // entries at 0 s (1 µA) and 5 s (2 µA), t = 3 takes the first. A t before every entry also
    // takes the first entry, at its own current.
    const auto after = std::upper_bound(record.begin(), record.end(), t,
                                        [](double v, const AppliedChange& e) { return v < e.time; });
    return valueAt(after == record.begin() ? record.front() : *(after - 1), t);
}

void applyAppliedCurrents(std::span<const AppliedChange> record, std::span<DataPoint> points)
{
    if (record.empty())
        return;
    const std::size_t n = record.size();
    std::size_t j = 0; // the entry in force at `previous`
    auto advance = [&](double t) {
        while (j + 1 < n && record[j + 1].time <= t)
            ++j;
    };
    double previous = 0;
    for (std::size_t k = 0; k < points.size(); ++k) {
        const double t = points[k].time;
        // The first point, and any point whose time does not move past the last one, takes the
        // instantaneous set-point; previous never moves back.
        if (k == 0 || !(t > previous)) {
            advance(t);
            points[k].current = valueAt(record[j], t);
            previous = std::max(previous, t);
            continue;
        }
        // advance(previous) leaves j on the last entry at or before previous, so the next entry's
        // time lies past previous. j only moves forward across the points.
        advance(previous);
        // Under one constant set-point throughout: that one, exactly.
        if (record[j].slope == 0 && (j + 1 >= n || record[j + 1].time > t)) {
            points[k].current = record[j].current;
            previous = t;
            continue;
        }
        // The set-points over (previous, t], piece by piece: each is a
        // constant or a ramp, so the trapezoid is its exact integral.
        double sum = 0;
        double from = previous;
        for (;;) {
            const double next = j + 1 < n ? record[j + 1].time : std::numeric_limits<double>::infinity();
            const double to = std::min(t, next);
            if (to > from)
                sum += 0.5 * (valueAt(record[j], from) + valueAt(record[j], to)) * (to - from);
            if (next > t)
                break;
            ++j;
            from = std::max(from, next);
        }
        // This is the mean over the gap. With entries at 0 s (1 µA) and 1 s (3 µA), previous 0 and
        // t 2 give (1 + 3) / 2 = 2 µA. Entries that share a time add nothing, because to does not
        // exceed from.
        points[k].current = sum / (t - previous);
        previous = t;
    }
}

AppliedSegment appliedSegmentAt(std::span<const AppliedChange> record, std::size_t i, double endTime)
{
    AppliedSegment s;
    s.change = record[i];
    s.start = record[i].time;
    if (i + 1 < record.size()) {
        const AppliedChange& next = record[i + 1];
        s.end = next.time;
        // A limit flag on the next entry means this segment was cut short by a limit.
        s.endedByLimit = next.limit;
        s.endedAtFirstReading = next.limit && next.firstReading;
    } else {
        // The last segment runs to endTime, but never ends before its own start.
        s.end = std::max(endTime, s.start);
    }
    return s;
}

std::vector<AppliedSegment> appliedSegments(std::span<const AppliedChange> record, double endTime)
{
    std::vector<AppliedSegment> out;
    out.reserve(record.size());
    for (std::size_t i = 0; i < record.size(); ++i)
        out.push_back(appliedSegmentAt(record, i, endTime));
    return out;
}

bool constantThroughout(std::span<const AppliedChange> record)
{
    return record.size() == 1 && record.front().kind == Kind::Constant;
}

AppliedRecord recordFromProgram(const std::vector<ProgramStep>& steps, std::span<const DataPoint> points)
{
    AppliedRecord record;
    const std::vector<ProgramStepSpan> spans = programStepSpans(steps, points);
    bool limitBefore = false;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const ProgramStepSpan& span = spans[i];
        const ProgramStep& step = steps[std::size_t(span.step)];
        // Each span gives one entry at its start, with the step's start current: Start for the
        // first span, Step for the rest.
        AppliedChange c = programChange(step, span.step, span.start, step.startCurrent,
                                        i == 0 ? Cause::Start : Cause::Step);
        // The limit that ended the previous span is stored on this entry, which is where
        // appliedSegmentAt reads it.
        c.limit = limitBefore;
        record.push_back(c);
        limitBefore = span.endedByLimit;
    }
    // The program ran its course before the last point.
    if (!spans.empty() && !points.empty()) {
        const ProgramStepSpan& last = spans.back();
        // The program counts as finished when the last span is the last step and it either ended
        // at a limit or ran its full duration by the last point. The end entry then goes at the
        // limit's time or at the planned end.
        const bool finished = std::size_t(last.step) + 1 == steps.size() &&
            (last.endedByLimit || last.start + steps.back().duration <= points.back().time);
        if (finished) {
            AppliedChange end = programEnd(last.endedByLimit ? last.end : last.start + steps.back().duration);
            end.limit = last.endedByLimit;
            record.push_back(end);
        }
    }
    return record;
}

QString appliedKindName(Kind kind)
{
    switch (kind) {
    // Constant is shown as "Current".
    case Kind::Constant: return QStringLiteral("Current");
    case Kind::Level: return QStringLiteral("Level");
    case Kind::Linear: return QStringLiteral("Linear");
    case Kind::Open: return QStringLiteral("Open");
    case Kind::Close: return QStringLiteral("Close");
    }
    return {};
}
