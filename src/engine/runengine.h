// The run engine: a measurement's life without a window. It owns the port
// driver and the instrument operations, the document (points, saved state,
// file name), the run journal and the acquisition, and keeps the rules of a
// run: the checks and order of Run, set-point changes during a run, Stop,
// every end with its message, what Open, Save and New change, and what the
// next start offers back from the journal.
//
// A run's acquisition runs on a thread of its own, from Run until the run
// ends: it alone touches the port meanwhile, reads the instrument, averages
// the readings into points and follows the current program. Its points go
// to a journal thread, which appends them to the journal and forces them to
// the disk (so a slow disk never holds up a reading), and to a queue until
// the owner's thread (the window's refresh, or a command's loop) calls
// deliver(), which moves them into the document's store; everything else
// here is called on that thread too. A window that is busy delays only the
// drawing, never a reading.
#pragma once

#include "core/curvesnapshot.h"
#include "core/measurementrun.h"
#include "core/runcontroller.h"
#include "data/measurementdocument.h"
#include "data/runjournal.h"
#include "engine/journalwriter.h"
#include "instrument/instrument.h"
#include "instrument/portdriver.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// What Run takes from the fields as they stand.
struct RunRequest {
    double current = 0;               // A (an empty current field: 0)
    std::vector<ProgramStep> program; // none: a run at constant current
    double potentialSpan = 0;         // V, chooses the converter's range
    int workingModeRow = -1;          // the working-mode list's row
    double timeMax = 0;               // s, the time axis's end: the planned length
    bool stopIfMaxTime = false;
};

// How a run ended.
struct RunEnd {
    TickEnd reason = TickEnd::Continue; // Continue: stopped by Stop (or the program's end)
    QString message;                    // for the user; "" for an end as planned
    qint64 missedPeriods = 0;           // periods without any reading (no point)
};

// What deliver() brought.
struct RunDelivery {
    qint32 first = 0; // index of the first new point in the store
    qint32 count = 0; // new points (none when a New cleared the store meanwhile)
    ProgramProgress progress;
    AppliedRecord changes; // set-point changes since the last delivery, in time order
    bool ended = false;    // the acquisition ended: the run is over (see end)
    RunEnd end;
    QString journalError; // the journal could not be written: the message for the user
    // What the journal is doing, for the status bar ("" when there is
    // nothing to say): behind a slow disk during the run, being finished
    // after it, finished.
    QString journalStatus;
    // During a run: how far (s of the run) the journal on the disk lags the
    // newest point delivered; 0 without a journal or once it failed.
    double journalLag = 0;
};

// What the journal left by an earlier program gives at the start.
struct RecoveryOffer {
    enum class Kind { Nothing, Question, Notice };
    Kind kind = Kind::Nothing;
    QString text; // the question to ask, or the notice to show
    JournalFound found;
};

struct RunChannel;
class RunAcquisition;

class RunEngine {
public:
    // `journalPath`: the run journal's file; `journalled` false when the
    // journal there is another program's (read-only). The port driver is
    // opened here.
    RunEngine(PortIo& port, const MonotonicClock& clock, QString journalPath, bool journalled);
    ~RunEngine(); // stops a run (instrument off) and closes the port
    RunEngine(const RunEngine&) = delete;
    RunEngine& operator=(const RunEngine&) = delete;

    // ---- The instrument ----
    // The port-access driver; none once the port is closed.
    const PortDriver* portDriver() const { return driver_.get(); }
    // Why the port could not be opened, and the fix; "" when it is open.
    QString portFailureText() const;
    // The operations, for the hardware dialogs while no run goes on.
    InstrumentOps& instrument() { return *ops_; }
    // From here on the operations read the selections and calibration texts
    // of these sources (which outlive the engine). Not during a run.
    void setInstrumentSources(const HardwareSelectionSource& selection, const CalibrationSource& calibration);
    void closePort();

    // ---- The document ----
    const MeasurementDocument& document() const { return document_; }
    MeasurementDocument& document() { return document_; }
    // The header a journal writes: the fields and texts as they stand, with
    // the points' axis factors; asked at Run, at Stop and at a New during a run.
    void setHeaderSource(std::function<PemWriteInput()> header) { header_ = std::move(header); }
    const QString& journalPath() const { return journalPath_; }

    // ---- A run ----
    bool running() const { return running_; }
    // Tests: each tick of the acquisition waits for stepAcquisition(), and
    // the journal's work is done before a step, a request or Stop returns.
    void setPaced(bool paced) { paced_ = paced; }
    // Tests: the journal's disk, the bound of its queue (points), and how
    // the store gets its memory. Set before a run.
    void setJournalDisk(JournalDisk* disk) { journalDisk_ = disk; }
    void setJournalQueueLimit(qint64 points) { journalQueueLimit_ = points; }
    void setStoreReserve(PointReserve reserve) { storeReserve_ = reserve; }
    // Runs one tick of a paced acquisition and waits for it; false when no
    // acquisition runs.
    bool stepAcquisition();

