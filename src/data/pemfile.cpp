#include "pemfile.h"

#include "core/numbertext.h"
#include "core/filesave.h"
#include "textcodec.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

constexpr char CtrlZ = 0x1A;

// Large buffers (a long measurement is tens of megabytes of text and of
// points) are offered transparent huge pages on Linux: filling them then
// costs a few page faults instead of one per 4 KiB, which otherwise dominates
// opening and saving a large file, most of all on virtual machines. A hint
// only; where the kernel declines, nothing changes. BM_PemOpen and
// BM_PemSave (bench/pem_bench.cpp) show the difference.
void adviseHugePages([[maybe_unused]] void* data, [[maybe_unused]] std::size_t size)
{
#if defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t huge = std::uintptr_t(2) << 20;
    const auto first = (reinterpret_cast<std::uintptr_t>(data) + huge - 1) & ~(huge - 1);
    const auto last = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(huge - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

// ---------------------------------------------------------------- writing

void appendLine(QString& out, const QString& text)
{
    out += text;
    out += QLatin1StringView("\r\n");
}

} // namespace

PemDataFormat pemDataFormat(const AxisState& axes)
{
    PemDataFormat format;
    format.timeFactor = axes.TimeFactor;
    format.potFactor = axes.PotFactor;
    format.timeDecimals = std::clamp(axes.TimeDecimals + 2, 0, 400);
    format.potDecimals = std::clamp(axes.PotDecimals + 2, 0, 400);
    return format;
}

qsizetype PemDataFormat::longestLine() const { return 2 * 330 + timeDecimals + potDecimals + 3; }

char* PemDataFormat::writeLine(char* out, const TDataPoint& point) const
{
    char* const last = out + longestLine();
    out = numtext::formatFixed(out, last, point.Time / timeFactor, timeDecimals);
    *out++ = '\t';
    out = numtext::formatFixed(out, last, point.Potential / potFactor, potDecimals);
    *out++ = '\r';
    *out++ = '\n';
    return out;
}

QByteArray pemFileBytes(const PemWriteInput& in)
{
    const PemHeaderTexts& h = in.header;
    const QLatin1StringView range(" .. ");
    const QLatin1Char blank(' ');
    QString head;
    appendLine(head, QStringLiteral("%[Setup]"));
    appendLine(head, QLatin1StringView("%Time: ") + h.timeMin + range + h.timeMax + blank + h.timeUnit);
    appendLine(head, QLatin1StringView("%Potential: ") + h.potMin + range + h.potMax + blank + h.potUnit);
    appendLine(head, QLatin1StringView("%Period: ") + h.period + blank + h.periodUnit);
    appendLine(head, QLatin1StringView("%Damping: ") + h.damping + blank + h.dampingUnit);
    appendLine(head, QLatin1StringView("%Current: ") + h.current + blank + h.currentUnit);
    appendLine(head, QStringLiteral("%[Info]"));
    for (const QString& line : in.description)
        appendLine(head, QLatin1Char('%') + line);
    appendLine(head, QStringLiteral("%[Program]"));
    for (const QString& line : in.program)
        appendLine(head, QLatin1Char('%') + line);
    if (!in.applied.empty()) {
        appendLine(head, QStringLiteral("%[Applied]"));
        for (const AppliedChange& change : in.applied)
            appendLine(head, QLatin1Char('%') + appliedLineText(change));
    }
    appendLine(head, QStringLiteral("%[Data]"));

    QByteArray out = textcodec::encode(head);
    const std::span<const TDataPoint> points = in.curve.points;
    const qsizetype count = qsizetype(points.size());
    if (count == 0)
        return out;

    // One buffer for all data lines, formatted in place. A line of ordinary
    // numbers takes some 20 bytes; room for the longest possible line is made
    // before each line.
    const PemDataFormat format = pemDataFormat(in.curve.axes);
    const qsizetype longestLine = format.longestLine();
    qsizetype used = out.size();
    auto grow = [&out](qsizetype size) {
        out.resize(size);
        adviseHugePages(out.data(), std::size_t(out.size()));
        return out.data();
    };
    char* buf = grow(used + count * (format.timeDecimals + format.potDecimals + 16) + longestLine);
    for (qsizetype i = 0; i < count; ++i) {
        if (out.size() - used < longestLine)
            buf = grow(std::max(out.size() * 2, used + longestLine));
        used = format.writeLine(buf + used, points[std::size_t(i)]) - buf;
    }
    out.resize(used);
    return out;
}

bool writePemFile(QSaveFile& file, const PemWriteInput& in, QString* error)
{
    const QByteArray bytes = pemFileBytes(in);
    return commitBytes(file, bytes, error);
}

bool writePemFile(const QString& path, const PemWriteInput& in, QString* error)
{
    QSaveFile file(path);
    return writePemFile(file, in, error);
}

// ---------------------------------------------------------------- reading

namespace {

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

// Lines of the file as the reader sees them: a line ends at CR LF, at a CR
// alone or at an LF alone, so files written on any platform read alike. The
// file has ended once every byte has been taken.
class LineReader {
public:
    LineReader(const QByteArray& bytes, qsizetype pos)
        : m_data(bytes.constData()), m_pos(pos), m_end(bytes.size())
    {}

    bool atEnd() const { return m_pos >= m_end; }
    qsizetype pos() const { return m_pos; }

    std::string_view next()
    {
        const qsizetype start = m_pos;
        qsizetype end = start;
        while (end < m_end && !isLineEnd(m_data[end]))
            ++end;
        m_pos = end;
        if (m_pos < m_end && m_data[m_pos++] == '\r' && m_pos < m_end && m_data[m_pos] == '\n')
            ++m_pos;
        return {m_data + start, std::size_t(end - start)};
    }

private:
    const char* m_data;
    qsizetype m_pos;
    qsizetype m_end;
};

// Position just after the first line equal to `section` (whole line, with
// case), or -1 when the file has no such line.
qsizetype afterSection(const QByteArray& bytes, std::string_view section)
{
    LineReader reader(bytes, 0);
    while (!reader.atEnd()) {
        if (reader.next() == section)
            return reader.pos();
    }
    return -1;
}

QString lineText(std::string_view line)
{
    return textcodec::decode(QByteArrayView(line.data(), qsizetype(line.size())));
}

using Assignments = std::vector<std::pair<PemField, QString>>;

// "min .. max unit". Without " .. " the minimum is empty and the rest is the
// text from its fourth character on; without a blank after that the maximum
// is empty and the whole rest is the unit.
void splitRange(const QString& s, PemField minField, Assignments& out)
{
    const qsizetype dots = s.indexOf(QLatin1StringView(" .. "));
    out.emplace_back(minField, dots < 0 ? QString() : s.left(dots));
    const QString rest = s.mid(dots < 0 ? 3 : dots + 4);
    const qsizetype blank = rest.indexOf(QLatin1Char(' '));
    out.emplace_back(PemField(int(minField) + 1), blank < 0 ? QString() : rest.left(blank));
    out.emplace_back(PemField(int(minField) + 2), blank < 0 ? rest : rest.mid(blank + 1));
}

// "value unit". Without a blank the value is empty and the whole text is the unit.
void splitValue(const QString& s, PemField valueField, Assignments& out)
{
    const qsizetype blank = s.indexOf(QLatin1Char(' '));
    out.emplace_back(valueField, blank < 0 ? QString() : s.left(blank));
    out.emplace_back(PemField(int(valueField) + 1), blank < 0 ? s : s.mid(blank + 1));
}

// Pass 1. From the line after "%[Setup]" on, each line is examined until the
// text last examined holds a "[" (normally on "%[Info]"). A label counts
// wherever it stands in the line; the text is then cut by the label's length
// from its start, as if the label stood there, and each later label test,
// and the "[" test, looks at what those cuts left. Splitting a rest into
// its parts does not change the examined text.
void readSetup(const QByteArray& bytes, PemReadResult& out)
{
    const qsizetype start = afterSection(bytes, "%[Setup]");
    out.setupFound = start >= 0;
    if (start < 0)
        return;
    struct Label {
        QLatin1StringView text;
        PemField first;
        bool range;
    };
    static const Label labels[] = {
        {QLatin1StringView("%Time: "), PemField::TimeMin, true},
        {QLatin1StringView("%Potential: "), PemField::PotMin, true},
        {QLatin1StringView("%Period: "), PemField::Period, false},
        {QLatin1StringView("%Damping: "), PemField::Damping, false},
        {QLatin1StringView("%Current: "), PemField::Current, false},
    };
    LineReader reader(bytes, start);
    QString examined;
    while (!reader.atEnd() && !examined.contains(QLatin1Char('['))) {
        QString s = lineText(reader.next());
        for (const Label& label : labels) {
            if (!s.contains(label.text))
                continue;
            s.remove(0, label.text.size());
            if (label.range)
                splitRange(s, label.first, out.assignments);
            else
                splitValue(s, label.first, out.assignments);
        }
        examined = std::move(s);
    }
}

QString withoutFirstCharacter(const QString& s)
{
    const bool pair = s.size() >= 2 && s.at(0).isHighSurrogate() && s.at(1).isLowSurrogate();
    return s.mid(pair ? 2 : 1);
}

// A description or program line without its first character, cut to
// PemMaxTextLineLength characters. Only the start of a long line is decoded:
// room for two characters more than are kept even when each takes four
// bytes, so that a sequence split by the cut lies beyond what is kept.
QString textLine(std::string_view line, bool& cut)
{
    constexpr std::size_t room = std::size_t(PemMaxTextLineLength + 2) * 4;
    QString text = withoutFirstCharacter(lineText(line.substr(0, std::min(line.size(), room))));
    cut = text.size() > PemMaxTextLineLength;
    if (cut) {
        qsizetype keep = PemMaxTextLineLength;
        if (text.at(keep - 1).isHighSurrogate())
            --keep;
        text.truncate(keep);
    }
    return text;
}

// Passes 2 and 3. After the section line, every line up to and including the
// first one holding "%[" (or up to the end) is taken without its first
// character; then the last line taken is dropped again, which normally is the
// next section line.
bool readTextSection(const QByteArray& bytes, std::string_view section, QStringList& lines,
                     qsizetype& cutCount)
{
    lines.clear();
    cutCount = 0;
    const qsizetype start = afterSection(bytes, section);
    if (start < 0)
        return false;
    LineReader reader(bytes, start);
    bool lastCut = false;
    while (!reader.atEnd()) {
        const std::string_view line = reader.next();
        lines.append(textLine(line, lastCut));
        cutCount += lastCut ? 1 : 0;
        if (line.find("%[") != std::string_view::npos)
            break;
    }
    if (!lines.isEmpty()) {
        lines.removeLast();
        cutCount -= lastCut ? 1 : 0;
    }
    return true;
}

// "%[Applied]": the section line that ends the program (the first line
// after "%[Program]" that holds "%["), then each line up to the next
// section line is an entry without its "%". Only entries that go on in time
// are kept. The data are never looked at.
void readApplied(const QByteArray& bytes, PemReadResult& out)
{
    const qsizetype program = afterSection(bytes, "%[Program]");
    if (program < 0)
        return;
    LineReader reader(bytes, program);
    std::string_view line;
    while (!reader.atEnd() && (line = reader.next()).find("%[") == std::string_view::npos) {
    }
    out.appliedFound = line == "%[Applied]";
    while (out.appliedFound && !reader.atEnd()) {
        line = reader.next();
        if (line.find("%[") != std::string_view::npos)
            break;
        if (line.empty() || line.front() != '%' || line.size() > 1000)
            continue;
        const std::optional<AppliedChange> change = parseAppliedLine(lineText(line.substr(1)));
        if (change && (out.applied.empty() || change->time >= out.applied.back().time))
            out.applied.push_back(*change);
    }
}

// Counts the lines that hold at least one byte, that is the runs of bytes
// that are neither CR nor LF, over text handed to it piece by piece: each
// data line is one point, and an empty line is none. A run starts at a byte
// that is no line end right after one that is (or at the very start).
class LineCounter {
public:
    void add(const char* p, const char* const end)
    {
        if constexpr (std::endian::native == std::endian::little) {
            // Eight bytes at a time. equal() gives 0x80 in each byte of x
            // that equals the byte of `pattern`, exactly: the sum of the
            // low seven bits never carries into the next byte.
            constexpr std::uint64_t high = 0x8080808080808080u;
            constexpr std::uint64_t low = 0x7F7F7F7F7F7F7F7Fu;
            auto equal = [](std::uint64_t x, std::uint64_t pattern) {
                const std::uint64_t t = x ^ pattern;
                return ~(((t & low) + low) | t) & high;
            };
            std::uint64_t previous = m_afterLineEnd ? 0x80u : 0u; // of the byte before, in bit 7
            qsizetype count = 0;
            for (; end - p >= 8; p += 8) {
                std::uint64_t word;
                std::memcpy(&word, p, 8);
                const std::uint64_t lineEnds =
                    equal(word, 0x0D0D0D0D0D0D0D0Du) | equal(word, 0x0A0A0A0A0A0A0A0Au);
                const std::uint64_t starts = ~lineEnds & high & ((lineEnds << 8) | previous);
                // At most one bit in each byte: their sum, gathered in the top byte.
                count += qsizetype(((starts >> 7) * 0x0101010101010101u) >> 56);
                previous = lineEnds >> 56;
            }
            m_count += count;
            m_afterLineEnd = previous != 0;
        }
        for (; p < end; ++p) {
            const bool lineEnd = isLineEnd(*p);
            m_count += (!lineEnd && m_afterLineEnd) ? 1 : 0;
            m_afterLineEnd = lineEnd;
        }
    }
    qsizetype count() const { return m_count; }

    static qsizetype count(const char* p, const char* end)
    {
        LineCounter counter;
        counter.add(p, end);
        return counter.count();
    }

private:
    qsizetype m_count = 0;
    bool m_afterLineEnd = true;
};

// The file's text ends at its first Ctrl-Z.
void cutAtCtrlZ(QByteArray& bytes)
{
    if (const auto* ctrlZ =
            static_cast<const char*>(std::memchr(bytes.constData(), CtrlZ, std::size_t(bytes.size()))))
        bytes.truncate(ctrlZ - bytes.constData());
}

// `bytes` is the file's text (cut at its Ctrl-Z), `lineCount` the lines of
// all of it as LineCounter counts them.
void parseText(QByteArray bytes, qsizetype lineCount, PemReadResult& out)
{
    out = PemReadResult();
    out.bytes = std::move(bytes);
    readSetup(out.bytes, out);
    out.infoFound = readTextSection(out.bytes, "%[Info]", out.description, out.descriptionLinesCut);
    out.programFound = readTextSection(out.bytes, "%[Program]", out.program, out.programLinesCut);
    readApplied(out.bytes, out);
    // Pass 4. The data section starts right after a line end, so the lines
    // counted before it end there: the rest are the data lines.
    const qsizetype start = afterSection(out.bytes, "%[Data]");
    out.dataFound = start >= 0;
    out.dataBegin = start >= 0 ? start : out.bytes.size();
    out.dataLineCount =
        lineCount - LineCounter::count(out.bytes.constData(), out.bytes.constData() + out.dataBegin);
}

// The file's text in one buffer, read in pieces that are searched for Ctrl-Z
// and counted while they are still in the processor's cache: a long
// measurement is tens of megabytes, and every further pass over it waits
// for memory.
QByteArray readFileText(QFile& file, LineCounter& lines)
{
    const qint64 size = file.size();
    if (size <= 0 || size > std::numeric_limits<qsizetype>::max() / 2) {
        QByteArray bytes = file.readAll(); // size unknown (a device) or absurd: let Qt grow the buffer
        cutAtCtrlZ(bytes);
        lines.add(bytes.constData(), bytes.constData() + bytes.size());
        return bytes;
    }
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    adviseHugePages(bytes.data(), std::size_t(size));
    constexpr qsizetype piece = qsizetype(256) << 10;
    qsizetype got = 0;
    while (got < bytes.size()) {
        char* const start = bytes.data() + got;
        const qint64 n = file.read(start, std::min(piece, bytes.size() - got));
        if (n <= 0)
            break;
        if (const auto* ctrlZ = static_cast<const char*>(std::memchr(start, CtrlZ, std::size_t(n)))) {
            lines.add(start, ctrlZ);
            bytes.truncate(ctrlZ - bytes.constData());
            return bytes;
        }
        lines.add(start, start + n);
        got += qsizetype(n);
    }
    bytes.truncate(got);
    if (got == qsizetype(size) && file.error() == QFileDevice::NoError) {
        QByteArray more = file.readAll(); // whatever was appended since size() was taken
        cutAtCtrlZ(more);
        lines.add(more.constData(), more.constData() + more.size());
        bytes += more;
    }
    return bytes;
}

} // namespace

void parsePemBytes(QByteArrayView bytes, PemReadResult& out)
{
    QByteArray text = bytes.toByteArray();
    cutAtCtrlZ(text);
    const qsizetype lines = LineCounter::count(text.constData(), text.constData() + text.size());
    parseText(std::move(text), lines, out);
}

bool readPemFile(const QString& path, PemReadResult& out, QString* error)
{
    out = PemReadResult();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    LineCounter lines;
    QByteArray bytes = readFileText(file, lines);
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return false;
    }
    parseText(std::move(bytes), lines.count(), out);
    return true;
}

