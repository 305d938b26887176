#include "runengine.h"

#include "core/numbertext.h"
#include "instrument/instrumentsource.h"

#include <QFileInfo>

#include <chrono>
#include <deque>

#include <limits>
#include <new>

// What the owner's thread and the acquisition's thread share, under one
// mutex: the owner's requests one way, the points and the end the other.
struct RunEngine::Shared {
    std::mutex mutex;
    std::condition_variable wake;    // a paced tick allowed, or Stop
    std::condition_variable stepped; // a paced tick done, or the end
    TickAttention attention;         // raised with every request
    // The owner's requests.
    bool stopRequested = false;
    bool currentPending = false;
    double current = 0, potentialSpan = 0;
    int workingModeRow = -1;
    double period = 0;           // a new period asked for (s), 0 when none
    bool restartPending = false; // New during the run: the points so far go
    PemWriteInput restartHeader;
    int permits = 0;
    qint64 ticksDone = 0;
    // What the acquisition hands over.
    std::vector<TDataPoint> points;
    AppliedRecord applied; // set-point changes, in time order
    ProgramProgress progress;
    qint64 missed = 0;
    QString journalError;
    bool ended = false;
    TickEnd end = TickEnd::Continue;

    void raise()
    {
        attention.raised.store(true, std::memory_order_relaxed);
        wake.notify_all();
    }
};

// The journal's side of a run: a thread of its own writes what the
// acquisition measured, in the order it came, and forces it to the disk at
// least once a second while something is pending, so that the acquisition
// never waits for the disk. It alone touches the journal during the run.
class RunEngine::JournalWriter {
public:
    JournalWriter(Shared& shared, RunJournal& journal) : shared_(shared), journal_(journal) {}

    // From the acquisition: a tick's points and set-point changes (taken,
    // both left empty).
    void push(std::vector<TDataPoint>& points, AppliedRecord& changes)
    {
        Item item;
        item.points.swap(points);
        item.changes.swap(changes);
        add(std::move(item));
    }
    // The journal started anew (New during the run), before what follows.
    void restart(PemWriteInput header)
    {
        Item item;
        item.kind = Item::Restart;
        item.header = std::move(header);
        add(std::move(item));
    }
    // Everything of a tick before this is written: a paced step is done.
    void tickDone()
    {
        Item item;
        item.kind = Item::TickDone;
        add(std::move(item));
    }
    // No more: run() returns once everything before is written.
    void close()
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        wake_.notify_all();
    }

    void run()
    {
        for (;;) {
            std::deque<Item> work;
            bool closing = false;
            {
                std::unique_lock lock(mutex_);
                wake_.wait_for(lock, std::chrono::seconds(1), [&] { return !items_.empty() || closing_; });
                work.swap(items_);
                closing = closing_;
            }
            for (Item& item : work)
                carryOut(item);
            if (work.empty() && journal_.isOpen())
                check(journal_.appendPoints({}, &error_)); // what is pending, to the disk
            if (closing && work.empty())
                return;
        }
    }

private:
    struct Item {
        enum Kind { Points, Restart, TickDone } kind = Points;
        std::vector<TDataPoint> points;
        AppliedRecord changes;
        PemWriteInput header;
    };

    void add(Item item)
    {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(item));
        wake_.notify_all();
    }

    void carryOut(Item& item)
    {
        switch (item.kind) {
        case Item::Points:
            if (journal_.isOpen() && !item.changes.empty())
                check(journal_.appendChanges(item.changes, &error_));
            if (journal_.isOpen())
                check(journal_.appendPoints(item.points, &error_));
            break;
        case Item::Restart: check(journal_.start(item.header, &error_)); break;
        case Item::TickDone: {
            std::lock_guard lock(shared_.mutex);
            ++shared_.ticksDone;
            shared_.stepped.notify_all();
            break;
        }
        }
    }

    void check(bool written)
    {
        if (written)
            return;
        std::lock_guard lock(shared_.mutex);
        if (shared_.journalError.isEmpty())
            shared_.journalError = error_.isEmpty() ? QStringLiteral("the file is closed") : error_;
        error_.clear();
    }

    Shared& shared_;
    RunJournal& journal_;
    QString error_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Item> items_;
    bool closing_ = false;
};

