/*
 * Keeps an INI file as a vector of classified lines, so that everything the program leaves alone
 * is written back unchanged. The constructor or fromBytes fills the lines through parse and
 * classify. Every read and write finds its target with findSection, sectionEnd and findKey, which
 * scan from the top and take the first match. Writers edit or insert lines in place, and save
 * serialises them with toBytes, replacing the file only when loading recorded no error.
 */
#include "inifile.h"

#include "core/filesave.h"
#include "textcodec.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cstdint>

namespace {

bool sameName(const QString& a, QStringView b)
{
    // Only b is trimmed: stored names were trimmed by classify, but the name being looked up may
    // not be.
    return QStringView(a).compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

bool parseInteger(QStringView t, int& result)
{
    t = t.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        negative = t[i++] == u'-';
    bool hex = false;
    if (i < t.size() && t[i] == u'$') {
        hex = true;
        ++i;
    } else if (i + 1 < t.size() && t[i] == u'0' && (t[i + 1] == u'x' || t[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    // A sign or prefix with no digits after it is not a number.
    if (i >= t.size())
        return false;
    // Decimal allows one more for a negative value so that "-2147483648" fits; hexadecimal takes
    // any 32-bit pattern.
    const std::uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 2147483648ull : 2147483647ull);
    std::uint64_t acc = 0;
    for (; i < t.size(); ++i) {
        const int d =
            hex ? hexDigit(t[i]) : (t[i].isDigit() && t[i].unicode() < 128 ? t[i].unicode() - '0' : -1);
        if (d < 0)
            return false;
        acc = acc * (hex ? 16 : 10) + std::uint64_t(d);
        if (acc > limit)
            return false;
    }
    const std::uint32_t bits = static_cast<std::uint32_t>(acc);
    // Negation works on the unsigned bits: "$FFFFFFFF" gives -1 and "-2147483648" gives INT_MIN.
    result = static_cast<std::int32_t>(negative ? 0u - bits : bits);
    return true;
}

} // namespace

IniFile::IniFile(const QString& path) : m_path(path)
{
    QFile file(path);
    // A missing file leaves no lines and no load error, so save() may create it.
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        m_loadError = file.errorString();
        return;
    }
    const QByteArray bytes = file.readAll();
    // A read error after a successful open also blocks save(), since the lines would be
    // incomplete.
    if (file.error() != QFileDevice::NoError) {
        m_loadError = file.errorString();
        return;
    }
    parse(bytes);
}

IniFile IniFile::fromBytes(QByteArrayView bytes, const QString& path)
{
    IniFile ini;
    ini.m_path = path;
    ini.parse(bytes);
    return ini;
}

void IniFile::parse(QByteArrayView bytes)
{
    // A byte-order mark from a text editor is not part of the first line.
    while (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    // Lines end in CR LF, LF or CR alike: the file may have been edited anywhere.
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    while (start < n) {
        qsizetype end = start;
        while (end < n && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        m_lines.push_back(classify(textcodec::decode(bytes.sliced(start, end - start))));
        // A CR directly followed by LF is one line end, and a lone CR or LF is one too, so
        // "a\r\rb" yields "a", an empty line and "b"; a final line end adds no empty line.
        if (end < n && bytes[end] == '\r' && end + 1 < n && bytes[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
}

IniFile::Line IniFile::classify(QString text)
{
    Line line;
    const QStringView t = QStringView(text).trimmed();
    // The header test comes first, so "[x]=1" is a section, not a key.
    if (t.size() >= 2 && t.front() == u'[' && t.back() == u']') {
        line.kind = Kind::Section;
        line.name = t.sliced(1, t.size() - 2).trimmed().toString();
    } else if (const qsizetype eq = text.indexOf(QLatin1Char('=')); eq >= 0) {
        line.kind = Kind::Key;
        // eqPos indexes the untrimmed text, which later slices and edits rely on.
        line.eqPos = eq;
        line.name = QStringView(text).left(eq).trimmed().toString();
    }
    line.text = std::move(text);
    return line;
}

qsizetype IniFile::findSection(const QString& section) const
{
    for (qsizetype i = 0; i < qsizetype(m_lines.size()); ++i) {
        if (m_lines[i].kind == Kind::Section && sameName(m_lines[i].name, section))
            return i;
    }
    return -1;
}

qsizetype IniFile::sectionEnd(qsizetype header) const
{
    qsizetype i = header + 1;
    // A section runs until the next header or the end of the lines.
    while (i < qsizetype(m_lines.size()) && m_lines[i].kind != Kind::Section)
        ++i;
    return i;
}

qsizetype IniFile::findKey(const QString& section, const QString& key) const
{
    const qsizetype header = findSection(section);
    if (header < 0)
        return -1;
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        if (m_lines[i].kind == Kind::Key && sameName(m_lines[i].name, key))
            return i;
    }
    return -1;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    const qsizetype i = findKey(section, key);
    if (i < 0)
        return def;
    const Line& line = m_lines[i];
    // Blanks around a value are not part of it, as around a name: a
    // hand-edited "Time units = min" selects "min".
    return QStringView(line.text).sliced(line.eqPos + 1).trimmed().left(MaxValueLength).toString();
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const
{
    const qsizetype i = findKey(section, key);
    if (i < 0)
        return def;
    const Line& line = m_lines[i];
    int value = 0;
    // A value that is not a whole integer gives def rather than a partial parse: "12abc" gives
    // def.
    return parseInteger(QStringView(line.text).sliced(line.eqPos + 1), value) ? value : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const
{
    // Any non-zero integer reads as true; a value that is not an integer gives def.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

QStringList IniFile::readSectionKeys(const QString& section) const
{
    QStringList keys;
    const qsizetype header = findSection(section);
    if (header < 0)
        return keys;
    const qsizetype end = sectionEnd(header);
    qsizetype used = 0;
    for (qsizetype i = header + 1; i < end; ++i) {
        const Line& line = m_lines[i];
        if (line.kind != Kind::Key)
            continue;
        // Each name costs its characters plus one; the first name that would pass the limit ends
        // the list, so later shorter names are not taken.
        if (used + line.eqPos + 1 > MaxSectionKeyChars)
            break;
        used += line.eqPos + 1;
        // The name is the raw text before "=", blanks included.
        keys.append(line.text.left(line.eqPos));
    }
    return keys;
}

bool IniFile::sectionExists(const QString& section) const { return findSection(section) >= 0; }

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    if (const qsizetype i = findKey(section, key); i >= 0) {
        Line& line = m_lines[i];
        // The text up to and including "=" is kept, so the key's spelling and blanks stay and only
        // the value changes.
        line.text = line.text.left(line.eqPos + 1) + value;
        return;
    }
    const QString text = key + QLatin1Char('=') + value;
    const qsizetype header = findSection(section);
    if (header < 0) {
        // A new section is kept apart from non-blank preceding text by one empty line.
        if (!m_lines.empty() && !m_lines.back().text.trimmed().isEmpty())
            m_lines.push_back(classify(QString()));
        m_lines.push_back(classify(QLatin1Char('[') + section + QLatin1Char(']')));
        m_lines.push_back(classify(text));
        return;
    }
    // After the section's last line that is not blank, so that a blank line
    // before the next section stays where it was.
    qsizetype at = sectionEnd(header);
    // The search stops at header + 1, so the key never goes before the header.
    while (at > header + 1 && m_lines[at - 1].text.trimmed().isEmpty())
        --at;
    m_lines.insert(m_lines.begin() + at, classify(text));
}

void IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::eraseSection(const QString& section)
{
    std::vector<Line> kept;
    kept.reserve(m_lines.size());
    bool erasing = false;
    for (Line& line : m_lines) {
        // Each header switches erasing on or off, so lines before the first section are always
        // kept and every occurrence of the section goes.
        if (line.kind == Kind::Section)
            erasing = sameName(line.name, section);
        if (!erasing)
            kept.push_back(std::move(line));
    }
    m_lines = std::move(kept);
}

void IniFile::replaceSectionKeys(const QString& section, const QStringList& keys)
{
    eraseSection(section);
    if (keys.isEmpty())
        return;
    if (!m_lines.empty() && !m_lines.back().text.trimmed().isEmpty())
        m_lines.push_back(classify(QString()));
    m_lines.push_back(classify(QLatin1Char('[') + section + QLatin1Char(']')));
    // Key lines of the new section by their name, folded as sameName()
    // compares them. A key given is looked up whole (blanks around it
    // removed); a key holding "=" never matches, since names hold none.
    QHash<QString, qsizetype> byName;
    byName.reserve(keys.size());
    for (const QString& key : keys) {
        // A repeated key cuts the value of the first line of that name, as writeString with ""
        // would; a line added from a key holding "=" can have a value to cut.
        const auto found = byName.constFind(key.trimmed().toCaseFolded());
        if (found != byName.cend()) {
            Line& line = m_lines[std::size_t(*found)];
            line.text.truncate(line.eqPos + 1);
            continue;
        }
        m_lines.push_back(classify(key + QLatin1Char('=')));
        // Lookups find the first line of a name, as findKey() does.
        const QString name = m_lines.back().name.toCaseFolded();
        if (!byName.contains(name))
            byName.insert(name, qsizetype(m_lines.size() - 1));
    }
}

QByteArray IniFile::toBytes() const
{
    QString text;
    for (const Line& line : m_lines) {
        text += line.text;
        // Every line, the last included, ends in CR LF.
        text += QLatin1StringView("\r\n");
    }
    return textcodec::encode(text);
}

bool IniFile::save(QString* error) const
{
    QString reason = m_loadError;
    // A recorded load error blocks writing without touching the file and becomes the reason in the
    // message.
    if (reason.isEmpty() && saveBytes(m_path, toBytes(), &reason))
        return true;
    if (error)
        *error = QStringLiteral("Unable to write to %1: %2").arg(m_path, reason);
    return false;
}
