#include "runjournal.h"

#include "core/filesave.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <unistd.h>

QString runJournalPath(const QString& settingsFolder)
{
    return QDir(settingsFolder).absoluteFilePath(QStringLiteral("stepvane-journal.pem"));
}

namespace {

// The lines of a tick are formatted into one buffer; the first run's
// buffer holds some 3,000 ordinary lines before it has to grow.
constexpr std::size_t InitialBufferSize = 64 * 1024;

PemWriteInput headerOnly(PemWriteInput in)
{
    in.curve.points = {};
    return in;
}

// The header without its "%[Applied]" section: what a journal of a run
// that stored no point holds of what was typed for it.
QByteArray withoutApplied(const QByteArray& bytes)
{
    const qsizetype applied = bytes.indexOf("\n%[Applied]\r\n");
    const qsizetype data = applied < 0 ? -1 : bytes.indexOf("\n%[Data]", applied + 1);
    if (data < 0)
        return bytes;
    return bytes.left(applied + 1) + bytes.mid(data + 1);
}

} // namespace

qint64 JournalDisk::write(int fd, const char* data, qint64 size)
{
    return ::write(fd, data, std::size_t(size));
}

int JournalDisk::sync(int fd) { return ::fdatasync(fd); }

JournalDisk& JournalDisk::system()
{
    static JournalDisk disk;
    return disk;
}

RunJournal::RunJournal(QString path, Clock clock, JournalDisk* disk)
    : path_(std::move(path)), clock_(std::move(clock)), disk_(disk ? disk : &JournalDisk::system())
{
    elapsed_.start();
}

// Every byte of `data` through the disk; a short write is followed by the
// rest. A full disk first takes part of the bytes without an error; the
// write of the rest then fails with the system's reason, which is what is
// said.
bool RunJournal::writeAll(QFile& file, const char* data, qint64 size, QString* error)
{
    for (qint64 pos = 0; pos < size;) {
        const qint64 written = disk_->write(file.handle(), data + pos, size - pos);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            fail(error,
                 written < 0 ? QString::fromLocal8Bit(std::strerror(errno))
                             : QStringLiteral("the disk took no more bytes"));
            return false;
        }
        pos += written;
    }
    return true;
}

RunJournal::~RunJournal() { file_.close(); }

void RunJournal::fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason.isEmpty() ? QStringLiteral("Unknown error") : reason;
    file_.close();
    pending_ = false;
}

bool RunJournal::start(const PemWriteInput& in, QString* error)
{
    file_.close();
    changes_.close();
    journalled_ = 0;
    pending_ = false;
    startTexts_ = in.header;
    format_ = pemDataFormat(in.curve.axes);
    header_ = pemFileBytes(headerOnly(in));
    // The changes of an earlier run go first: they belong to no new journal.
    const QString changesPath = journalChangesPath(path_);
    if (QFileInfo::exists(changesPath) && !QFile::remove(changesPath)) {
        fail(error, QStringLiteral("%1 could not be deleted").arg(changesPath));
        return false;
    }
    // The header replaces any earlier journal in one step, so a crash leaves
    // either the old journal or the new one, never an empty file.
    if (!saveBytes(path_, header_, error))
        return false;
    file_.setFileName(path_);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        fail(error, file_.errorString());
        return false;
    }
    lastSync_ = now(); // the header was forced to the disk by the atomic save
    if (buffer_.size() < InitialBufferSize)
        buffer_.resize(InitialBufferSize);
    return appendPoints(in.curve.points, error);
}

bool RunJournal::appendPoints(std::span<const DataPoint> points, QString* error)
{
    return writePoints(points, error) && syncIfDue(error);
}

bool RunJournal::writePoints(std::span<const DataPoint> points, QString* error)
{
    if (!file_.isOpen())
        return false;
    if (points.empty())
        return true;
    const qsizetype longest = format_.longestLine();
    std::size_t used = 0;
    for (const DataPoint& point : points) {
        if (buffer_.size() - used < std::size_t(longest))
            buffer_.resize(std::max(buffer_.size() * 2, used + std::size_t(longest)));
        used = std::size_t(format_.writeLine(buffer_.data() + used, point) - buffer_.data());
    }
    // One call of the system for all of them.
    if (!writeAll(file_, buffer_.data(), qint64(used), error))
        return false;
    journalled_ += qint32(points.size());
    pending_ = true;
    return true;
}

bool RunJournal::syncIfDue(QString* error)
{
    if (!file_.isOpen())
        return false;
    if (pending_ && now() - lastSync_ >= SyncIntervalMs)
        return sync(error);
    return true;
}

bool RunJournal::appendChanges(std::span<const AppliedChange> changes, QString* error)
{
    if (!file_.isOpen())
        return false;
    if (changes.empty())
        return true;
    if (!changes_.isOpen()) {
        changes_.setFileName(journalChangesPath(path_));
        if (!changes_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
            fail(error, changes_.errorString());
            return false;
        }
    }
    QString text;
    for (const AppliedChange& change : changes)
        text += QLatin1Char('%') + appliedLineText(change) + QLatin1String("\r\n");
    const QByteArray bytes = text.toLatin1();
    if (!writeAll(changes_, bytes.constData(), bytes.size(), error))
        return false;
    pending_ = true;
    return true;
}