// The acquisition's side of a run: its state, program and journal, used by
// its thread alone from the start of the thread to its end.
class RunEngine::Acquisition final : public PointSink {
public:
    Acquisition(Shared& shared, InstrumentOps& ops, PortIo& port, const MonotonicClock& clock, bool paced)
        : shared_(shared), ops_(ops), source_(ops, port), clock_(clock), paced_(paced)
    {}
    AcquisitionState state;
    ProgramRun program;
    std::unique_ptr<InstrumentProgramOutput> output;
    TickInputs in;

    void pointStored(const TDataPoint& point, qint32) override { batch_.push_back(point); }
    void setpointChanged(const AppliedChange& change) override { changes_.push_back(change); }
    // Where the points go to be journalled, or none.
    void setJournal(JournalWriter* journal) { journal_ = journal; }

    void run()
    {
        TickEnd end = TickEnd::Continue;
        while (end == TickEnd::Continue && takeRequests()) {
            batch_.clear();
            end = acquisitionTick(state, source_, in, *this, clock_);
            // The end is known before the tick's points are: whoever takes
            // them sees the run's end with them (its last points follow
            // once this thread has been joined).
            if (end != TickEnd::Continue)
                markEnded(end);
            handOver(end);
        }
        markEnded(end);
    }

private:
    // Waits for a paced tick, then carries out what the owner asked; false
    // once Stop was asked.
    bool takeRequests()
    {
        bool setCurrent = false, restart = false;
        double current = 0, span = 0;
        int row = -1;
        PemWriteInput header;
        {
            std::unique_lock lock(shared_.mutex);
            if (paced_) {
                shared_.wake.wait(lock, [&] { return shared_.permits > 0 || shared_.stopRequested; });
                shared_.permits = std::max(0, shared_.permits - 1);
            }
            shared_.attention.raised.store(false, std::memory_order_relaxed);
            if (shared_.stopRequested)
                return false;
            std::swap(setCurrent, shared_.currentPending);
            current = shared_.current;
            span = shared_.potentialSpan;
            row = shared_.workingModeRow;
            std::swap(restart, shared_.restartPending);
            if (shared_.period > 0)
                changePeriod(state, std::exchange(shared_.period, 0.0), in.timeMax);
            if (restart)
                header = std::move(shared_.restartHeader);
        }
        if (setCurrent) {
            ops_.outputCurrent(current, span, row, true);
            changes_.push_back(changeCurrent(state, current, std::max(0.0, source_.deviceGetTime())));
        }
        if (restart && journal_)
            journal_->restart(std::move(header));
        return true;
    }

    // The tick's points to the owner, then to the journal; a New asked for
    // during the tick takes them away (they were measured before it).
    void handOver(TickEnd end)
    {
        bool restarting = false;
        {
            std::lock_guard lock(shared_.mutex);
            restarting = shared_.restartPending;
            if (restarting)
                batch_.clear();
            shared_.points.insert(shared_.points.end(), batch_.begin(), batch_.end());
            // The set-point changes stay with the points that follow, also
            // across a New: they tell what flows from here on.
            shared_.applied.insert(shared_.applied.end(), changes_.begin(), changes_.end());
            shared_.progress = progress();
            shared_.missed = state.MissedPeriods;
        }
        journalChanges_.insert(journalChanges_.end(), changes_.begin(), changes_.end());
        changes_.clear();
        if (journal_) {
            // A journal about to start anew takes the changes after its new header.
            if (!batch_.empty() || (!restarting && !journalChanges_.empty()))
                journal_->push(batch_, restarting ? noChanges_ : journalChanges_);
            journal_->tickDone();
            return;
        }
        journalChanges_.clear();
        std::lock_guard lock(shared_.mutex);
        ++shared_.ticksDone;
        if (end == TickEnd::Continue)
            shared_.stepped.notify_all();
    }

    void markEnded(TickEnd end)
    {
        std::lock_guard lock(shared_.mutex);
        if (!shared_.ended) {
            shared_.ended = true;
            shared_.end = end;
        }
        shared_.stepped.notify_all();
    }

    ProgramProgress progress() const
    {
        if (!in.program)
            return {};
        const double t = std::max(0.0, state.LastReading);
        return {program.stepIndex(), t + program.stepTimeLeft(t)};
    }

