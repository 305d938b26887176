#include "commands/settingsfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <pwd.h>
#include <unistd.h>

namespace {
QString withoutFinalSeparator(const QString& folder)
{
    QString f = QDir::fromNativeSeparators(folder);
    while (f.size() > 1 && f.endsWith(QLatin1Char('/')))
        f.chop(1);
    return f;
}
} // namespace

QString chooseSettingsFolder(const QString& programFolder, const QString& configFolder,
                             const std::function<bool(const QString&)>& writable)
{
    const QString program = withoutFinalSeparator(programFolder);
    return writable(program) ? program : withoutFinalSeparator(configFolder);
}

bool programFolderWritable(const QString& folder)
{
    const QFileInfo info(folder);
    if (!info.isDir() || !info.isWritable())
        return false;
    const QString real = info.canonicalFilePath();
    return real != QLatin1String("/usr") && !real.startsWith(QLatin1String("/usr/"));
}

QString userConfigFolder()
{
    // What AppConfigLocation gives for the application "stepvane", without
    // depending on the application's name being set first. Without HOME (a
    // service, env -i) Qt takes "/" for the home folder: the user's home
    // folder from the password database is meant.
    QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME") && qEnvironmentVariableIsEmpty("HOME")) {
        if (const passwd* user = getpwuid(geteuid()); user && user->pw_dir && *user->pw_dir)
            config = QFile::decodeName(user->pw_dir) + QStringLiteral("/.config");
    }
    return QDir::cleanPath(config + QStringLiteral("/stepvane"));
}

QString settingsFolderProblem(const QString& folder)
{
    // Made and removed at once: whether a file can be made there is the question.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".stepvane-write-test-XXXXXX")));
    if (probe.open())
        return {};
    return probe.errorString();
}

QString settingsFolderFor(const QString& programFolder)
{
    const QString folder = chooseSettingsFolder(programFolder, userConfigFolder(), programFolderWritable);
    // A folder that cannot be made shows up as the error of the first save.
    QDir().mkpath(folder);
    return folder;
}
