// The .pem measurement file: a header of "%" comment lines with what the main
// window showed when the file was written (axes, period, damping, current),
// the description and the current program, then one "time<TAB>potential"
// line per point. Lines are written with CR LF; on reading, CR LF, CR and LF
// alone all end a line.
//
// Writing turns the window's texts and the point store into bytes. Reading
// streams the file: the header's sections (up to "%[Data]") are read from
// the head, each by its own reader, and the data lines become points in the
// file's own numbers. The reader hands back what it found; the window
// applies it (sets its fields, selects unit rows, runs its conversions) and
// then converts the points to its units in place.
#pragma once

#include "core/appliedrecord.h"
#include "core/curvesnapshot.h"
#include "core/datapoint.h"
#include "core/fieldtexts.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

class QSaveFile;

// Texts of the header fields exactly as they stand in the window: edit texts
// and the selected unit rows' texts (empty for a selector without selection).
using PemHeaderTexts = MeasurementFieldTexts;

// The data lines are the curve's stored points (not damped) in its axis
// units (axes.timeFactor, axes.potFactor) with two decimals more than its
// axes show; the curve's damping and unit texts are not written (the header
// carries the field texts).
struct PemWriteInput {
    PemHeaderTexts header;
    QStringList description; // descriptionMemo, one entry per line
    QStringList program;     // programMemo
    CurveSnapshot curve;
    // What the run applied: written as the section "%[Applied]" between the
    // program and the data when there is any.
    AppliedRecord applied;
};

// The numbers of the data lines: Time / timeFactor and Potential / potFactor
// in fixed notation, a TAB between them, CR LF after. The file carries two
// decimals more than the axes show.
struct PemDataFormat {
    double timeFactor = 1.0;
    double potFactor = 1.0;
    int timeDecimals = 2; // decimals written
    int potDecimals = 2;

    // Room one line can need at most (a double in fixed notation has up to
    // 309 digits before the point).
    qsizetype longestLine() const;
    // Writes the line of `point` at `out`, which has longestLine() bytes of
    // room, and returns the end of what was written.
    char* writeLine(char* out, const DataPoint& point) const;
};

// The data lines' format of a file written with the factors and decimals of `axes`.
PemDataFormat pemDataFormat(const AxisState& axes);

// The whole file as written.
QByteArray pemFileBytes(const PemWriteInput& in);

// Writes the file atomically: on failure the previous file stays whole and
// *error holds the system's reason.
bool writePemFile(const QString& path, const PemWriteInput& in, QString* error);
// The same through a given QSaveFile (already naming the target).
bool writePemFile(QSaveFile& file, const PemWriteInput& in, QString* error);

// A header value found by reading, in the order the reader found it.
enum class PemField {
    TimeMin,
    TimeMax,
    TimeUnit,
    PotMin,
    PotMax,
    PotUnit,
    Period,
    PeriodUnit,
    Damping,
    DampingUnit,
    Current,
    CurrentUnit,
};

struct PemReadResult {
    // "%[Setup]" was found. The assignments are in file order; a field may
    // occur more than once (the last one wins when applied in order). A unit
    // text selects the selector row whose text equals it exactly; a text
    // matching no row leaves the selection alone.
    bool setupFound = false;
    std::vector<std::pair<PemField, QString>> assignments;

    // "%[Info]" / "%[Program]" found, and the lines restored. A line longer
    // than PemMaxTextLineLength characters is cut to that length; the counts
    // say how many lines were cut.
    bool infoFound = false;
    QStringList description;
    bool programFound = false;
    QStringList program;
    qsizetype descriptionLinesCut = 0;
    qsizetype programLinesCut = 0;

    // "%[Applied]": what the run applied, entry by entry. None in a file
    // written before files kept it. A line that is no entry (a bad number,
    // NaN, a time before the entry above it) leaves the record empty, as
    // if the file kept none, and its line number (of the file, from 1) is
    // listed: the first PemListedBadLines of them, and how many in all.
    bool appliedFound = false;
    AppliedRecord applied;
    std::vector<qsizetype> appliedBadLines;
    qsizetype appliedBadLineCount = 0;

    // "%[Data]" found, and one point for every data line after it that holds
    // anything (an empty line is none). The points still hold the file's own
    // numbers, in its units: Time and Potential as written, and Current 1
    // where the time text is not a valid number (else 0). convertPemPoints
    // makes them the measurement's points once the header has given the
    // units, the period and the current.
    bool dataFound = false;
    std::vector<DataPoint> points;
    qsizetype dataLineCount = 0; // points.size() as read
    // The last data line was cut off (no line end, and not in the form of
    // the first data line, or longer than any measurement line): it is no
    // point. A journal's unended last line, left out on request, is not
    // counted here.
    bool lastLineCut = false;

