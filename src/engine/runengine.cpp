#include "runengine.h"

#include "engine/runacquisition.h"
#include "engine/runchannel.h"

#include "core/numbertext.h"
#include "instrument/instrumentsource.h"

#include <chrono>
#include <system_error>

RunEngine::RunEngine(PortIo& port, const MonotonicClock& clock, QString journalPath, bool journalled)
    : port_(port), clock_(clock), journalPath_(std::move(journalPath)), document_(journalled)
{
    driver_ = std::make_unique<PortDriver>(port_);
    driver_->open();
    ops_ = std::make_unique<InstrumentOps>(port_, defaultSelection_, defaultCalibration_, clock_);
}

RunEngine::~RunEngine()
{
    header_ = {}; // the owner of the fields may be gone already
    stop();
    closePort();
    // The journal's last requests are carried out before the program goes;
    // a disk that does not answer for a minute is left to its thread.
    waitForJournal(std::chrono::minutes(1));
}

void RunEngine::closePort()
{
    stop();
    if (driver_)
        driver_->close();
    driver_.reset();
}

QString RunEngine::portFailureText() const
{
    if (!driver_ || driver_->isOpen())
        return {};
    QString text = driver_->openFailure();
    // The line on standard error names the program; a window needs not.
    const QString program = QStringLiteral("stepvane: ");
    if (text.startsWith(program))
        text.remove(0, program.size());
    return text;
}

void RunEngine::setInstrumentSources(const HardwareSelectionSource& selection,
                                     const CalibrationSource& calibration)
{
    if (running_)
        return;
    selection_ = &selection;
    calibration_ = &calibration;
    ops_ = std::make_unique<InstrumentOps>(port_, selection, calibration, clock_);
}

// A run reads the hardware selection and the calibration as they stood at
// Run, held here: the acquisition's thread never reads the dialogs that
// hold them.
void RunEngine::takeInstrumentSources()
{
    runSelection_.timer = selection_->timerSelection();
    runSelection_.galvanostat = selection_->galvanostatSelection();
    runCalibration_ = StoredCalibration::copyOf(*calibration_);
    ops_ = std::make_unique<InstrumentOps>(port_, runSelection_, runCalibration_, clock_);
}

QString RunEngine::readyError()
{
    // A port access that failed before (a run stopped by it) does not stop
    // this run: if the port is still gone, the probes say so.
    port_.clearFailure();
    const int error = ops_->readyError();
    if (error == 0)
        return {};
    QString message = InstrumentOps::readyMessage(error);
    if (const QString failure = portFailureText(); !failure.isEmpty())
        message += QStringLiteral("\n\n") + failure;
    return message;
}