    // The instrument's modules answer ("" ) or the message why not, with
    // the port's reason when it could not be opened.
    QString readyError();
    // Starts a run: "" when it runs, else why not (nothing changed then):
    // the ready check, a period shorter than the instrument's reading, a
    // planned count that cannot be had. The points before are replaced.
    QString start(const RunRequest& request);
    // A current typed during a run: the acquisition puts it out within one
    // reading and records it; points from then on record it.
    void setCurrent(double amperes, double potentialSpan, int workingModeRow);
    // The period field changed: the document's period; during a run the
    // point under way keeps its time and the ones after it follow at the
    // new period.
    void setPeriod(double seconds);
    // Moves the points that came into the store. When the acquisition has
    // ended, the run is finished here (instrument off; the journal is
    // finished on its thread). After a run, while journalBusy(), it says how
    // the journal's finishing goes.
    RunDelivery deliver();
    // Ends a run at once: the acquisition stops within one reading and the
    // instrument is switched off, before any disk work; its points are
    // delivered. Returns what the points brought (count since the last
    // delivery) and the end. The journal is finished afterwards on its own
    // thread: Stop never waits for the disk.
    RunDelivery stop();
    // The journal's thread still has work (a run, or the finishing after
    // it): the owner keeps calling deliver().
    bool journalBusy() const;
    // The program's end: waits at most `limit` for the journal's thread to
    // do what it was given (a run is stopped first). False when the disk did
    // not answer in time: the thread is left to it and the journal holds
    // what the disk took.
    bool waitForJournal(std::chrono::milliseconds limit);
    // A journal failure that no delivery has said yet ("" none).
    QString takeJournalNotice() { return std::exchange(journalNotice_, QString()); }
    // The program of the run in progress or last run.
    const std::vector<ProgramStep>& programSteps() const { return steps_; }
    // The set-point the program put out at the run's start (A).
    double startCurrent() const { return startCurrent_; }

    // ---- What happens to the points: the saved state and the journal together ----
    // Each returns the journal's error message, "" when it was fine.
    QString pointsSaved();     // the points are in a file now
    QString pointsDiscarded(); // the unsaved points are given up
    // The points are replaced (Open, New): they are those of a file (or
    // none), with what the file says was applied. During a run (New) the
    // record keeps only the set-point in force.
    QString replacePoints(std::vector<DataPoint> points, AppliedRecord applied = {});
    // Points shown as a measurement of their own, unsaved unless there are none.
    void loadPoints(std::vector<DataPoint> points);
    // The points of a journal left behind, taken back: unsaved.
    QString recovered(std::vector<DataPoint> points, AppliedRecord applied = {});
    // The window closes: a journal of unsaved points stays for the next start.
    QString closing();

    // What the journal left behind offers at the start; `headerNow` the
    // bytes a journal started now would begin with. An unreadable journal
    // is moved aside (the notice says where), an empty one that holds
    // nothing new is removed.
    RecoveryOffer recoveryOffer(const QByteArray& headerNow);
    // The offer was declined: the journal goes.
    QString recoveryDeclined() { return journal(JournalEvent::Discarded); }
    // The journal's points do not fit into memory: it is kept aside; the notice.
    QString keepAsideTooLarge();

    // A journal that lags the measurement by this much is said.
    static constexpr double LagNoticeSeconds = 3.0;
    // A journal still being finished this long after the run's end is said.
    static constexpr qint64 FinishingNoticeMs = 500;

private:
    QString journal(JournalEvent event);
    RunJournal& journalFile();
    JournalWriter::Task journalTask(JournalWriter::Task::Kind kind) const;
    bool takeJournalWriter();
    void pollJournal(RunDelivery& d);
    QString journalMessage(const QString& reason) const;
    // The header as the fields stand, with the store's points.
    PemWriteInput header() const;
    // False when the store could not grow for the points that came.
    bool takeOutbox(RunDelivery& delivery);
    void requestStop();
    void takeInstrumentSources();
    RunDelivery finish(TickEnd reason, RunDelivery delivered);

    PortIo& port_;
    const MonotonicClock& clock_;
    QString journalPath_;
    std::unique_ptr<PortDriver> driver_;
    StoredHardwareSelection defaultSelection_;
    StoredCalibration defaultCalibration_;
    const HardwareSelectionSource* selection_ = &defaultSelection_;
    const CalibrationSource* calibration_ = &defaultCalibration_;
    // The selection and calibration of the run in progress or last run.
    StoredHardwareSelection runSelection_;
    StoredCalibration runCalibration_;
    std::unique_ptr<InstrumentOps> ops_;
    MeasurementDocument document_;
    std::function<PemWriteInput()> header_;
    std::shared_ptr<RunJournal> journal_; // shared with the journal's thread
    JournalDisk* journalDisk_ = nullptr;
    qint64 journalQueueLimit_ = JournalWriter::DefaultQueueLimit;
    PointReserve storeReserve_ = reservePoints;
    // The journal's thread: from Run until the journal is finished after it.
    std::shared_ptr<JournalWriter> writer_;
    quint64 journalGeneration_ = 0; // the journal's number, one more at every start
    qint32 segmentBase_ = 0;        // store index of the current journal's first point
    bool finishWaiting_ = false;    // the end's header waits for the points the journal is behind
    JournalWriter::Task finishTask_;
    qint64 finishingSince_ = 0; // clock ms at the run's end
    bool finishingSaid_ = false;
    bool lagSaid_ = false; // the status bar said the journal lags
    QString faultText_;    // an exception ended the run: what it was

    bool running_ = false;
    bool paced_ = false;
    std::vector<ProgramStep> steps_;
    double startCurrent_ = 0;
    qint64 plannedStep_ = 1;          // periods of each growth of the store
    QString journalNotice_;           // a journal failure not yet said: said at the next delivery
    std::vector<DataPoint> incoming_; // swapped with the acquisition's outbox
    std::unique_ptr<RunChannel> shared_;
    std::unique_ptr<RunAcquisition> acquisition_;
    std::thread thread_;
};
