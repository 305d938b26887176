#include "pemfile.h"
#include "pemlines.h"

#include "core/numbertext.h"
#include "core/filesave.h"
#include "regularfile.h"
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
    format.timeFactor = axes.timeFactor;
    format.potFactor = axes.potFactor;
    format.timeDecimals = std::clamp(axes.timeDecimals + 2, 0, 400);
    format.potDecimals = std::clamp(axes.potDecimals + 2, 0, 400);
    return format;
}

qsizetype PemDataFormat::longestLine() const { return 2 * 330 + timeDecimals + potDecimals + 3; }

char* PemDataFormat::writeLine(char* out, const DataPoint& point) const
{
    char* const last = out + longestLine();
    out = numtext::formatFixed(out, last, point.time / timeFactor, timeDecimals);
    *out++ = '\t';
    out = numtext::formatFixed(out, last, point.potential / potFactor, potDecimals);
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
    const std::span<const DataPoint> points = in.curve.points;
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
void readSetup(const QByteArray& bytes, qsizetype start, PemReadResult& out)
{
    out.setupFound = true;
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
        // A field's text is a few characters; only the start of a line of
        // megabytes is looked at, so that it is never held decoded whole.
        const std::string_view line = reader.next();
        QString s = lineText(line.substr(0, std::min(line.size(), PemSetupLineBytes)));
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
void readTextSection(const QByteArray& bytes, qsizetype start, QStringList& lines, qsizetype& cutCount)
{
    lines.clear();
    cutCount = 0;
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
}

void readDescription(const QByteArray& head, qsizetype start, PemReadResult& out)
{
    out.infoFound = true;
    readTextSection(head, start, out.description, out.descriptionLinesCut);
}

void readProgram(const QByteArray& head, qsizetype start, PemReadResult& out)
{
    out.programFound = true;
    readTextSection(head, start, out.program, out.programLinesCut);
}

// "%[Applied]": the section line that ends the program (the first line
// after "%[Program]" that holds "%["), then each line up to the next
// section line is an entry without its "%". A line that is no entry (a bad
// number, NaN, a time before the entry above it) makes the whole record
// untrustworthy: its line numbers are kept, the record is dropped, and the
// currents then come from the program and the header as for a file without
// one. The data are never looked at.
void readApplied(const QByteArray& bytes, qsizetype, PemReadResult& out)
{
    const qsizetype program = afterSection(bytes, "%[Program]");
    if (program < 0)
        return;
    LineReader reader(bytes, program);
    std::string_view line;
    while (!reader.atEnd() && (line = reader.next()).find("%[") == std::string_view::npos) {
    }
    out.appliedFound = line == "%[Applied]";
    if (!out.appliedFound)
        return;
    // The file's line number of the line after "%[Applied]".
    qsizetype number = 1;
    for (LineReader counter(bytes, 0); !counter.atEnd() && counter.pos() < reader.pos(); counter.next())
        ++number;
    for (; !reader.atEnd(); ++number) {
        line = reader.next();
        if (line.find("%[") != std::string_view::npos)
            break;
        std::optional<AppliedChange> change;
        if (!line.empty() && line.front() == '%' && line.size() <= PemAppliedLineBytes)
            change = parseAppliedLine(lineText(line.substr(1)));
        if (change && (out.applied.empty() || change->time >= out.applied.back().time)) {
            out.applied.push_back(*change);
            continue;
        }
        if (out.appliedBadLines.size() < PemListedBadLines)
            out.appliedBadLines.push_back(number);
        ++out.appliedBadLineCount;
    }
    if (out.appliedBadLineCount > 0)
        out.applied = AppliedRecord();
}

// The sections of the header, each read by its own function from the line
// after the first whole line that names it; a section the head does not
// have leaves its part of the result as it is. The head is the file up to
// the end of its "%[Data]" line (or all of it without one), so a reader
// that goes on to the next section line finds "%[Data]" at the latest.
// A new section is one more row here, with its fields in PemReadResult.
struct SectionReader {
    std::string_view line;
    void (*read)(const QByteArray& head, qsizetype start, PemReadResult& out);
};
constexpr SectionReader SectionReaders[] = {
    {"%[Setup]", readSetup},
    {"%[Info]", readDescription},
    {"%[Program]", readProgram},
    {"%[Applied]", readApplied},
};

void readHead(const QByteArray& head, PemReadResult& out)
{
    for (const SectionReader& section : SectionReaders)
        if (const qsizetype start = afterSection(head, section.line); start >= 0)
            section.read(head, start, out);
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
            const bool lineEnd = isPemLineEnd(*p);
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

// Where the bytes of a file come from: a file, read in pieces, or bytes
// already in memory. Both are read twice: once for the head and the count
// of the data lines, once more from the data's start for the points.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual qint64 size() const = 0; // 0: not known
    // Up to `room` bytes at `to`; 0 at the end, -1 on an error.
    virtual qint64 read(char* to, qint64 room) = 0;
    virtual bool seek(qint64 position) = 0;
};

class FileSource final : public ByteSource {
public:
    explicit FileSource(QFile& file) : file_(file) {}
    qint64 size() const override { return file_.isSequential() ? 0 : file_.size(); }
    qint64 read(char* to, qint64 room) override { return file_.read(to, room); }
    bool seek(qint64 position) override { return file_.seek(position); }

private:
    QFile& file_;
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(QByteArrayView bytes) : bytes_(bytes) {}
    qint64 size() const override { return bytes_.size(); }
    qint64 read(char* to, qint64 room) override
    {
        const qint64 n = std::min<qint64>(room, bytes_.size() - position_);
        if (n > 0) // an empty view may have no data at all
            std::memcpy(to, bytes_.data() + position_, std::size_t(n));
        position_ += n;
        return n;
    }
    bool seek(qint64 position) override
    {
        position_ = std::clamp<qint64>(position, 0, bytes_.size());
        return true;
    }

private:
    QByteArrayView bytes_;
    qint64 position_ = 0;
};

// The pieces a file is read in: small enough to stay in the processor's
// cache while they are searched and counted, large enough that a read
// costs little. The points of a long file are the only large buffer.
constexpr qint64 PieceSize = qint64(1) << 20;

// The search for the line "%[Data]" in the head as it grows piece by piece.
// Every byte is looked at once: a line not yet whole at the end of the head
// is taken up again where its search stopped, not from its start, so a
// line of any length costs its length (a rescan from the line's start at
// every piece made a long line quadratic).
struct DataLineSearch {
    qsizetype lineStart = 0; // the first line not yet whole
    qsizetype searched = 0;  // up to here that line holds no line end

    // Position after the whole line "%[Data]", or -1 while it is not there.
    // A line counts as whole when its end has been seen (and, after a CR, the
    // byte that may be its LF), or at the end of the text.
    qsizetype find(const QByteArray& head, bool atEnd)
    {
        const char* const data = head.constData();
        const qsizetype size = head.size();
        while (lineStart < size) {
            qsizetype end = std::max(lineStart, searched);
            while (end < size && !isPemLineEnd(data[end]))
                ++end;
            searched = end;
            qsizetype next = end;
            if (end < size) {
                if (data[end] == '\r' && end + 1 >= size && !atEnd)
                    return -1; // its LF may come with the next piece
                next = end + 1;
                if (data[end] == '\r' && next < size && data[next] == '\n')
                    ++next;
            } else if (!atEnd) {
                return -1;
            }
            if (std::string_view(data + lineStart, std::size_t(end - lineStart)) == "%[Data]")
                return next;
            lineStart = next;
        }
        return -1;
    }
};

// The first pass: the head (up to the end of the "%[Data]" line), the
// count of the data lines after it and the size of the text (up to the
// first Ctrl-Z). `dataBegin` is the byte where the data lines start.
struct FirstPass {
    QByteArray head;
    bool dataFound = false;
    qint64 dataBegin = 0;
    qsizetype dataLines = 0;
    qint64 textSize = 0;
    // The last data line has no line end: whether it is whole is decided
    // by the second pass, which sees it beside the first one.
    bool lastUnended = false;
    bool lastCut = false; // the last line is already known to be cut off
};

QString tooLongText(qsizetype line)
{
    return QStringLiteral("its data line %1 is longer than %2 bytes, longer than any line a measurement "
                          "holds")
        .arg(line)
        .arg(PemMaxDataLineBytes);
}

// The first CR or LF in [p, end), or `end`; the position after the last
// one, or `p`. Searched by the C library's memchr, many bytes at a time: a
// line of megabytes costs no more than its bytes.
const char* firstLineEnd(const char* p, const char* end)
{
    const auto* lf = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)));
    const char* const before = lf ? lf : end;
    const auto* cr = static_cast<const char*>(std::memchr(p, '\r', std::size_t(before - p)));
    return cr ? cr : before;
}
const char* afterLastLineEnd(const char* p, const char* end)
{
    const auto* lf = static_cast<const char*>(memrchr(p, '\n', std::size_t(end - p)));
    const char* const from = lf ? lf + 1 : p;
    const auto* cr = static_cast<const char*>(memrchr(from, '\r', std::size_t(end - from)));
    return cr ? cr + 1 : from;
}