QString RunEngine::start(const RunRequest& request)
{
    if (running_)
        return {};
    // Before anything of the run changes: an instrument that does not
    // answer, a period it cannot read in, or a planned count that cannot be
    // had, leaves the previous points and the idle state. The probe leaves
    // the timer counting, so the reading time is measured on its clock.
    takeInstrumentSources();
    if (const QString notReady = readyError(); !notReady.isEmpty())
        return notReady;
    InstrumentSource source(*ops_, port_);
    const double readingTime = measureReadingTime(source);
    const double period = document_.period();
    if (const QString refused = RunController::periodError(period, readingTime); !refused.isEmpty())
        return refused;
    const qint64 planned = plannedPointCount(request.timeMax, period);
    auto shared = std::make_unique<RunChannel>();
    auto acquisition = std::make_unique<RunAcquisition>(*shared, *ops_, port_, clock_, paced_);
    acquisition->state.period = period;
    acquisition->state.currentValue = request.current;
    if (planned < 0 || !startAcquisition(acquisition->state, planned) ||
        !document_.store().start(planned, storeReserve_))
        return RunController::plannedCountError(planned);
    // The acquisition's thread first: it waits until the instrument is on.
    // A thread that cannot be had leaves everything as it was, the
    // instrument off.
    shared_ = std::move(shared);
    RunAcquisition* a = acquisition.get();
    try {
        thread_ = std::thread([a] { a->run(); });
    } catch (const std::system_error& e) {
        shared_.reset();
        return QStringLiteral("The measurement could not be started: the system gave it no thread (%1).")
            .arg(QString::fromLocal8Bit(e.what()));
    }
    acquisition_ = std::move(acquisition);
    // A reading more than two readings' time after the one before was held
    // up: it does not close a period that ended in between.
    if (readingTime > 0)
        a->state.closeTolerance = 2 * readingTime;
    plannedStep_ = std::max<qint64>(1, plannedPointCount(request.timeMax, period));
    running_ = true;
    faultText_.clear();
    lagSaid_ = false;
    steps_ = request.program;
    // The record begins with what the run puts out at its time 0.
    AppliedChange first;
    first.current = request.current;
    if (!steps_.empty())
        first =
            programChange(steps_.front(), 0, 0.0, steps_.front().currentAt(0), AppliedChange::Cause::Start);
    document_.setApplied({first});
    finishWaiting_ = false;
    if (const QString journalError = journal(JournalEvent::RunStarted); !journalError.isEmpty())
        journalNotice_ = journalError;
    if (writer_)
        a->setJournal(writer_);
    // The run's points are unsaved as they come; until the first one there
    // is nothing to lose.
    document_.setSaved(true);

    // The current first, then the instrument on: the range of the current
    // comes from the potential span before the run fixes it.
    ops_->outputCurrent(request.current, request.potentialSpan, request.workingModeRow, true);
    ops_->deviceOn(request.current, request.potentialSpan, request.workingModeRow);
    startCurrent_ = request.current;
    if (!steps_.empty()) {
        a->program = ProgramRun(steps_);
        a->output = std::make_unique<InstrumentProgramOutput>(*ops_, request.workingModeRow);
        // The first step goes out at the run's time 0, with the timer.
        startProgram(a->state, a->program, *a->output);
        startCurrent_ = a->state.currentInForce;
        a->in.program = &a->program;
        a->in.output = a->output.get();
    }
    a->in.potential = ops_->potential;
    a->in.timeMax = request.timeMax;
    a->in.stopIfMaxTime = request.stopIfMaxTime;
    a->in.attention = &shared_->attention;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->go = true;
        shared_->wake.notify_all();
    }
    return {};
}

bool RunEngine::stepAcquisition()
{
    if (!running_ || !shared_)
        return false;
    RunChannel& sh = *shared_;
    std::unique_lock lock(sh.mutex);
    if (sh.ended)
        return false;
    const qint64 target = sh.ticksDone + 1;
    ++sh.permits;
    sh.wake.notify_all();
    sh.stepped.wait(lock, [&] { return sh.ticksDone >= target || sh.ended; });
    lock.unlock();
    // A paced step is done when the journal has written what it brought.
    if (writer_)
        writer_->settle();
    return true;
}

void RunEngine::setCurrent(double amperes, double potentialSpan, int workingModeRow)
{
    if (!running_ || !shared_)
        return;
    std::lock_guard lock(shared_->mutex);
    shared_->currentPending = true;
    shared_->current = amperes;
    shared_->potentialSpan = potentialSpan;
    shared_->workingModeRow = workingModeRow;
    shared_->raise();
}

void RunEngine::setPeriod(double seconds)
{
    document_.setPeriod(seconds);
    if (!running_ || !shared_)
        return;
    std::lock_guard lock(shared_->mutex);
    shared_->period = seconds;
    shared_->raise();
}

