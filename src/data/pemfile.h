// The .pem measurement file: a header of "%" comment lines with what the main
// window showed when the file was written (axes, period, damping, current),
// the description and the current program, then one "time<TAB>potential"
// line per point. Lines are written with CR LF; on reading, CR LF, CR and LF
// alone all end a line.
//
// Writing turns the window's texts and the point store into bytes. Reading
// makes four passes over the file, each from its start, exactly as old files
// expect: header fields, description, program, points. The reader hands back
// what it found; the window applies it (sets its fields, selects unit rows,
// runs its conversions) and then converts the data lines into points.
#pragma once

#include "core/appliedrecord.h"
#include "core/curvesnapshot.h"
#include "core/datapoint.h"
#include "core/fieldtexts.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class QSaveFile;

// Texts of the header fields exactly as they stand in the window: edit texts
// and the selected unit rows' texts (empty for a selector without selection).
using PemHeaderTexts = MeasurementFieldTexts;

// The data lines are the curve's stored points (not damped) in its axis
// units (axes.TimeFactor, axes.PotFactor) with two decimals more than its
// axes show; the curve's damping and unit texts are not written (the header
// carries the field texts).
struct PemWriteInput {
    PemHeaderTexts header;
    QStringList description; // Memo1, one entry per line
    QStringList program;     // Memo2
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
    char* writeLine(char* out, const TDataPoint& point) const;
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
    // Pass 1: the line "%[Setup]" was found. The assignments are in file
    // order; a field may occur more than once (the last one wins when
    // applied in order). A unit text selects the selector row whose text
    // equals it exactly; a text matching no row leaves the selection alone.
    bool setupFound = false;
    std::vector<std::pair<PemField, QString>> assignments;

    // Pass 2 and 3: "%[Info]" / "%[Program]" found, and the lines restored.
    // A line longer than PemMaxTextLineLength characters is cut to that
    // length; the counts say how many lines were cut.
    bool infoFound = false;
    QStringList description;
    bool programFound = false;
    QStringList program;
    qsizetype descriptionLinesCut = 0;
    qsizetype programLinesCut = 0;

    // "%[Applied]": what the run applied, entry by entry (lines that are no
    // entry, and entries out of time order, are left out). None in a file
    // written before files kept it.
    bool appliedFound = false;
    AppliedRecord applied;

    // Pass 4: "%[Data]" found. The data lines stay in `bytes` (the file up to
    // its end or its first Ctrl-Z) from offset dataBegin on; convertPemPoints
    // turns them into points. Every data line that holds anything is one
    // point and an empty line is none, so dataLineCount is the point count
    // the file gives. The bytes are the whole file: drop the result once the
    // points are converted.
    bool dataFound = false;
    QByteArray bytes;
    qsizetype dataBegin = 0;
    qsizetype dataLineCount = 0;
};

// The longest description or program line a file hands to the window, in
// characters. Typed lines are far shorter; a text box given one line of
// megabytes stops answering for many seconds.
inline constexpr qsizetype PemMaxTextLineLength = 10000;

// Reads the file at `path`. False with the system's reason in *error when it
// cannot be opened or read; `out` is then left empty.
bool readPemFile(const QString& path, PemReadResult& out, QString* error);

// The same passes over bytes in memory. Takes any bytes at all.
void parsePemBytes(QByteArrayView bytes, PemReadResult& out);

// Fills `points` (replacing its contents) with one point per data line, the
// line split at its first TAB (a line without one is all potential text):
// Time = time text × timeFactor, or index × period when the time text is not
// a valid number; Potential = potential text × potFactor as the parser gives
// it (0 for text that is not a number); Current = currentValue. Points that
// already has room for dataLineCount points allocates nothing here, so a
// caller that reserves first meets any lack of memory before it changes a
// thing.
void convertPemPoints(const PemReadResult& in, double timeFactor, double potFactor, double period,
                      double currentValue, std::vector<TDataPoint>& points);
