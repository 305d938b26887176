// What the main window's status bar says for the whole session, beside the
// run's passing messages: a port that could not be opened, with the
// simulated instrument offered in one click; a settings folder held
// read-only; a settings folder that cannot be written; a simulated
// instrument not calibrated yet.
#pragma once

#include <QString>

#include <functional>

class QStatusBar;

void addPortFailureNotice(QStatusBar* bar, const QString& failure, const std::function<void()>& useSimulator);
void addReadOnlyNotice(QStatusBar* bar);
void addSettingsFolderNotice(QStatusBar* bar, const QString& folder, const QString& problem);
void addUncalibratedNotice(QStatusBar* bar, const std::function<void()>& showCalibrationPage);