// Takes what the acquisition handed over and puts the points into the
// store, which grows by the planned count when it is full.
bool RunEngine::takeOutbox(RunDelivery& d)
{
    AppliedRecord changes;
    {
        std::lock_guard lock(shared_->mutex);
        incoming_.swap(shared_->points);
        changes.swap(shared_->applied);
        d.progress = shared_->progress;
    }
    PointStore& store = document_.store();
    bool room = true;
    for (const DataPoint& point : incoming_) {
        if (store.size() >= store.capacity() &&
            store.grow(plannedStep_, storeReserve_) != GrowResult::Grown) {
            room = false;
            break;
        }
        store.append(point);
        ++d.count;
    }
    incoming_.clear();
    // A delivery may take the outbox twice (a run that ended is finished
    // in the same call): what it already holds stays.
    document_.appendApplied(changes);
    d.changes.insert(d.changes.end(), changes.begin(), changes.end());
    // A point stored after a save awaits saving: New, Exit and Run ask again.
    if (d.count > 0)
        document_.setSaved(false);
    return room;
}

RunDelivery RunEngine::deliver()
{
    RunDelivery d;
    d.first = document_.points().size();
    if (!running_ || !shared_) {
        pollJournal(d);
        return d;
    }
    if (!takeOutbox(d)) {
        requestStop();
        return finish(TickEnd::NoMemory, d);
    }
    bool ended = false;
    {
        std::lock_guard lock(shared_->mutex);
        ended = shared_->ended;
    }
    pollJournal(d);
    if (!faultText_.isEmpty() && !ended) {
        // The journal's thread met an exception: the run ends as a fault.
        requestStop();
        return finish(TickEnd::SourceFailed, d);
    }
    return ended ? finish(TickEnd::Continue, d) : d;
}

void RunEngine::requestStop()
{
    std::lock_guard lock(shared_->mutex);
    shared_->stopRequested = true;
    shared_->raise();
}

RunDelivery RunEngine::stop()
{
    RunDelivery d;
    d.first = document_.points().size();
    if (!running_ || !shared_)
        return d;
    requestStop();
    return finish(TickEnd::Continue, d);
}

// The acquisition has ended or was asked to: its thread is joined (within
// one reading), the instrument switched off at once, before any disk work,
// then the last points taken. The journal is finished on its own thread
// afterwards; deliveries say how that goes (journalBusy()).
RunDelivery RunEngine::finish(TickEnd reason, RunDelivery d)
{
    if (thread_.joinable())
        thread_.join();
    ops_->deviceOff();
    running_ = false;
    const bool room = takeOutbox(d);
    if (reason == TickEnd::Continue)
        reason = room ? shared_->end : TickEnd::NoMemory;
    if (shared_->fault[0] != '\0' && faultText_.isEmpty())
        faultText_ = QStringLiteral("the acquisition met an error (%1)")
                         .arg(QString::fromLocal8Bit(shared_->fault.data()));
    finishingSince_ = clock_.milliseconds();
    finishingSaid_ = false;
    if (const QString journalError = journal(JournalEvent::RunStopped); d.journalError.isEmpty())
        d.journalError = journalError;
    if (paced_)
        waitForJournal(std::chrono::hours(1)); // tests see the end's journal at once
    pollJournal(d);
    d.ended = true;
    d.end.reason = reason;
    d.end.missedPeriods = shared_->missed;
    d.end.message = RunController::endMessage(reason, document_.points().size(),
                                              faultText_.isEmpty() ? port_.failure() : faultText_);
    acquisition_.reset();
    shared_.reset();
    return d;
}

