// The run journal: a .pem file that a measurement run writes as it goes, so
// that a crash, a killed process or a power cut does not take the points
// with it.
//
// At Run the journal gets the header a save would write at that moment and
// no points; every acquisition tick then appends the points it stored, in
// the data file's own line format, with one write call. What is written
// reaches the disk (fdatasync) at most once a second and at least once a
// second while something is pending, so a killed process loses nothing that
// a finished tick stored and a power cut at most the last second. At Stop
// the header is brought up to date (description, program, period, damping
// and current as they stand then) by an atomic rewrite. The journal is
// always a .pem file the ordinary reader opens.
//
// The set-point changes of the run (its "%[Applied]" section) cannot be
// appended to a file whose data come last: during the run they go, line by
// line as the section holds them, to a file beside the journal (its name
// with ".applied" added), forced to the disk with the points. At Stop the
// rewritten header holds them all and that file goes; after a crash the
// recovery reads both.
//
// The time and potential axis lines keep the texts they had at Run for the
// whole run: the data lines are written in those units and decimals, and a
// header that named other ones would make the reader scale them wrongly.
#pragma once

#include "core/datapoint.h"
#include "pemfile.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <functional>
#include <span>
#include <vector>

// The journal of the program whose settings file lies in `settingsFolder`
// (with or without its final separator): "stepvane-journal.pem" beside it,
// for the window and `stepvane measure` alike.
QString runJournalPath(const QString& settingsFolder);

// The journal's way to the disk: the system's write(2) and fdatasync(2) on a
// file descriptor. Tests put a slow, stalled or failing disk in its place.
class JournalDisk {
public:
    virtual ~JournalDisk() = default;
    // As write(2): the bytes taken, or -1 with errno set.
    virtual qint64 write(int fd, const char* data, qint64 size);
    // As fdatasync(2): 0, or -1 with errno set.
    virtual int sync(int fd);
    // The system's disk, shared by every journal that names no other.
    static JournalDisk& system();
};

class RunJournal {
public:
    // Milliseconds from any origin, never going backwards.
    using Clock = std::function<qint64()>;

    // Longest time written data may wait before it is forced to the disk.
    static constexpr qint64 SyncIntervalMs = 1000;

    // A journal at `path`. Nothing is touched on disk until start(). Its
    // points and changes go to the disk through `disk` (the system's when
    // none), which outlives the journal.
    explicit RunJournal(QString path, Clock clock = {}, JournalDisk* disk = nullptr);
    ~RunJournal(); // closes the file and leaves it where it is

    RunJournal(const RunJournal&) = delete;
    RunJournal& operator=(const RunJournal&) = delete;

    const QString& path() const { return path_; }
    // Appends go to the file (from start() until finish(), remove() or a failure).
    bool isOpen() const { return file_.isOpen(); }
    // Points written so far.
    qint32 journalled() const { return journalled_; }

    // Replaces the journal (atomically) by the file `in` describes, header
    // and points, and keeps it open for appending. The data lines' format of
    // `in` holds until the journal is started again.
    bool start(const PemWriteInput& in, QString* error);

    // Writes `points`, the ones that follow those written so far, with one
    // write call, then forces the file to the disk when the last time is
    // SyncIntervalMs ago. Called with nothing new it only does the latter.
    // False with the system's reason after a failed write, or when the
    // journal is closed; a failed write closes it (the lines already
    // written stay).
    bool appendPoints(std::span<const DataPoint> points, QString* error);
    // The two halves of appendPoints(): the points written with one write
    // call and no sync, and the sync when it is due.
    bool writePoints(std::span<const DataPoint> points, QString* error);
    bool syncIfDue(QString* error);
    // Writes set-point changes made since the header's (or the last ones
    // appended) to the file beside the journal, with one write call;
    // forced to the disk with the points.
    bool appendChanges(std::span<const AppliedChange> changes, QString* error);

    // Ends appending: forces what is written to the disk and, where `now`
    // gives another header than the one written (except the two axis lines,
    // kept from start()), rewrites the header atomically. `now`'s points are
    // not looked at.
    bool finish(const PemWriteInput& now, QString* error);

    // Closes and deletes the journal file (and the changes beside it).
    // False when a file there could not be deleted.
    bool remove();
    // Closes the files and leaves them where they are.
    void close();

    // Bytes written at start() before the points (the header).
    qsizetype headerSize() const { return header_.size(); }
    // Times the file was forced to the disk since it was made.
    qint64 syncCount() const { return syncCount_; }
    // Whether written data waits to be forced to the disk, and the time on
    // the clock by which it is due: a second after the last sync returned.
    bool syncPending() const { return pending_; }
    qint64 syncDue() const { return lastSync_ + SyncIntervalMs; }

private:
    bool sync(QString* error);
    bool removeChanges(QString* error);
    qint64 now() const { return clock_ ? clock_() : elapsed_.elapsed(); }
    void fail(QString* error, const QString& reason);
    bool writeAll(QFile& file, const char* data, qint64 size, QString* error);

    QString path_;
    Clock clock_;
    JournalDisk* disk_;
    QElapsedTimer elapsed_;
    QFile file_;
    QFile changes_;     // the set-point changes since start(), beside the journal
    QByteArray header_; // as written at start()
    PemHeaderTexts startTexts_;
    PemDataFormat format_;
    std::vector<char> buffer_; // one tick's lines; grows only for a tick larger than any before
    qint32 journalled_ = 0;
    bool pending_ = false; // written but not yet forced to the disk
    qint64 lastSync_ = 0;  // when the last sync returned
    qint64 syncCount_ = 0;
};

// What the next start finds of a journal left behind.
struct JournalFound {
    bool exists = false;
    bool readable = false; // a .pem file with its "%[Setup]" and "%[Data]" lines
    QString reason;        // why it is not readable
    PemReadResult file;    // readable: the file, without an incomplete last line
    QDateTime written;     // when it was last written
};

// The file beside the journal at `path` that holds a run's set-point
// changes until the run ends.
QString journalChangesPath(const QString& path);

// Reads the journal at `path` for recovery, with the set-point changes of
// the file beside it added to its record. A last data line without its
// line end (a power cut during a write) is left out, and so is a last
// change.
JournalFound findJournal(const QString& path);

// What the next start does with what it found.
enum class JournalOffer {
    Nothing,       // no journal
    KeepAside,     // unreadable: moved aside under a free name, and said so
    RemoveQuietly, // no points, and a header the program holds now anyway
    OfferPoints,   // unsaved points: offered back
    OfferTexts,    // no points, but settings or texts typed for the run: offered back
};
// `headerNow`: the bytes a journal started now would begin with (the
// header of the fields and texts as the program holds them).
JournalOffer journalOffer(const JournalFound& found, const QByteArray& headerNow);

// Moves an unreadable journal out of the way under a name beside it that no
// file has yet ("…-unreadable.pem", "…-unreadable-2.pem", …) and returns
// that name; an empty text, with the reason in *error, when it cannot.
QString keepJournalAside(const QString& path, QString* error);
