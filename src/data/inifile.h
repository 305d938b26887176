// A small INI file of our own: "[Section]" lines open a section, "key=value"
// lines hold settings. Everything the program does not touch (unknown keys
// and sections, comments, blank lines, lines without "=") is kept as it was,
// in its place. Section and key names are compared without regard to case and
// to blanks around them; a key's own spelling is kept when its value is
// replaced. The file is read as UTF-8 with Windows-1252 for bytes that are not
// UTF-8 and written as UTF-8 with CR LF line ends.
//
// Lines are classified so:
//   "[name]" (blanks around allowed)  a section header
//   any other line holding "="         a key: the text before the first "="
//                                      is its name (possibly empty), the rest
//                                      its value; blanks around name and
//                                      value are not part of them
//   anything else                      kept, but no key (comments, junk)
// Keys before the first section belong to no section and are never read.
// When a section occurs more than once, the first one is read and written.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <vector>

class IniFile {
public:
    // Reads the file; a missing file reads as empty. A file that exists but
    // cannot be read also reads as empty, and then save() refuses to replace
    // it (see loadError()).
    explicit IniFile(const QString& path);
    static IniFile fromBytes(QByteArrayView bytes, const QString& path = QString());

    const QString& path() const { return m_path; }
    // The system's reason when an existing file could not be read; else empty.
    const QString& loadError() const { return m_loadError; }

    // The value without blanks around it, or `def` when the section or key is
    // missing. Values longer than MaxValueLength characters are cut to that
    // length.
    QString readString(const QString& section, const QString& key, const QString& def) const;
    // Decimal with an optional sign, or hexadecimal after "$" or "0x" (up to
    // 32 bits, taken as two's complement); blanks around it are ignored.
    // `def` when missing or not such an integer.
    int readInteger(const QString& section, const QString& key, int def) const;
    // readInteger with default 1 or 0; true when not 0.
    bool readBool(const QString& section, const QString& key, bool def) const;
    // Key names of the section in file order, as they are spelled there,
    // duplicates included; whole names only, as many as fit into
    // MaxSectionKeyChars characters with one terminator counted per name.
    QStringList readSectionKeys(const QString& section) const;
    bool sectionExists(const QString& section) const;

    // Replaces an existing value in place or adds the key at the end of its
    // section, adding the section at the end of the file when needed.
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);
    // Removes the section (every occurrence of it) with all its lines.
    void eraseSection(const QString& section);
    // Replaces the section by one at the end of the file holding `keys` as
    // keys with empty values, in their order; no keys leave the section out.
    // The file is the same as after eraseSection() and writeString(section,
    // key, "") for each key in turn (so a key equal to an earlier one only
    // cuts that one's value), but in time linear in the number of keys.
    void replaceSectionKeys(const QString& section, const QStringList& keys);

    QByteArray toBytes() const;
    // Replaces the file atomically. On failure *error reads
    // "Unable to write to <path>: <reason>" and the file on disk is unchanged.
    bool save(QString* error) const;

    static constexpr qsizetype MaxValueLength = 2047;
    static constexpr qsizetype MaxSectionKeyChars = 16384;

private:
    IniFile() = default;
    void parse(QByteArrayView bytes);

    enum class Kind { Other, Section, Key };
    struct Line {
        QString text;
        Kind kind = Kind::Other;
        QString name;         // section or key name, blanks around it removed
        qsizetype eqPos = -1; // key lines: index of the first "="
    };
    static Line classify(QString text);
    qsizetype findSection(const QString& section) const;
    qsizetype sectionEnd(qsizetype header) const;
    qsizetype findKey(const QString& section, const QString& key) const;

    QString m_path;
    QString m_loadError;
    std::vector<Line> m_lines;
};