// What the journal's thread has done since the last delivery: its first
// failure said once, a fault ending the run, the points it is behind fed
// from the store, the end's header written once it has every point, and
// what the status bar says of it. A thread that has ended is joined here.
void RunEngine::pollJournal(RunDelivery& d)
{
    if (!journalNotice_.isEmpty())
        d.journalError = std::exchange(journalNotice_, QString());
    if (!writer_)
        return;
    const std::span<const DataPoint> points = document_.points().span();
    if (writer_->behind() && std::size_t(segmentBase_) <= points.size())
        writer_->feed(points.subspan(std::size_t(segmentBase_)), journalGeneration_);
    JournalWriter::Status status = writer_->status();
    if (!status.error.isEmpty()) {
        document_.journalEvent(JournalEvent::Failed, running_);
        if (d.journalError.isEmpty())
            d.journalError = journalMessage(status.error);
    }
    if (!status.fault.isEmpty() && faultText_.isEmpty()) {
        faultText_ = status.fault;
        if (d.journalError.isEmpty())
            d.journalError = journalMessage(status.fault);
    }
    if (finishWaiting_ && !(status.behind && writer_->accepted() < qint64(points.size()) - segmentBase_)) {
        finishWaiting_ = false;
        writer_->post(std::move(finishTask_)); // open until now: it cannot have ended
        status.idle = false;
    }
    // After a run, the thread ends once what it was given is done.
    if (!running_ && !finishWaiting_)
        writer_->close();
    const double newest = points.empty() ? 0.0 : points.back().time;
    const double written = std::max(0.0, status.writtenTime);
    if (running_) {
        if (status.failed)
            return;
        d.journalLag = std::max(0.0, newest - written);
        if (d.journalLag < LagNoticeSeconds)
            return;
        lagSaid_ = true;
        d.journalStatus =
            QStringLiteral("The measurement journal is %1 s behind the measurement: the disk is "
                           "slow. Every point is kept in memory.")
                .arg(numtext::fixedText(newest - written, 1));
        return;
    }
    if (!status.idle || finishWaiting_) {
        // A lag said during the run is followed at once by what the end does.
        if (lagSaid_ || clock_.milliseconds() - finishingSince_ >= FinishingNoticeMs) {
            finishingSaid_ = true;
            d.journalStatus =
                QStringLiteral("The measurement journal %1 is being finished: %2 points to "
                               "write. The instrument is off.")
                    .arg(
                        journalPath_,
                        numtext::intText(
                            status.queuedPoints +
                            std::max<qint64>(0, qint64(points.size()) - segmentBase_ - writer_->accepted())));
        }
        return;
    }
    if (writer_->ended()) {
        writer_->join();
        writer_.reset();
    }
    if (finishingSaid_) {
        finishingSaid_ = false;
        d.journalStatus = QStringLiteral("The measurement journal is finished.");
    }
}

bool RunEngine::journalBusy() const { return writer_ != nullptr; }

bool RunEngine::waitForJournal(std::chrono::milliseconds limit)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + limit;
    auto left = [&] {
        return std::max(std::chrono::milliseconds(0),
                        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
    };
    stop();
    // A journal behind is fed from the store as its queue empties, then
    // its end's header goes; what the owner asked after that follows.
    auto poll = [this] {
        RunDelivery d;
        pollJournal(d);
        if (journalNotice_.isEmpty())
            journalNotice_ = d.journalError; // said at the next delivery, or by takeJournalNotice()
    };
    for (;;) {
        poll();
        if (!writer_)
            return true;
        if (!finishWaiting_)
            break;
        if (!writer_->settleFor(left()) || left().count() == 0)
            break;
    }
    writer_->close();
    const bool ended = writer_->waitUntilEnded(left());
    if (writer_)
        poll();
    if (!ended && writer_) {
        // A disk that does not answer: its thread is left to it, and the
        // writer with it; the program goes on (or ends) without it.
        writer_->detach();
        writer_.reset();
        return false;
    }
    writer_.reset();
    return true;
}

// ---- The document and the journal ----

QString RunEngine::journalMessage(const QString& reason) const
{
    return QStringLiteral("The measurement journal %1 could not be written: %2. The measurement is "
                          "no longer protected against a crash; save it to keep its points.")
        .arg(journalPath_, reason);
}

RunJournal& RunEngine::journalFile()
{
    if (!journal_) {
        const MonotonicClock* clock = &clock_;
        journal_ = std::make_shared<RunJournal>(
            journalPath_, [clock] { return clock->milliseconds(); }, journalDisk_);
    }
    return *journal_;
}

