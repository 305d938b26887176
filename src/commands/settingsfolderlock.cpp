#include "commands/settingsfolderlock.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>

SettingsFolderLock::SettingsFolderLock(const QString& folder)
    : folder_(QDir::fromNativeSeparators(folder)), filePath_(QDir(folder_).filePath(fileName())),
      lock_(filePath_)
{
    // A run can last days: a held lock is never taken over for its age, only
    // when its process is gone.
    lock_.setStaleLockTime(0);
    if (lock_.tryLock(0))
        state_ = State::Held;
    else if (lock_.error() == QLockFile::LockFailedError)
        classifyHeld();
}

// QLockFile takes over a lock of this host whose process is gone; what it
// leaves is a live process here, or a holder it cannot check.
void SettingsFolderLock::classifyHeld()
{
    qint64 pid = 0;
    QString host;
    QString application;
    if (!lock_.getLockInfo(&pid, &host, &application))
        state_ = State::Unverified;
    else if (!host.isEmpty() && host != QSysInfo::machineHostName())
        state_ = State::Unverified;
    else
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

QString SettingsFolderLock::otherHost() const
{
    qint64 pid = 0;
    QString host;
    QString application;
    if (!lock_.getLockInfo(&pid, &host, &application) || host == QSysInfo::machineHostName())
        return {};
    return host;
}

QString SettingsFolderLock::contents() const
{
    qint64 pid = 0;
    QString host;
    QString application;
    if (lock_.getLockInfo(&pid, &host, &application)) {
        QString text = QStringLiteral("process %1").arg(pid);
        if (!application.isEmpty())
            text += QStringLiteral(" of %1").arg(application);
        if (!host.isEmpty())
            text += QStringLiteral(" on host %1").arg(host);
        return text;
    }
    QFile file(filePath_);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("nothing that can be read (%1)").arg(file.errorString());
    const QByteArray head = file.read(201);
    if (head.isEmpty())
        return QStringLiteral("nothing (the file is empty)");
    // Shown as text: control characters and bytes that are no text become "?".
    QString text = QString::fromUtf8(head.left(200)).simplified();
    for (QChar& c : text)
        if (!c.isPrint() || c == QChar::ReplacementCharacter)
            c = QLatin1Char('?');
    return QStringLiteral("\"%1%2\"").arg(text, head.size() > 200 ? QStringLiteral("...") : QString());
}

bool SettingsFolderLock::takeOver(QString* error)
{
    // removeStaleLockFile refuses a lock that a process of this host still
    // holds with the system's file lock (a copy started before the host was
    // renamed, say), and a lock file it cannot open for writing.
    if (!lock_.removeStaleLockFile() && QFile::exists(filePath_)) {
        QFile file(filePath_);
        *error = file.open(QIODevice::WriteOnly | QIODevice::Append)
            ? QStringLiteral("a program on this computer still holds it")
            : file.errorString();
        return false;
    }
    if (!lock_.tryLock(0)) {
        *error = lock_.error() == QLockFile::LockFailedError
            ? QStringLiteral("another program has taken the lock in the meantime")
            : QStringLiteral("the lock file could not be made");
        classifyHeld();
        return false;
    }
    state_ = State::Held;
    return true;
}
