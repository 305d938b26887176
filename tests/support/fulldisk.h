// A small file system that is nearly full, for saves that must fail as on a
// full disk: a 64 KiB tmpfs mounted on a temporary folder, filled up to
// `freeBytes` left, and unmounted again at the end. Mounting needs root (as
// in CI); elsewhere `mounted()` is false and the test skips.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

class FullDisk {
public:
    explicit FullDisk(qint64 freeBytes)
    {
        if (::geteuid() != 0 || !folder_.isValid())
            return;
        const QByteArray at = QFile::encodeName(folder_.path());
        if (::mount("tmpfs", at.constData(), "tmpfs", 0, "size=64k") != 0)
            return;
        mounted_ = true;
        struct statvfs fs {};
        if (::statvfs(at.constData(), &fs) != 0)
            return;
        const qint64 free = qint64(fs.f_bavail) * qint64(fs.f_frsize);
        QFile filler(path(QStringLiteral("filler")));
        filled_ = free > freeBytes && filler.open(QIODevice::WriteOnly) &&
            filler.write(QByteArray(free - freeBytes, 'x')) == free - freeBytes;
    }
    ~FullDisk()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(folder_.path()).constData(), MNT_DETACH);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // Mounted and filled: the test can go on.
    bool ready() const { return mounted_ && filled_; }
    QString path(const QString& name) const { return folder_.filePath(name); }

private:
    QTemporaryDir folder_;
    bool mounted_ = false;
    bool filled_ = false;
};