    Shared& shared_;
    InstrumentOps& ops_;
    InstrumentSource source_;
    const MonotonicClock& clock_;
    JournalWriter* journal_ = nullptr;
    bool paced_;
    std::vector<TDataPoint> batch_;
    AppliedRecord changes_;        // this tick's set-point changes
    AppliedRecord journalChanges_; // not yet handed to the journal
    AppliedRecord noChanges_;
};

RunEngine::RunEngine(PortIo& port, const MonotonicClock& clock, QString journalPath, bool journalled)
    : port_(port), clock_(clock), journalPath_(std::move(journalPath)), document_(journalled)
{
    driver_ = std::make_unique<TVicPort>(port_);
    driver_->Open();
    ops_ = std::make_unique<InstrumentOps>(port_, defaultSelection_, defaultCalibration_, clock_);
}

RunEngine::~RunEngine()
{
    header_ = {}; // the owner of the fields may be gone already
    stop();
    closePort();
}

void RunEngine::closePort()
{
    stop();
    if (driver_)
        driver_->Close();
    driver_.reset();
}

QString RunEngine::portFailureText() const
{
    if (!driver_ || driver_->IsOpen())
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
    for (int range = 0; range < int(runCalibration_.potentialZeros.size()); ++range) {
        runCalibration_.potentialZeros[std::size_t(range)] = calibration_->potentialZero(range);
        runCalibration_.potentialFactors[std::size_t(range)] = calibration_->potentialFactor(range);
    }
    for (int range = 0; range < int(runCalibration_.currentZeros.size()); ++range) {
        runCalibration_.currentZeros[std::size_t(range)] = calibration_->currentZero(range);
        runCalibration_.currentFactors[std::size_t(range)] = calibration_->currentFactor(range);
    }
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
    auto acquisition =
        std::make_unique<Acquisition>(*(shared_ = std::make_unique<Shared>()), *ops_, port_, clock_, paced_);
    acquisition->state.Period = period;
    acquisition->state.CurrentValue = request.current;
    if (planned < 0 || !startAcquisition(acquisition->state, planned) || !document_.store().start(planned)) {
        shared_.reset();
        return RunController::plannedCountError(planned);
    }
    // A reading more than two readings' time after the one before was held
    // up: it does not close a period that ended in between.
    if (readingTime > 0)
        acquisition->state.CloseTolerance = 2 * readingTime;
    plannedStep_ = std::max<qint64>(1, plannedPointCount(request.timeMax, period));
    stopIfMaxTime_ = request.stopIfMaxTime;
    running_ = true;
    steps_ = request.program;
    // The record begins with what the run puts out at its time 0.
    AppliedChange first;
    first.current = request.current;
    if (!steps_.empty())
        first =
            programChange(steps_.front(), 0, 0.0, steps_.front().currentAt(0), AppliedChange::Cause::Start);
    document_.setApplied({first});
    const QString journalError = journal(JournalEvent::RunStarted);
    // The run's points are unsaved as they come; until the first one there
    // is nothing to lose.
    document_.setSaved(true);

    // The current first, then the instrument on: the range of the current
    // comes from the potential span before the run fixes it.
    ops_->outputCurrent(request.current, request.potentialSpan, request.workingModeRow, true);
    ops_->deviceOn(request.current, request.potentialSpan, request.workingModeRow);
    Acquisition& a = *acquisition;
    startCurrent_ = request.current;
    if (!steps_.empty()) {
        a.program = ProgramRun(steps_);
        a.output = std::make_unique<InstrumentProgramOutput>(*ops_, request.workingModeRow);
        // The first step goes out at the run's time 0, with the timer.
        startProgram(a.state, a.program, *a.output);
        startCurrent_ = a.state.CurrentInForce;
        a.in.program = &a.program;
        a.in.output = a.output.get();
    }
    a.in.potential = ops_->Potential;
    a.in.timeMax = request.timeMax;
    a.in.stopIfMaxTime = request.stopIfMaxTime;
    a.in.attention = &shared_->attention;
    acquisition_ = std::move(acquisition);
    startJournalMessage_ = journalError;
    if (journal_ && journal_->isOpen()) {
        journalWriter_ = std::make_unique<JournalWriter>(*shared_, *journal_);
        acquisition_->setJournal(journalWriter_.get());
        journalThread_ = std::thread([this] { journalWriter_->run(); });
    }
    thread_ = std::thread([this] { acquisition_->run(); });
    return {};
}

