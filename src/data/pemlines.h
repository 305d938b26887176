// The lines of a measurement file as its readers see them, and the lines
// that open its sections.
#pragma once

#include <QByteArrayView>
#include <array>
#include <string_view>

// The section lines that readers of the format look for, in file order.
inline constexpr std::array<std::string_view, 4> PemSectionLines{"%[Setup]", "%[Info]", "%[Program]",
                                                                 "%[Data]"};

inline bool isPemLineEnd(char c) { return c == '\r' || c == '\n'; }

// Lines of a text as the reader sees them: a line ends at CR LF, at a CR
// alone or at an LF alone, so files written on any platform read alike. The
// text has ended once every byte has been taken.
class LineReader {
public:
    LineReader(QByteArrayView bytes, qsizetype pos) : m_data(bytes.data()), m_pos(pos), m_end(bytes.size()) {}

    bool atEnd() const { return m_pos >= m_end; }
    qsizetype pos() const { return m_pos; }

    std::string_view next()
    {
        const qsizetype start = m_pos;
        qsizetype end = start;
        while (end < m_end && !isPemLineEnd(m_data[end]))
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