// The next sync is due a second after this one returns, not after it
// began: a disk whose syncs take longer than a second is not asked again
// at once after every append.
bool RunJournal::sync(QString* error)
{
    if (!pending_) {
        lastSync_ = now();
        return true;
    }
    if (changes_.isOpen() && disk_->sync(changes_.handle()) != 0) {
        fail(error, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (disk_->sync(file_.handle()) != 0) {
        fail(error, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    lastSync_ = now();
    pending_ = false;
    ++syncCount_;
    return true;
}

bool RunJournal::finish(const PemWriteInput& now, QString* error)
{
    if (!file_.isOpen())
        return false;
    if (!sync(error))
        return false;
    file_.close();
    changes_.close();
    PemWriteInput in = headerOnly(now);
    in.header.timeMin = startTexts_.timeMin;
    in.header.timeMax = startTexts_.timeMax;
    in.header.timeUnit = startTexts_.timeUnit;
    in.header.potMin = startTexts_.potMin;
    in.header.potMax = startTexts_.potMax;
    in.header.potUnit = startTexts_.potUnit;
    const QByteArray header = pemFileBytes(in);
    if (header == header_)
        return removeChanges(error);
    QFile old(path_);
    if (!old.open(QIODevice::ReadOnly) || !old.seek(header_.size())) {
        if (error)
            *error = old.errorString();
        return false;
    }
    QByteArray bytes = header;
    bytes += old.readAll();
    if (old.error() != QFileDevice::NoError) {
        if (error)
            *error = old.errorString();
        return false;
    }
    old.close();
    if (!saveBytes(path_, bytes, error))
        return false;
    header_ = header;
    // The header holds every change now.
    return removeChanges(error);
}

bool RunJournal::removeChanges(QString* error)
{
    changes_.close();
    const QString changesPath = journalChangesPath(path_);
    if (QFileInfo::exists(changesPath) && !QFile::remove(changesPath)) {
        if (error)
            *error = QStringLiteral("%1 could not be deleted").arg(changesPath);
        return false;
    }
    return true;
}

void RunJournal::close()
{
    file_.close();
    changes_.close();
    pending_ = false;
}

bool RunJournal::remove()
{
    file_.close();
    pending_ = false;
    journalled_ = 0;
    const bool changesGone = removeChanges(nullptr);
    return (!QFileInfo::exists(path_) || QFile::remove(path_)) && changesGone;
}

QString journalChangesPath(const QString& path) { return path + QStringLiteral(".applied"); }

namespace {

// The changes beside the journal join its record: those after the last one
// its header holds, complete lines only.
void addJournalChanges(const QString& path, PemReadResult& file)
{
    QFile changes(journalChangesPath(path));
    if (!changes.open(QIODevice::ReadOnly))
        return;
    QByteArray bytes = changes.read(qint64(64) << 20);
    const qsizetype end = std::max(bytes.lastIndexOf('\n'), bytes.lastIndexOf('\r'));
    bytes.truncate(end + 1);
    for (const QByteArray& raw : bytes.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (!line.startsWith('%'))
            continue;
        const std::optional<AppliedChange> change = parseAppliedLine(QString::fromLatin1(line.mid(1)));
        if (!change)
            continue;
        if (!file.applied.empty() &&
            (change->time < file.applied.back().time || *change == file.applied.back()))
            continue;
        file.applied.push_back(*change);
        file.appliedFound = true;
    }
}

} // namespace

JournalFound findJournal(const QString& path)
{
    JournalFound found;
    const QFileInfo info(path);
    found.exists = info.exists();
    if (!found.exists)
        return found;
    found.written = info.lastModified();
    QString error;
    // A power cut during a write can leave the last line without its end:
    // that line is left out rather than read as a wrong point.
    PemReadOptions options;
    options.dropUnendedLastLine = true;
    if (readPemFile(path, found.file, &error, options) != PemReadStatus::Read) {
        found.reason = error;
        return found;
    }
    if (!found.file.setupFound || !found.file.dataFound) {
        found.reason = QStringLiteral("it is not a measurement file");
        found.file = PemReadResult();
        return found;
    }
    addJournalChanges(path, found.file);
    found.readable = true;
    return found;
}

JournalOffer journalOffer(const JournalFound& found, const QByteArray& headerNow)
{
    if (!found.exists)
        return JournalOffer::Nothing;
    if (!found.readable)
        return JournalOffer::KeepAside;
    if (found.file.dataLineCount > 0)
        return JournalOffer::OfferPoints;
    // A run that ended before its first point left nothing to recover when
    // its header is what the program holds anyway (nothing was typed for it).
    const bool onlyHeader = found.file.textSize == found.file.head.size();
    return onlyHeader && withoutApplied(found.file.head) == headerNow ? JournalOffer::RemoveQuietly
                                                                      : JournalOffer::OfferTexts;
}

QString keepJournalAside(const QString& path, QString* error)
{
    const QFileInfo info(path);
    const QString stem =
        info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral("-unreadable");
    const QString suffix = QLatin1Char('.') + info.suffix();
    for (int n = 1; n < 10000; ++n) {
        const QString target = n == 1 ? stem + suffix : stem + QLatin1Char('-') + QString::number(n) + suffix;
        if (QFileInfo::exists(target))
            continue;
        QFile file(path);
        if (file.rename(target))
            return target;
        if (error)
            *error = file.errorString();
        return {};
    }
    if (error)
        *error = QStringLiteral("no free name beside it");
    return {};
}