PemReadStatus readFirstPass(ByteSource& source, const PemReadOptions& options, FirstPass& pass,
                            QString* error)
{
    const qint64 size = source.size();
    const qint64 pieceSize = options.pieceBytes > 0 ? options.pieceBytes : PieceSize;
    std::vector<char> piece(static_cast<std::size_t>(pieceSize));
    LineCounter lines;
    DataLineSearch search;
    // Room for the longest head at once, so that it is never copied as it
    // grows (pages not written are not taken).
    if (size > 0)
        pass.head.reserve(qsizetype(std::min<qint64>(size, PemMaxHeadBytes + pieceSize)));
    bool lastWasLineEnd = true; // of the data's last byte
    qint64 lastLineEndAt = 0;   // the position after it
    // Bytes of the data line not yet ended, and whether they are already
    // more than any measurement line: such a line is refused as soon as a
    // line end follows it, or is the cut-off last line if none does.
    qint64 unended = 0;
    bool ended = false;
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return PemReadStatus::Failed;
    };
    while (!ended) {
        qint64 n = source.read(piece.data(), pieceSize);
        if (n < 0)
            return fail(QStringLiteral("the file could not be read"));
        ended = n == 0;
        if (const auto* ctrlZ = static_cast<const char*>(std::memchr(piece.data(), CtrlZ, std::size_t(n)))) {
            n = ctrlZ - piece.data();
            ended = true;
        }
        const char* data = piece.data();
        qint64 count = n;
        if (!pass.dataFound) {
            pass.head.append(data, qsizetype(n));
            const qsizetype begin = search.find(pass.head, ended);
            if (begin >= 0) {
                pass.dataFound = true;
                pass.dataBegin = begin;
                // The part of this piece after the head is data.
                const qsizetype extra = pass.head.size() - begin;
                data += n - extra;
                count = extra;
                pass.head.truncate(begin);
                pass.head.squeeze();
            } else {
                count = 0;
                if (pass.head.size() > PemMaxHeadBytes)
                    return fail(QStringLiteral("it is not a measurement file (no data section in its first "
                                               "%1 MB)")
                                    .arg(PemMaxHeadBytes >> 20));
            }
        }
        if (count > 0) {
            const qsizetype linesBefore = lines.count();
            lines.add(data, data + count);
            lastWasLineEnd = isPemLineEnd(data[count - 1]);
            const qint64 first = firstLineEnd(data, data + count) - data;
            if (first < count && unended + first > PemMaxDataLineBytes)
                return fail(tooLongText(unended > 0 ? linesBefore : linesBefore + 1));
            if (first == count) {
                unended += count;
            } else {
                const qint64 i = afterLastLineEnd(data, data + count) - data;
                lastLineEndAt = pass.textSize + (data - piece.data()) + i;
                unended = count - i;
            }
        }
        pass.textSize += n;
        if (options.progress && !ended) {
            PemReadProgress p;
            p.fileSize = size;
            p.percent = size > 0 ? int(std::min<qint64>(20, pass.textSize * 20 / size)) : 0;
            if (!options.progress(p))
                return PemReadStatus::Cancelled;
        }
    }
    pass.dataLines = pass.dataFound ? lines.count() : 0;
    pass.lastUnended = !lastWasLineEnd && pass.dataLines > 0;
    // A last line without its end is left out where the caller asks (the
    // journal: a write cut short by a power cut) or where it is longer
    // than any measurement line; otherwise the second pass looks at it.
    if (pass.lastUnended && (options.dropUnendedLastLine || unended > PemMaxDataLineBytes)) {
        --pass.dataLines;
        pass.textSize = std::max(lastLineEndAt, pass.dataBegin);
        pass.lastUnended = false;
        pass.lastCut = !options.dropUnendedLastLine;
    }
    return PemReadStatus::Read;
}