namespace {

// A number in the plain form the program writes: an optional sign, then
// digits with an optional "." and nothing else, at most 19 digits in all
// that form an integer up to 2^53. Such a number is that integer divided by
// a power of ten up to 1e19, both exact as doubles, and one division rounds
// correctly: the value is exactly the one the general parser gives. `stop`
// is where the form ends; the caller leaves anything other than the expected
// character there (a blank, an exponent, a 20th digit) to the general parser.
struct PlainNumber {
    double value = 0.0;
    const char* stop = nullptr;
    bool ok = false;
};

// Inlined into the data loop: a call per number costs a tenth of the pass.
[[gnu::always_inline]] inline PlainNumber parsePlainNumber(const char* p, const char* const end)
{
    static constexpr double powersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                             1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19};
    constexpr qsizetype maxDigits = 19; // 10^19 - 1 fits into 64 bits
    PlainNumber n;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+'))
        negative = *p++ == '-';
    std::uint64_t mantissa = 0;
    const char* const first = p;
    for (; p < end && unsigned(*p - '0') < 10u && p - first < maxDigits; ++p)
        mantissa = mantissa * 10 + unsigned(*p - '0');
    qsizetype digits = p - first;
    qsizetype decimals = 0;
    if (p < end && *p == '.') {
        const char* const point = ++p;
        for (; p < end && unsigned(*p - '0') < 10u && digits + (p - point) < maxDigits; ++p)
            mantissa = mantissa * 10 + unsigned(*p - '0');
        decimals = p - point;
        digits += decimals;
    }
    if (digits == 0 || mantissa > (std::uint64_t(1) << 53))
        return n;
    const double value = double(mantissa) / powersOfTen[decimals];
    n.value = negative ? -value : value;
    n.stop = p;
    n.ok = true;
    return n;
}

} // namespace

