/*
 * Maps each document event to a journal action and moves the policy's state. A disabled policy
 * neither acts nor changes state.
 */
#include "journalpolicy.h"

JournalAction JournalPolicy::on(JournalEvent event, bool running, bool saved)
{
    if (!enabled_)
        return JournalAction::None;
    // Sets the next state and returns the action, so each moving case does both in one expression.
    const auto to = [this](State next, JournalAction action) {
        state_ = next;
        return action;
    };
    switch (event) {
    case JournalEvent::RunStarted: return to(State::Recording, JournalAction::Start);
    case JournalEvent::RunStopped:
        return state_ == State::Recording ? to(State::Kept, JournalAction::Finish) : JournalAction::None;
    case JournalEvent::Failed:
        return state_ == State::Recording ? to(State::Kept, JournalAction::None) : JournalAction::None;
    case JournalEvent::Saved: return running ? JournalAction::None : to(State::None, JournalAction::Remove);
    case JournalEvent::PointsReplaced:
        return running ? to(State::Recording, JournalAction::Start) : to(State::None, JournalAction::Remove);
    case JournalEvent::Discarded: return to(State::None, JournalAction::Remove);
    case JournalEvent::Recovered: return to(State::Kept, JournalAction::None);
    case JournalEvent::Closing:
        return saved ? to(State::None, JournalAction::Remove) : to(State::Kept, JournalAction::Close);
    }
    // Reached only for a value outside the enumerators: None, with the state unchanged.
    return JournalAction::None;
}
