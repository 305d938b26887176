#include "settingsfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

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
    // depending on the application's name being set first.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
        QStringLiteral("/stepvane");
}

QString settingsFolderFor(const QString& programFolder)
{
    const QString folder = chooseSettingsFolder(programFolder, userConfigFolder(), programFolderWritable);
    // A folder that cannot be made shows up as the error of the first save.
    QDir().mkpath(folder);
    return folder;
}
