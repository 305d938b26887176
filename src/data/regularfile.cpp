/*
 * Opens a path for reading only when it names a regular file, and otherwise says what the path
 * names instead. notRegularFileKind checks the path with stat before anything is opened.
 * openRegularFile then opens it non-blocking, checks the opened descriptor again with fstat, and
 * clears the non-blocking flag. Finally it hands the descriptor to the QFile, which closes it.
 */
#include "regularfile.h"

#include <QFile>
#include <QObject>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString kindOf(mode_t mode)
{
    // An empty text means a regular file; callers test for emptiness.
    if (S_ISREG(mode))
        return {};
    if (S_ISFIFO(mode))
        return QObject::tr("a FIFO (named pipe)");
    if (S_ISCHR(mode))
        return QObject::tr("a character device");
    if (S_ISBLK(mode))
        return QObject::tr("a block device");
    if (S_ISSOCK(mode))
        return QObject::tr("a socket");
    if (S_ISDIR(mode))
        return QObject::tr("a folder");
    return QObject::tr("not a regular file");
}

QString notFileText(const QString& kind) { return QObject::tr("it is %1, not a file").arg(kind); }

} // namespace

QString notRegularFileKind(const QString& path)
{
    struct stat st {};
    // A path that stat cannot reach also gives an empty text, so openRegularFile goes on to open,
    // whose error then gives the reason.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return kindOf(st.st_mode);
}

bool openRegularFile(const QString& path, QFile& file, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (path.isEmpty())
        return fail(QObject::tr("no file name was given"));
    // stat() never opens: a device is not touched at all.
    if (const QString kind = notRegularFileKind(path); !kind.isEmpty())
        return fail(notFileText(kind));
    // O_NONBLOCK keeps open from waiting, for example on a FIFO with no writer. The fstat below
    // checks the file actually opened, in case the path changed after the stat.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return fail(why);
    }
    if (const QString kind = kindOf(st.st_mode); !kind.isEmpty()) {
        ::close(fd);
        return fail(notFileText(kind));
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    file.setFileName(path);
    // The descriptor is closed here when the QFile cannot take it.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(file.errorString());
    }
    return true;
}