// One data line as the program writes it (number, TAB, number), or any
// other line, into a point in the file's own numbers (see PemReadResult).
// `p` is at the first byte of a line that holds at least one; returns the
// end of the line (its line end, or `end`).
const char* readDataLine(const char* p, const char* const end, DataPoint& point);

// The form of a data line: whether it is numbers in the plain form the
// program writes, whether it has its second column, and the decimals of
// each. A line the program wrote in full has the form of the file's first
// data line; a line cut short lacks its TAB, its second number or some of
// its decimals.
struct LineForm {
    bool plain = false;
    bool tab = false;
    qsizetype timeDecimals = -1;
    qsizetype potDecimals = -1;
    bool operator==(const LineForm&) const = default;
};
LineForm lineForm(const char* p, const char* end);

// Whether a last line without its line end is whole. The program writes
// every line with the same decimals, so it is whole when it has the form
// of the first data line. A first line in another form (a file of another
// program) tells only whether a TAB belongs to a line; the only line of a
// file is whole when it is in the plain form.
bool wholeLastLine(const LineForm& last, const LineForm& first, std::size_t lines)
{
    if (lines == 1)
        return last.plain;
    return first.plain ? last == first : last.tab == first.tab;
}

// The second pass: from the data's start, every data line becomes a point,
// up to the count of the first pass (a file that grew meanwhile gives no
// more than there is room for). A last line without its line end is a
// point only when it is whole: in the form of the first data line.
PemReadStatus readPoints(ByteSource& source, const PemReadOptions& options, const FirstPass& first,
                         PemReadResult& out, QString* error)
{
    std::vector<DataPoint>& points = out.points;
    points.reserve(std::size_t(first.dataLines));
    adviseHugePages(points.data(), points.capacity() * sizeof(DataPoint));
    out.lastLineCut = first.lastCut;
    if (first.dataLines == 0)
        return PemReadStatus::Read;
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return PemReadStatus::Failed;
    };
    if (!source.seek(first.dataBegin))
        return fail(QStringLiteral("the file could not be read"));
    const qint64 size = source.size();
    const qint64 dataSize = std::max<qint64>(1, size - first.dataBegin);
    const qint64 pieceSize = options.pieceBytes > 0 ? options.pieceBytes : PieceSize;
    // A piece, after the unfinished line carried over from the one before:
    // never more than the longest line a measurement holds.
    std::vector<char> buffer(static_cast<std::size_t>(pieceSize + PemMaxDataLineBytes + 2));
    qsizetype carried = 0;
    qint64 done = 0;
    const auto wanted = std::size_t(first.dataLines);
    LineForm firstForm;
    bool ended = false;
    while (!ended && points.size() < wanted) {
        qint64 n = source.read(buffer.data() + carried, pieceSize);
        if (n < 0)
            return fail(QStringLiteral("the file could not be read"));
        ended = n == 0;
        if (const auto* ctrlZ =
                static_cast<const char*>(std::memchr(buffer.data() + carried, CtrlZ, std::size_t(n)))) {
            n = ctrlZ - (buffer.data() + carried);
            ended = true;
        }
        done += n;
        const char* p = buffer.data();
        const char* const end = p + carried + n;
        // Lines whose end is in the buffer, and the last one at the end.
        const char* lastEnd = end;
        if (!ended) {
            while (lastEnd > p && !isPemLineEnd(lastEnd[-1]))
                --lastEnd;
        }
        while (p < lastEnd && points.size() < wanted) {
            if (isPemLineEnd(*p)) {
                ++p;
                continue;
            }
            const char* const start = p;
            p = readDataLine(p, lastEnd, points.emplace_back());
            const bool last = points.size() == wanted && first.lastUnended;
            if (p - start > PemMaxDataLineBytes && !last)
                return fail(tooLongText(qsizetype(points.size())));
            if (points.size() == 1)
                firstForm = lineForm(start, p);
            if (last &&
                (p - start > PemMaxDataLineBytes || !wholeLastLine(lineForm(start, p), firstForm, wanted))) {
                points.pop_back();
                out.lastLineCut = true;
                ended = true;
                break;
            }
        }
        carried = end - lastEnd;
        // Only a file that changed since the first pass gets here.
        if (carried > PemMaxDataLineBytes && points.size() < wanted)
            return fail(QStringLiteral("the file changed while it was read"));
        std::memmove(buffer.data(), lastEnd, std::size_t(carried));
        if (options.progress && !ended) {
            PemReadProgress progress;
            progress.fileSize = size;
            progress.percent = int(std::min<qint64>(100, 20 + done * 80 / dataSize));
            progress.points = qsizetype(points.size());
            if (!options.progress(progress))
                return PemReadStatus::Cancelled;
        }
    }
    return PemReadStatus::Read;
}

