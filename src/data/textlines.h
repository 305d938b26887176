// Line access into a long UTF-8 text without turning the whole of it into a
// QString: an index of where each line starts, and each line decoded on
// request with its TABs expanded. The read-only text view draws only the
// lines in sight through it.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

// Length of a UTF-8 text in UTF-16 code units (the characters a text area
// counts), without decoding it. Invalid bytes count one each, as the decoder
// turns each into one replacement character.
qsizetype utf16Length(QByteArrayView utf8);

// The text with each TAB replaced by blanks up to the next multiple of
// `tabWidth` columns (one column per UTF-16 unit).
QString expandTabs(QStringView line, int tabWidth);

class TextLines {
public:
    // Wide enough that the data text's heading ("Point nr", 8 characters)
    // and its numbers reach the same tab stops, so the columns line up.
    static constexpr int TabWidth = 16;

    TextLines() = default;
    // Lines end at "\n"; a "\r" before it belongs to the line end. A text
    // that ends with a line end has no empty line after it; an empty text
    // has one empty line.
    explicit TextLines(QByteArray utf8);

    const QByteArray& text() const { return text_; }
    qsizetype lineCount() const { return qsizetype(starts_.size()); }
    // Line i as shown: decoded, TABs expanded. Empty for an index outside.
    QString line(qsizetype i) const;
    // Widest line in columns after TAB expansion (UTF-16 units).
    int widestColumns() const { return widest_; }

private:
    QByteArrayView rawLine(qsizetype i) const;

    QByteArray text_;
    std::vector<qsizetype> starts_;
    int widest_ = 0;
};