    // The file up to the end of its "%[Data]" line (all of it without one),
    // and the size of its text (up to its first Ctrl-Z, less a last line
    // left out on request).
    QByteArray head;
    qint64 textSize = 0;
};

// How far a read has come, for a progress window.
struct PemReadProgress {
    qint64 fileSize = 0;  // bytes; 0 when the size is not known
    int percent = 0;      // of the whole read, 0 to 100
    qsizetype points = 0; // points read so far
};

struct PemReadOptions {
    // Called after each piece of the file (a megabyte); false stops the read.
    std::function<bool(const PemReadProgress&)> progress;
    // A last data line without its line end is left out: the journal's
    // last line may have been cut short by a power cut. Otherwise such a
    // line is kept only when it is whole (see PemReadResult::lastLineCut).
    bool dropUnendedLastLine = false;
    // The size of the pieces the file is read in (a megabyte unless set):
    // tests and fuzzing make it small so that lines cross pieces.
    qint64 pieceBytes = 0;
};

enum class PemReadStatus { Read, Failed, Cancelled };

// Bounds of reading, so that any file costs time in proportion to its size
// and memory in proportion to its points:
// - the head (everything up to "%[Data]") is held while it is read: a
//   file whose first PemMaxHeadBytes hold no "%[Data]" line is refused.
//   That leaves room for a record of applied changes of over a million
//   lines, each of which costs one AppliedChange (48 bytes, two points);
// - a data line the program writes is at most some 1,500 bytes (the
//   longest numbers at the most decimals): a data line longer than
//   PemMaxDataLineBytes is refused, at once when it crosses a piece, except
//   as the last line without a line end, which is cut off;
// - of a "%[Setup]" line only the first PemSetupLineBytes are looked at,
//   of a "%[Applied]" line no more than PemAppliedLineBytes.
inline constexpr qsizetype PemMaxHeadBytes = qsizetype(64) << 20;
inline constexpr qsizetype PemMaxDataLineBytes = 65536;
inline constexpr std::size_t PemSetupLineBytes = 65536;
inline constexpr std::size_t PemAppliedLineBytes = 1000;
inline constexpr std::size_t PemListedBadLines = 10;

// The answer to a file that has no "%[Data]" line, wherever it is read.
inline const char* const PemNoDataSectionText = "it is not a measurement file (no data section)";

// The longest description or program line a file hands to the window, in
// characters. Typed lines are far shorter; a text box given one line of
// megabytes stops answering for many seconds.
inline constexpr qsizetype PemMaxTextLineLength = 10000;

// Reads the file at `path` in two streaming passes, each a megabyte at a
// time: the first finds the head (the header sections, each read by its
// own reader, looked up by its section line) and counts the data lines;
// the second reads exactly that many points into room made once. So the
// memory a read needs is the points and a few megabytes, whatever the
// file's size. Sections are looked for in the head only, before "%[Data]".
// Only a regular file is opened (data/regularfile.h). A file without a
// "%[Data]" line fails with PemNoDataSectionText.
// Failed: the system's reason in *error; Cancelled: the progress callback
// said stop. In both cases `out` is left empty.
PemReadStatus readPemFile(const QString& path, PemReadResult& out, QString* error,
                          const PemReadOptions& options);
// The same without progress: true when read.
bool readPemFile(const QString& path, PemReadResult& out, QString* error);

// The same reading over bytes in memory. Takes any bytes at all; a head
// without "%[Data]" is read as far as it goes (dataFound false).
void parsePemBytes(QByteArrayView bytes, PemReadResult& out, const PemReadOptions& options = {});

// Makes the points read (taken from `in`, which is left without them) the
// measurement's, in place: Time = the time number × timeFactor, or index ×
// period where the time text is not a valid number; Potential = the
// potential number × potFactor (0 for text that is not a number); Current =
// currentValue. Nothing is allocated here.
void convertPemPoints(PemReadResult& in, double timeFactor, double potFactor, double period,
                      double currentValue, std::vector<DataPoint>& points);

// What the user is told about a file that was read: its last line cut off
// ("the last line of NAME is cut off; N points were read"), record lines
// that could not be read. One text per thing, none when all is well.
QStringList pemReadNotes(const QString& name, const PemReadResult& file);
// Description and program lines longer than PemMaxTextLineLength were cut
// while reading: what the window tells once per file ("" when none was).
QString pemTextCutNote(const QString& name, const PemReadResult& file);
