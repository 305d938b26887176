// The measurement the main window shows: its points and their averaging
// state, whether they are in a file, the file they were last saved to, the
// start folder of the file dialogs, and what the run journal does about
// them. The measurement field texts and the memos stay in their controls,
// the one place the user edits them; a save takes them from there.
#pragma once

#include "core/measurementrun.h"
#include "data/journalpolicy.h"

#include <QString>

class MeasurementDocument {
public:
    // `journalled`: false when the run journal is not ours to keep (read-only).
    explicit MeasurementDocument(bool journalled = true) : journal_(journalled) {}

    const PointStore& points() const { return points_; }
    // The store a run fills and a file read replaces.
    PointStore& store() { return points_; }
    // What the run applied (none for points of a file that keeps no record).
    const AppliedRecord& applied() const { return applied_; }
    void setApplied(AppliedRecord applied) { applied_ = std::move(applied); }
    void appendApplied(const AppliedRecord& changes)
    {
        applied_.insert(applied_.end(), changes.begin(), changes.end());
    }
    // s per point, always greater than 0.
    double period() const { return period_; }
    void setPeriod(double seconds) { period_ = seconds; }

    // True while every stored point is in a file (or none is stored since
    // the start): New, Open, Run and Exit ask before they replace points
    // that are not.
    bool saved() const { return saved_; }
    void setSaved(bool saved) { saved_ = saved; }

    // The measurement's file, last opened or saved: the save dialog offers
    // its name in its folder.
    const QString& fileName() const { return fileName_; }
    // A file was opened: the next save offers it.
    void setOpenedFile(const QString& path) { fileName_ = path; }
    // A name was confirmed in the save dialog: the next save offers it, and
    // the settings keep its folder as the dialogs' start folder.
    void setFileName(const QString& path) { fileName_ = savedFileName_ = path; }
    const QString& savedFileName() const { return savedFileName_; }
    // The start folder of the file dialogs, from the settings.
    const QString& initialDir() const { return initialDir_; }
    void setInitialDir(const QString& folder) { initialDir_ = folder; }

    // What the run journal does when `event` happens.
    JournalAction journalEvent(JournalEvent event, bool running)
    {
        return journal_.on(event, running, saved_);
    }
    const JournalPolicy& journal() const { return journal_; }

private:
    PointStore points_;
    AppliedRecord applied_;
    double period_ = 1.0;
    bool saved_ = true;
    QString fileName_;
    QString savedFileName_;
    QString initialDir_;
    JournalPolicy journal_;
};