bool RunEngine::stepAcquisition()
{
    if (!running_ || !shared_)
        return false;
    Shared& sh = *shared_;
    std::unique_lock lock(sh.mutex);
    if (sh.ended)
        return false;
    const qint64 target = sh.ticksDone + 1;
    ++sh.permits;
    sh.wake.notify_all();
    sh.stepped.wait(lock, [&] { return sh.ticksDone >= target || sh.ended; });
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
    QString journalReason;
    AppliedRecord changes;
    {
        std::lock_guard lock(shared_->mutex);
        incoming_.swap(shared_->points);
        changes.swap(shared_->applied);
        d.progress = shared_->progress;
        journalReason.swap(shared_->journalError);
    }
    if (!startJournalMessage_.isEmpty())
        d.journalError = std::exchange(startJournalMessage_, QString());
    if (!journalReason.isEmpty()) {
        document_.journalEvent(JournalEvent::Failed, running_);
        d.journalError = journalMessage(journalReason);
    }
    PointStore& store = document_.store();
    bool room = true;
    for (const TDataPoint& point : incoming_) {
        if (store.size() >= store.capacity() && store.grow(plannedStep_) != GrowResult::Grown) {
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
    if (!running_ || !shared_)
        return d;
    if (!takeOutbox(d)) {
        requestStop();
        return finish(TickEnd::NoMemory, d);
    }
    bool ended = false;
    {
        std::lock_guard lock(shared_->mutex);
        ended = shared_->ended;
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

// The acquisition has ended or was asked to: its thread is joined, its last
// points taken, the instrument switched off and the journal finished.
RunDelivery RunEngine::finish(TickEnd reason, RunDelivery d)
{
    if (thread_.joinable())
        thread_.join();
    if (journalWriter_) {
        journalWriter_->close();
        journalThread_.join();
        journalWriter_.reset();
    }
    const bool room = takeOutbox(d);
    if (reason == TickEnd::Continue)
        reason = room ? shared_->end : TickEnd::NoMemory;
    ops_->deviceOff();
    running_ = false;
    const QString journalError = journal(JournalEvent::RunStopped);
    if (d.journalError.isEmpty())
        d.journalError = journalError;
    d.ended = true;
    d.end.reason = reason;
    d.end.missedPeriods = shared_->missed;
    d.end.message = RunController::endMessage(reason, document_.points().size(), port_.failure());
    acquisition_.reset();
    shared_.reset();
    return d;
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
        journal_ = std::make_unique<RunJournal>(journalPath_, [clock] { return clock->milliseconds(); });
    }
    return *journal_;
}

PemWriteInput RunEngine::header() const
{
    PemWriteInput in = header_ ? header_() : PemWriteInput();
    in.curve.points = document_.points().span();
    in.applied = document_.applied();
    return in;
}

// What the journal does when `event` happens to the document (the
// document's journal policy decides; read-only it does nothing).
QString RunEngine::journal(JournalEvent event)
{
    const JournalAction action = document_.journalEvent(event, running_);
    QString error;
    bool written = true;
    switch (action) {
    case JournalAction::None: return {};
    case JournalAction::Start:
        if (acquisition_) {
            // During a run the journal is the acquisition's: it starts it
            // anew before its next points.
            std::lock_guard lock(shared_->mutex);
            shared_->restartPending = true;
            shared_->restartHeader = header();
            shared_->restartHeader.curve.points = {};
            shared_->points.clear();
            shared_->raise();
            return {};
        }
        written = journalFile().start(header(), &error);
        break;
    case JournalAction::Append:
    case JournalAction::Finish:
        // The acquisition wrote every point; what is pending goes to the
        // disk, and at the end the header is brought up to date.
        written = journalFile().appendPoints({}, &error) &&
            (action == JournalAction::Append || journalFile().finish(header(), &error));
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

QString RunEngine::replacePoints(std::vector<TDataPoint> points, AppliedRecord applied)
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

void RunEngine::loadPoints(std::vector<TDataPoint> points)
{
    document_.store().assign(std::move(points));
    document_.setApplied({});
    document_.setSaved(document_.points().empty());
}

QString RunEngine::recovered(std::vector<TDataPoint> points, AppliedRecord applied)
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