PemReadStatus readSource(ByteSource& source, PemReadResult& out, QString* error,
                         const PemReadOptions& options)
{
    out = PemReadResult();
    FirstPass first;
    PemReadStatus status = readFirstPass(source, options, first, error);
    if (status != PemReadStatus::Read)
        return status;
    readHead(first.head, out);
    out.dataFound = first.dataFound;
    try {
        status = readPoints(source, options, first, out, error);
    } catch (const std::bad_alloc&) {
        if (error)
            *error = QStringLiteral("there is not enough memory to hold it");
        status = PemReadStatus::Failed;
    }
    if (status != PemReadStatus::Read) {
        out = PemReadResult();
        return status;
    }
    out.dataLineCount = qsizetype(out.points.size());
    out.head = std::move(first.head);
    out.textSize = first.textSize;
    return PemReadStatus::Read;
}

} // namespace

void parsePemBytes(QByteArrayView bytes, PemReadResult& out, const PemReadOptions& options)
{
    MemorySource source(bytes);
    readSource(source, out, nullptr, options);
}

PemReadStatus readPemFile(const QString& path, PemReadResult& out, QString* error,
                          const PemReadOptions& options)
{
    out = PemReadResult();
    QFile file;
    if (!openRegularFile(path, file, error))
        return PemReadStatus::Failed;
    FileSource source(file);
    PemReadStatus status = readSource(source, out, error, options);
    if (status == PemReadStatus::Read && file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        out = PemReadResult();
        return PemReadStatus::Failed;
    }
    if (status == PemReadStatus::Failed && error && file.error() != QFileDevice::NoError)
        *error = file.errorString();
    if (status == PemReadStatus::Read && !out.dataFound) {
        if (error)
            *error = QString::fromLatin1(PemNoDataSectionText);
        out = PemReadResult();
        status = PemReadStatus::Failed;
    }
    return status;
}

