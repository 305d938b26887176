#include "folderlock.h"

#include <QDir>
#include <QSysInfo>

SettingsFolderLock::SettingsFolderLock(const QString& folder)
    : folder_(QDir::fromNativeSeparators(folder)), lock_(QDir(folder).filePath(fileName()))
{
    // A run can last days: a held lock is never taken over for its age, only
    // when its process is gone.
    lock_.setStaleLockTime(0);
    if (lock_.tryLock(0))
        state_ = State::Held;
    else if (lock_.error() == QLockFile::LockFailedError)
        state_ = State::HeldByOther;
}

QString SettingsFolderLock::holder() const
{
    qint64 pid = 0;
    QString host;
    QString application;
    if (!lock_.getLockInfo(&pid, &host, &application))
        return QStringLiteral("another process");
    QString text = QStringLiteral("process %1").arg(pid);
    if (!host.isEmpty() && host != QSysInfo::machineHostName())
        text += QStringLiteral(" on %1").arg(host);
    return text;
}
