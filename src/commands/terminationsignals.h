// SIGTERM, SIGHUP and SIGINT (the session ending, the terminal closing,
// Ctrl+C, a service manager) as a Qt signal on the thread that made this
// object, so the program can end as it should: a running measurement
// stopped with the instrument switched off, and its journal closed.
//
// The handler only writes the signal's number into a socket pair (the one
// thing a handler may safely do); a socket notifier reads it in the event
// loop. One object at a time; the handlers before it come back when it goes.
#pragma once

#include <QObject>

#include <array>
#include <csignal>

class QSocketNotifier;

class TerminationSignals final : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // False when the handlers could not be installed (the program then ends
    // at these signals as it would without them).
    bool installed() const { return installed_; }
    // A signal has come: the program is ending. Questions asked from here
    // on are not shown (answered Cancel), so a start that was asking one
    // ends without acting on it.
    static bool pending() { return pending_; }

signals:
    void received(int signal);

private:
    void readSignal();

    static inline bool pending_ = false; // set on the thread that made the object
    bool installed_ = false;
    QSocketNotifier* notifier_ = nullptr;
    std::array<struct sigaction, 3> previous_{};
};