// A request for the journal's thread, with the header as the fields stand
// (built here, on the owner's thread, and owning its texts).
JournalWriter::Task RunEngine::journalTask(JournalWriter::Task::Kind kind) const
{
    JournalWriter::Task task;
    task.kind = kind;
    if (kind == JournalWriter::Task::Start || kind == JournalWriter::Task::Finish) {
        task.header = header();
        task.header.curve.points = {};
        task.header.curve.applied = {};
    }
    task.generation = journalGeneration_;
    return task;
}

// The journal's thread for a run: the one still finishing the last run's
// journal when there is one, else a new one. Null when no thread can be had.
bool RunEngine::takeJournalWriter()
{
    if (writer_ && writer_->keepOpen())
        return true;
    if (writer_) {
        writer_->join();
        writer_.reset();
    }
    journalFile();
    auto writer = std::make_shared<JournalWriter>(journal_, clock_, journalQueueLimit_);
    try {
        JournalWriter::startThread(writer);
    } catch (const std::system_error& e) {
        journalNotice_ = journalMessage(
            QStringLiteral("no thread could be started for it (%1)").arg(QString::fromLocal8Bit(e.what())));
        return false;
    }
    writer_ = std::move(writer);
    return true;
}

PemWriteInput RunEngine::header() const
{
    PemWriteInput in = header_ ? header_() : PemWriteInput();
    in.curve.points = document_.points().span();
    in.applied = document_.applied();
    return in;
}

// What the journal does when `event` happens to the document (the
// document's journal policy decides; read-only it does nothing). While the
// journal's thread lives (a run, and the finishing after it) the request
// travels through its queue and its failures come with a later delivery;
// otherwise it is carried out here.
QString RunEngine::journal(JournalEvent event)
{
    const JournalAction action = document_.journalEvent(event, running_);
    if (action == JournalAction::None)
        return {};
    if (action == JournalAction::Start && running_) {
        ++journalGeneration_;
        segmentBase_ = document_.points().size();
        if (acquisition_ && event != JournalEvent::RunStarted) {
            // During a run the journal is the acquisition's: it starts it
            // anew before its next points. The header is made before the
            // lock: nothing of the window is called under it.
            JournalWriter::Task start = journalTask(JournalWriter::Task::Start);
            std::lock_guard lock(shared_->mutex);
            shared_->restartPending = true;
            shared_->restartHeader = std::move(start.header);
            shared_->restartGeneration = journalGeneration_;
            shared_->points.clear();
            shared_->raise();
            return {};
        }
        if (!takeJournalWriter()) {
            document_.journalEvent(JournalEvent::Failed, running_);
            return {};
        }
    }
    if (writer_) {
        JournalWriter::Task task;
        switch (action) {
        case JournalAction::None: return {};
        case JournalAction::Start: task = journalTask(JournalWriter::Task::Start); break;
        case JournalAction::Finish:
            // A journal behind takes the rest of its points first.
            if (writer_->behind()) {
                finishTask_ = journalTask(JournalWriter::Task::Finish);
                finishWaiting_ = true;
                return {};
            }
            task = journalTask(JournalWriter::Task::Finish);
            break;
        case JournalAction::Remove: task.kind = JournalWriter::Task::Remove; break;
        case JournalAction::Close:
            if (finishWaiting_)
                return {}; // the end's header closes it, once it has every point
            task.kind = JournalWriter::Task::Close;
            break;
        }
        if (action == JournalAction::Remove)
            finishWaiting_ = false;
        if (writer_->post(std::move(task))) {
            if (!running_ && !finishWaiting_)
                writer_->close();
            if (paced_)
                writer_->settle();
            return {};
        }
        // Its thread has ended: the request is carried out here.
        writer_->join();
        writer_.reset();
    }
    QString error;
    bool written = true;
    switch (action) {
    case JournalAction::None: return {};
    case JournalAction::Start: written = journalFile().start(header(), &error); break;
    case JournalAction::Finish:
        // The acquisition wrote every point; what is pending goes to the
        // disk, and the header is brought up to date.
        written = journalFile().appendPoints({}, &error) && journalFile().finish(header(), &error);
        break;
    case JournalAction::Remove:
        if (!journalFile().remove())
            return QStringLiteral("The measurement journal %1 could not be deleted.").arg(journalPath_);
        return {};
    case JournalAction::Close: journal_.reset(); return {};
    }
    if (written)
        return {};
    document_.journalEvent(JournalEvent::Failed, running_);
    return journalMessage(error);
}

