// The acquisition's side of a run: the thread that alone reads the instrument
// from Run to the end, tick after tick, and hands its points over.
#pragma once

#include "core/measurementrun.h"
#include "engine/journalwriter.h"
#include "engine/runchannel.h"
#include "instrument/instrument.h"
#include "instrument/instrumentsource.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

// The acquisition's side of a run: its state, program and journal, used by
// its thread alone from the start of the thread to its end.
class RunAcquisition final : public PointSink {
public:
    RunAcquisition(RunChannel& shared, InstrumentOps& ops, PortIo& port, const MonotonicClock& clock,
                   bool paced)
        : shared_(shared), ops_(ops), source_(ops, port), clock_(clock), paced_(paced)
    {}
    AcquisitionState state;
    ProgramRun program;
    std::unique_ptr<InstrumentProgramOutput> output;
    TickInputs in;

    void pointStored(const DataPoint& point, qint32) override { batch_.push_back(point); }
    void setpointChanged(const AppliedChange& change) override { changes_.push_back(change); }
    // Where the points go to be journalled, or none. Set before the thread starts.
    void setJournal(std::shared_ptr<JournalWriter> journal) { journal_ = std::move(journal); }

    // The thread's body. Whatever a tick throws (no memory for a batch, a
    // port driver's error) ends the run, as a fault, with what was handed
    // over kept: the owner switches the instrument off.
    void run() noexcept;

private:
    bool waitForGo()
    {
        std::unique_lock lock(shared_.mutex);
        shared_.wake.wait(lock, [&] { return shared_.go || shared_.stopRequested; });
        return !shared_.stopRequested;
    }

    // Waits for a paced tick, then carries out what the owner asked; false
    // once Stop was asked.
    bool takeRequests()
    {
        bool setCurrent = false, restart = false;
        double current = 0, span = 0;
        int row = -1;
        JournalWriter::Task start;
        start.kind = JournalWriter::Task::Start;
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
            if (restart) {
                start.header = std::move(shared_.restartHeader);
                start.generation = shared_.restartGeneration;
            }
        }
        if (setCurrent) {
            ops_.outputCurrent(current, span, row, true);
            changes_.push_back(changeCurrent(state, current, std::max(0.0, source_.deviceGetTime())));
        }
        if (restart && journal_)
            journal_->post(std::move(start));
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
            shared_.missed = state.missedPeriods;
        }
        journalChanges_.insert(journalChanges_.end(), changes_.begin(), changes_.end());
        changes_.clear();
        if (journal_) {
            // A journal about to start anew takes the changes after its new
            // header. A journal that is behind takes its points from the
            // owner's store, in order.
            if (!batch_.empty() || (!restarting && !journalChanges_.empty()))
                journal_->pushPoints(batch_, restarting ? noChanges_ : journalChanges_);
            journal_->poke(clock_.milliseconds());
        } else {
            journalChanges_.clear();
        }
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
        const double t = std::max(0.0, state.lastReading);
        return {program.stepIndex(), t + program.stepTimeLeft(t)};
    }

    RunChannel& shared_;
    InstrumentOps& ops_;
    InstrumentSource source_;
    const MonotonicClock& clock_;
    std::shared_ptr<JournalWriter> journal_;
    bool paced_;
    std::vector<DataPoint> batch_;
    AppliedRecord changes_;        // this tick's set-point changes
    AppliedRecord journalChanges_; // not yet handed to the journal
    AppliedRecord noChanges_;
};