bool readPemFile(const QString& path, PemReadResult& out, QString* error)
{
    return readPemFile(path, out, error, PemReadOptions()) == PemReadStatus::Read;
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

namespace {

LineForm lineForm(const char* p, const char* const end)
{
    auto decimals = [](const char* from, const char* to) -> qsizetype {
        const char* const dot = std::find(from, to, '.');
        return dot == to ? -1 : to - dot - 1;
    };
    LineForm form;
    form.tab = std::find(p, end, '\t') != end;
    const PlainNumber time = parsePlainNumber(p, end);
    if (!time.ok)
        return form;
    if (time.stop == end) { // one column: the potential
        form.plain = true;
        form.potDecimals = decimals(p, end);
        return form;
    }
    if (*time.stop != '\t')
        return form;
    const PlainNumber pot = parsePlainNumber(time.stop + 1, end);
    if (!pot.ok || pot.stop != end)
        return form;
    form.plain = true;
    form.timeDecimals = decimals(p, time.stop);
    form.potDecimals = decimals(time.stop + 1, end);
    return form;
}

const char* readDataLine(const char* p, const char* const end, DataPoint& point)
{
    // The line as the program writes it: number, TAB, number, line end.
    const PlainNumber time = parsePlainNumber(p, end);
    if (time.ok && time.stop < end && *time.stop == '\t') {
        const PlainNumber pot = parsePlainNumber(time.stop + 1, end);
        if (pot.ok && (pot.stop == end || isPemLineEnd(*pot.stop))) {
            point.time = time.value;
            point.potential = pot.value;
            point.current = 0;
            return pot.stop;
        }
    }
    // Any other line: split at its first TAB (none: all of it is the
    // potential) and parse both texts in full.
    const char* const start = p;
    const char* tab = nullptr;
    for (; p < end && !isPemLineEnd(*p); ++p) {
        if (*p == '\t' && !tab)
            tab = p;
    }
    const std::string_view timeText =
        tab ? std::string_view(start, std::size_t(tab - start)) : std::string_view();
    const std::string_view potText = tab ? std::string_view(tab + 1, std::size_t(p - tab - 1))
                                         : std::string_view(start, std::size_t(p - start));
    const numtext::ParsedNumber timeNumber = numtext::parseNumber(timeText);
    point.time = timeNumber.ok() ? timeNumber.value : 0.0;
    point.current = timeNumber.ok() ? 0.0 : 1.0;
    point.potential = numtext::parseNumber(potText).value;
    return p;
}

} // namespace

void convertPemPoints(PemReadResult& in, double timeFactor, double potFactor, double period,
                      double currentValue, std::vector<DataPoint>& points)
{
    points = std::move(in.points);
    in.points = {};
    const std::size_t count = points.size();
    DataPoint* const data = points.data();
    for (std::size_t i = 0; i < count; ++i) {
        DataPoint& point = data[i];
        point.time = point.current == 0 ? point.time * timeFactor : double(i) * period;
        point.potential *= potFactor;
        point.current = currentValue;
    }
}

QStringList pemReadNotes(const QString& name, const PemReadResult& file)
{
    QStringList notes;
    if (file.lastLineCut)
        notes << QStringLiteral("the last line of %1 is cut off; %2 points were read")
                     .arg(name, numtext::intText(file.dataLineCount));
    if (file.appliedBadLineCount > 0) {
        QStringList numbers;
        for (const qsizetype line : file.appliedBadLines)
            numbers << numtext::intText(line);
        const qsizetype more = file.appliedBadLineCount - qsizetype(file.appliedBadLines.size());
        QString lines = numbers.size() == 1
            ? QStringLiteral("line %1").arg(numbers.constFirst())
            : QStringLiteral("lines %1").arg(numbers.join(QStringLiteral(", ")));
        if (more > 0)
            lines += QStringLiteral(" and %1 more").arg(numtext::intText(more));
        notes << QStringLiteral("%1: %2 of the record of applied currents (\"%[Applied]\") cannot be read; "
                                "the currents are taken from the program and the header instead")
                     .arg(name, lines);
    }
    return notes;
}

QString pemTextCutNote(const QString& name, const PemReadResult& file)
{
    const qsizetype cut = file.descriptionLinesCut + file.programLinesCut;
    if (cut == 1)
        return QStringLiteral(
                   "%1: a line of the description or the program was longer than %2 characters and "
                   "was cut there.")
            .arg(name)
            .arg(PemMaxTextLineLength);
    if (cut > 1)
        return QStringLiteral("%1: %2 lines of the description or the program were longer than %3 characters "
                              "and were cut there.")
            .arg(name)
            .arg(cut)
            .arg(PemMaxTextLineLength);
    return {};
}