QString RunEngine::pointsSaved()
{
    document_.setSaved(true);
    return journal(JournalEvent::Saved);
}

QString RunEngine::pointsDiscarded() { return journal(JournalEvent::Discarded); }

QString RunEngine::replacePoints(std::vector<DataPoint> points, AppliedRecord applied)
{
    if (points.empty())
        document_.store().clear();
    else
        document_.store().assign(std::move(points));
    // A running measurement goes on under the set-point in force.
    if (running_) {
        AppliedRecord inForce;
        if (!document_.applied().empty())
            inForce.push_back(document_.applied().back());
        applied = std::move(inForce);
    }
    document_.setApplied(std::move(applied));
    // No point is left to lose; a running measurement's next point is unsaved.
    document_.setSaved(true);
    return journal(JournalEvent::PointsReplaced);
}

void RunEngine::loadPoints(std::vector<DataPoint> points)
{
    document_.store().assign(std::move(points));
    document_.setApplied({});
    document_.setSaved(document_.points().empty());
}

QString RunEngine::recovered(std::vector<DataPoint> points, AppliedRecord applied)
{
    document_.store().assign(std::move(points));
    document_.setApplied(std::move(applied));
    document_.setSaved(false);
    return journal(JournalEvent::Recovered);
}

QString RunEngine::closing()
{
    stop();
    return journal(JournalEvent::Closing);
}

RecoveryOffer RunEngine::recoveryOffer(const QByteArray& headerNow)
{
    RecoveryOffer offer;
    offer.found = findJournal(journalPath_);
    if (!offer.found.exists)
        return offer; // the usual start: nothing more to look at
    const JournalFound& found = offer.found;
    const QString when = found.written.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    switch (journalOffer(found, headerNow)) {
    case JournalOffer::Nothing: return offer;
    case JournalOffer::KeepAside: {
        QString error;
        const QString aside = keepJournalAside(journalPath_, &error);
        offer.kind = RecoveryOffer::Kind::Notice;
        offer.text = aside.isEmpty()
            ? QStringLiteral("The measurement journal %1 cannot be read (%2), and it could not be moved "
                             "aside: %3.")
                  .arg(journalPath_, found.reason, error)
            : QStringLiteral("The measurement journal %1 cannot be read (%2). It was kept as %3.")
                  .arg(journalPath_, found.reason, aside);
        return offer;
    }
    case JournalOffer::RemoveQuietly:
        offer.text = journal(JournalEvent::Discarded);
        offer.kind = offer.text.isEmpty() ? RecoveryOffer::Kind::Nothing : RecoveryOffer::Kind::Notice;
        return offer;
    case JournalOffer::OfferTexts:
        offer.kind = RecoveryOffer::Kind::Question;
        offer.text =
            QStringLiteral("A measurement from %1 ended before its first point, and its settings and "
                           "texts were not saved when the program ended. Recover them?")
                .arg(when);
        return offer;
    case JournalOffer::OfferPoints:
        offer.kind = RecoveryOffer::Kind::Question;
        offer.text =
            QStringLiteral("A measurement from %1 with %2 points was not saved when the program ended. "
                           "Recover it?")
                .arg(when, numtext::intText(found.file.dataLineCount));
        return offer;
    }
    return offer;
}

QString RunEngine::keepAsideTooLarge()
{
    QString error;
    const QString aside = keepJournalAside(journalPath_, &error);
    return QStringLiteral("The measurement journal %1 is too large for the memory left. It was kept as %2.")
        .arg(journalPath_, aside.isEmpty() ? journalPath_ : aside);
}
