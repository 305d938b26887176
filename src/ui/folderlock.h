// One program per settings folder. Two copies on one folder would write over
// each other's settings at close, and the second one's Run would replace the
// first one's run journal, so a crash of the first would lose its run. The
// first copy holds a lock file in the folder for as long as it runs; a later
// copy finds it held and opens read-only or not at all. A lock left by a
// process that died (a crash, a kill) is taken over.
#pragma once

#include <QLockFile>
#include <QString>

class SettingsFolderLock {
public:
    enum class State {
        Held,        // this program holds the folder
        HeldByOther, // another running program holds it
        Unavailable, // no lock could be made (a folder that cannot be written)
    };

    // Tries the lock in `folder` (with or without its final separator).
    explicit SettingsFolderLock(const QString& folder);

    State state() const { return state_; }
    const QString& folder() const { return folder_; }
    // The other program: "process 1234" (and "on HOST" when it names another host).
    QString holder() const;

    static QString fileName() { return QStringLiteral("stepvane.lock"); }

private:
    QString folder_;
    QLockFile lock_;
    State state_ = State::Unavailable;
};
