#include "textlines.h"

#include <algorithm>

qsizetype utf16Length(QByteArrayView utf8)
{
    // Only the ASCII fast path matters for speed: the data text is ASCII
    // except for its heading.
    qsizetype n = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    while (p < end) {
        const unsigned char c = *p;
        int len = 1;
        if (c >= 0xC2 && c <= 0xDF)
            len = 2;
        else if (c >= 0xE0 && c <= 0xEF)
            len = 3;
        else if (c >= 0xF0 && c <= 0xF4)
            len = 4;
        bool valid = end - p >= len;
        for (int i = 1; valid && i < len; ++i)
            valid = (p[i] & 0xC0) == 0x80;
        if (!valid)
            len = 1;
        // Strict checks (overlongs, surrogates) are left to the decoder; a
        // sequence it refuses may count differently, which only moves the
        // point where a text counts as too long by a few characters.
        n += len == 4 && valid ? 2 : 1;
        p += len;
    }
    return n;
}

QString expandTabs(QStringView line, int tabWidth)
{
    if (!line.contains(QLatin1Char('\t')))
        return line.toString();
    QString out;
    out.reserve(line.size() + tabWidth * 4);
    for (QChar c : line) {
        if (c == QLatin1Char('\t'))
            out.append(QString(tabWidth - out.size() % tabWidth, QLatin1Char(' ')));
        else
            out.append(c);
    }
    return out;
}

TextLines::TextLines(QByteArray utf8) : text_(std::move(utf8))
{
    // One pass: line starts, and each line's width in columns after TAB
    // expansion (continuation bytes take no column, a 4-byte sequence two).
    const auto* data = reinterpret_cast<const unsigned char*>(text_.constData());
    const qsizetype size = text_.size();
    starts_.push_back(0);
    qsizetype column = 0, widest = 0;
    for (qsizetype pos = 0; pos < size; ++pos) {
        const unsigned char c = data[pos];
        if (c == '\n') {
            widest = std::max(widest, column);
            column = 0;
            if (pos + 1 < size)
                starts_.push_back(pos + 1);
        } else if (c == '\t') {
            column += TabWidth - column % TabWidth;
        } else if (c == '\r' && pos + 1 < size && data[pos + 1] == '\n') {
        } else if ((c & 0xC0) != 0x80) {
            column += c >= 0xF0 ? 2 : 1;
        }
    }
    widest_ = int(std::min<qsizetype>(std::max(widest, column), 1 << 20));
}

QByteArrayView TextLines::rawLine(qsizetype i) const
{
    if (i < 0 || i >= lineCount())
        return {};
    const qsizetype start = starts_[std::size_t(i)];
    qsizetype end = i + 1 < lineCount() ? starts_[std::size_t(i + 1)] - 1 : text_.size();
    if (end > start && text_[end - 1] == '\n') // the last line's own end
        --end;
    if (end > start && text_[end - 1] == '\r')
        --end;
    return QByteArrayView(text_.constData() + start, end - start);
}

QString TextLines::line(qsizetype i) const { return expandTabs(QString::fromUtf8(rawLine(i)), TabWidth); }
