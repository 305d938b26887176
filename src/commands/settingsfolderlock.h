// One program per settings folder. Two copies on one folder would write over
// each other's settings at close, and the second one's Run would replace the
// first one's run journal, so a crash of the first would lose its run. The
// first copy holds a lock file in the folder for as long as it runs; a later
// copy finds it held and opens read-only or not at all. A lock left by a
// process that died (a crash, a kill) is taken over.
//
// A lock whose holder cannot be checked (a file that cannot be read, or one
// that names another host, as on a shared home folder) is not taken over
// unasked: the user is told what it says and may take it over.
#pragma once

#include <QLockFile>
#include <QString>

class SettingsFolderLock {
public:
    enum class State {
        Held,        // this program holds the folder
        HeldByOther, // a program running on this host holds it
        Unverified,  // a lock that cannot be read or names another host: its holder cannot be checked
        Unavailable, // no lock could be made (a folder that cannot be written)
    };

    // Tries the lock in `folder` (with or without its final separator).
    explicit SettingsFolderLock(const QString& folder);

    State state() const { return state_; }
    const QString& folder() const { return folder_; }
    QString filePath() const { return filePath_; }
    // The other program: "process 1234" (and "on HOST" when it names another host).
    QString holder() const;
    // What the lock file says, for a message: "process 1234 of stepvane on
    // host lab-2", its text when that cannot be read as a lock, "nothing (the
    // file is empty)", or why it cannot be read.
    QString contents() const;
    // The host an Unverified lock names; empty when it cannot be read.
    QString otherHost() const;

    // Removes the lock that is there and takes the folder. False with the
    // system's reason in *error when the lock cannot be removed or made.
    bool takeOver(QString* error);

    static QString fileName() { return QStringLiteral("stepvane.lock"); }

private:
    void classifyHeld();

    QString folder_;
    QString filePath_;
    QLockFile lock_;
    State state_ = State::Unavailable;
};
