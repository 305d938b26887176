// Where the program keeps what it writes for itself: the settings file
// stepvane.ini and everything else it stores between runs.
#pragma once

#include <QString>
#include <functional>

// The program folder while the program may write there (a portable copy
// keeps its settings beside itself), otherwise the user's configuration
// folder. Both are given with or without their final separator; the result
// has none.
QString chooseSettingsFolder(const QString& programFolder, const QString& configFolder,
                             const std::function<bool(const QString&)>& writable);

// True when the folder exists and this user may create files in it. Folders
// under /usr never count: they belong to the installed system, and even root
// does not keep settings there.
bool programFolderWritable(const QString& folder);

// The user's configuration folder of the program, ~/.config/stepvane unless
// XDG_CONFIG_HOME says otherwise (without HOME, the home folder of the
// user's account).
QString userConfigFolder();

// Why no file can be written in `folder` (the system's reason); empty when
// one can.
QString settingsFolderProblem(const QString& folder);

// The rule over the real file system, with the chosen folder created when
// missing: what the program uses.
QString settingsFolderFor(const QString& programFolder);
