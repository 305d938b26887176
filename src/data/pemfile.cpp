#include "pemfile.h"

#include "core/numbertext.h"
#include "filesave.h"
#include "textcodec.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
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
// only; where the kernel declines, nothing changes.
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

PemDataFormat pemDataFormat(const PemWriteInput& in)
{
    PemDataFormat format;
    format.timeFactor = in.timeFactor;
    format.potFactor = in.potFactor;
    format.timeDecimals = std::clamp(in.timeDecimals + 2, 0, 400);
    format.potDecimals = std::clamp(in.potDecimals + 2, 0, 400);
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
    appendLine(head, QStringLiteral("%[Data]"));

    QByteArray out = textcodec::encode(head);
    const qsizetype count = (in.points && in.pointCount > 0) ? in.pointCount : 0;
    if (count == 0)
        return out;

    // One buffer for all data lines, formatted in place. A line of ordinary
    // numbers takes some 20 bytes; room for the longest possible line is made
    // before each line.
    const PemDataFormat format = pemDataFormat(in);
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
        used = format.writeLine(buf + used, in.points[i]) - buf;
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

// Lines of the file as the reader sees them: a line ends at CR, an LF right
// after that CR belongs to the line end; an LF anywhere else is an ordinary
// character. The file has ended once every byte has been taken.
class LineReader {
public:
    LineReader(const QByteArray& bytes, qsizetype pos)
        : m_data(bytes.constData()), m_pos(pos), m_end(bytes.size()) {}

    bool atEnd() const { return m_pos >= m_end; }
    qsizetype pos() const { return m_pos; }

    std::string_view next()
    {
        const char* start = m_data + m_pos;
        const auto* cr = static_cast<const char*>(std::memchr(start, '\r', std::size_t(m_end - m_pos)));
        if (!cr) {
            m_pos = m_end;
            return {start, std::size_t(m_data + m_end - start)};
        }
        m_pos = cr - m_data + 1;
        if (m_pos < m_end && m_data[m_pos] == '\n')
            ++m_pos;
        return {start, std::size_t(cr - start)};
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

QString lineText(std::string_view line) { return textcodec::decode(QByteArrayView(line.data(), qsizetype(line.size()))); }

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

// Passes 2 and 3. After the section line, every line up to and including the
// first one holding "%[" (or up to the end) is taken without its first
// character; then the last line taken is dropped again, which normally is the
// next section line.
bool readTextSection(const QByteArray& bytes, std::string_view section, QStringList& lines)
{
    lines.clear();
    const qsizetype start = afterSection(bytes, section);
    if (start < 0)
        return false;
    LineReader reader(bytes, start);
    while (!reader.atEnd()) {
        const std::string_view line = reader.next();
        lines.append(withoutFirstCharacter(lineText(line)));
        if (line.find("%[") != std::string_view::npos)
            break;
    }
    if (!lines.isEmpty())
        lines.removeLast();
    return true;
}

void readDataLines(PemReadResult& out)
{
    const qsizetype start = afterSection(out.bytes, "%[Data]");
    out.dataFound = start >= 0;
    out.dataBegin = start >= 0 ? start : out.bytes.size();
    out.dataLineCount = 0;
    // Every CR ends a line (an LF after it belongs to that end); bytes after
    // the last line end form one more line.
    const char* const begin = out.bytes.constData() + out.dataBegin;
    const char* const end = out.bytes.constData() + out.bytes.size();
    const qsizetype crs = std::count(begin, end, '\r');
    const char* tail = end;
    while (tail > begin && tail[-1] != '\r')
        --tail;
    if (tail > begin && tail < end && *tail == '\n')
        ++tail;
    out.dataLineCount = crs + (tail < end ? 1 : 0);
}

void parseOwned(QByteArray bytes, PemReadResult& out)
{
    out = PemReadResult();
    if (const auto* ctrlZ = static_cast<const char*>(std::memchr(bytes.constData(), CtrlZ, std::size_t(bytes.size()))))
        bytes.truncate(ctrlZ - bytes.constData());
    out.bytes = std::move(bytes);
    readSetup(out.bytes, out);
    out.infoFound = readTextSection(out.bytes, "%[Info]", out.description);
    out.programFound = readTextSection(out.bytes, "%[Program]", out.program);
    readDataLines(out);
}

// The file in one buffer, read with one call where its size is known.
QByteArray readWholeFile(QFile& file)
{
    const qint64 size = file.size();
    if (size <= 0 || size > std::numeric_limits<qsizetype>::max() / 2)
        return file.readAll(); // size unknown (a device) or absurd: let Qt grow the buffer
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    adviseHugePages(bytes.data(), std::size_t(size));
    qsizetype got = 0;
    while (got < bytes.size()) {
        const qint64 n = file.read(bytes.data() + got, bytes.size() - got);
        if (n <= 0)
            break;
        got += qsizetype(n);
    }
    bytes.truncate(got);
    if (got == qsizetype(size) && file.error() == QFileDevice::NoError)
        bytes += file.readAll(); // whatever was appended since size() was taken
    return bytes;
}

} // namespace

void parsePemBytes(QByteArrayView bytes, PemReadResult& out)
{
    parseOwned(bytes.toByteArray(), out);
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
    QByteArray bytes = readWholeFile(file);
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return false;
    }
    parseOwned(std::move(bytes), out);
    return true;
}

void convertPemPoints(const PemReadResult& in, double timeFactor, double potFactor, double period,
                      double currentValue, std::vector<TDataPoint>& points)
{
    points.clear();
    if (points.capacity() < std::size_t(in.dataLineCount)) {
        points.reserve(std::size_t(in.dataLineCount));
        adviseHugePages(points.data(), points.capacity() * sizeof(TDataPoint));
    }
    // One scan over the data lines finds both the line end and the first TAB.
    const char* p = in.bytes.constData() + in.dataBegin;
    const char* const end = in.bytes.constData() + in.bytes.size();
    for (qsizetype index = 0; p < end; ++index) {
        const char* const start = p;
        const char* tab = nullptr;
        for (; p < end && *p != '\r'; ++p) {
            if (*p == '\t' && !tab)
                tab = p;
        }
        const char* const lineEnd = p;
        if (p < end && ++p < end && *p == '\n')
            ++p;
        const std::string_view timeText = tab ? std::string_view(start, std::size_t(tab - start)) : std::string_view();
        const std::string_view potText =
            tab ? std::string_view(tab + 1, std::size_t(lineEnd - tab - 1)) : std::string_view(start, std::size_t(lineEnd - start));
        const numtext::ParsedNumber time = numtext::parseNumber(timeText);
        const numtext::ParsedNumber pot = numtext::parseNumber(potText);
        TDataPoint& point = points.emplace_back();
        point.Time = time.ok() ? time.value * timeFactor : double(index) * period;
        point.Current = currentValue;
        point.Potential = pot.value * potFactor;
    }
}