void convertPemPoints(const PemReadResult& in, double timeFactor, double potFactor, double period,
                      double currentValue, std::vector<TDataPoint>& points)
{
    points.clear();
    if (points.capacity() < std::size_t(in.dataLineCount)) {
        points.reserve(std::size_t(in.dataLineCount));
        adviseHugePages(points.data(), points.capacity() * sizeof(TDataPoint));
    }
    const char* p = in.bytes.constData() + in.dataBegin;
    const char* const end = in.bytes.constData() + in.bytes.size();
    for (qsizetype index = 0; p < end;) {
        if (isLineEnd(*p)) { // line ends, and the empty lines between them
            ++p;
            continue;
        }
        TDataPoint& point = points.emplace_back();
        point.Current = currentValue;
        // The line as the program writes it: number, TAB, number, line end.
        const PlainNumber time = parsePlainNumber(p, end);
        if (time.ok && time.stop < end && *time.stop == '\t') {
            const PlainNumber pot = parsePlainNumber(time.stop + 1, end);
            if (pot.ok && (pot.stop == end || isLineEnd(*pot.stop))) {
                point.Time = time.value * timeFactor;
                point.Potential = pot.value * potFactor;
                p = pot.stop;
                ++index;
                continue;
            }
        }
        // Any other line: split at its first TAB (none: all of it is the
        // potential) and parse both texts in full.
        const char* const start = p;
        const char* tab = nullptr;
        for (; p < end && !isLineEnd(*p); ++p) {
            if (*p == '\t' && !tab)
                tab = p;
        }
        const std::string_view timeText =
            tab ? std::string_view(start, std::size_t(tab - start)) : std::string_view();
        const std::string_view potText = tab ? std::string_view(tab + 1, std::size_t(p - tab - 1))
                                             : std::string_view(start, std::size_t(p - start));
        const numtext::ParsedNumber timeNumber = numtext::parseNumber(timeText);
        point.Time = timeNumber.ok() ? timeNumber.value * timeFactor : double(index) * period;
        point.Potential = numtext::parseNumber(potText).value * potFactor;
        ++index;
    }
}
