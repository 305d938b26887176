// When the run journal is started, appended to, finished, kept or thrown
// away: a small state machine fed with what happens to the document. The
// window carries out the action it returns on the journal file.
//
//   state      event            running  saved    action   next state
//   any        RunStarted       -        -        Start    Recording
//   Recording  RunStopped       -        -        Finish   Kept
//   Recording  Failed           -        -        None     Kept (the file stays as written)
//   any        Saved            yes      -        None     (unchanged: the run goes on)
//   any        Saved            no       -        Remove   None
//   any        PointsReplaced   yes      -        Start    Recording (New or Open during a run)
//   any        PointsReplaced   no       -        Remove   None
//   any        Discarded        -        -        Remove   None
//   any        Recovered        -        -        None     Kept
//   any        Closing          -        yes      Remove   None
//   any        Closing          -        no       Close    Kept (offered at the next start)
//   anything else                                 None     (unchanged)
//
// A policy that is not enabled (read-only: the journal in the folder is
// another program's) answers None to everything.
#pragma once

enum class JournalEvent {
    RunStarted,
    RunStopped,
    Failed,
    Saved,
    PointsReplaced,
    Discarded,
    Recovered,
    Closing
};
enum class JournalAction { None, Start, Finish, Remove, Close };

class JournalPolicy {
public:
    enum class State { None, Recording, Kept };

    explicit JournalPolicy(bool enabled = true) : enabled_(enabled) {}

    // The action for `event`, with the run going on or not and the points
    // saved or not, and the state moved on.
    JournalAction on(JournalEvent event, bool running, bool saved);
    State state() const { return state_; }
    bool enabled() const { return enabled_; }

private:
    bool enabled_;
    State state_ = State::None;
};
