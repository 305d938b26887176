/*
 * Turns SIGTERM, SIGHUP and SIGINT into the Qt signal received. The handler writes the signal
 * number as one byte into one end of a socket pair, and readSignal, run by a socket notifier in
 * the event loop, reads it from the other end. The pair lives in a file-level array that the
 * handler and the object share.
 */
#include "commands/terminationsignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> Handled = {SIGTERM, SIGHUP, SIGINT};

// The write end for the handler, the read end for the notifier.
int pipeEnds[2] = {-1, -1};

extern "C" void onTerminationSignal(int signal)
{
    // errno is saved and put back, so the interrupted code never sees a value that write changed.
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[0], &number, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    // An open pair means another object is live; this one then installs nothing and reports not
    // installed.
    if (pipeEnds[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipeEnds) != 0)
        return;
    ::fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK); // a handler never waits
    notifier_ = new QSocketNotifier(pipeEnds[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::readSignal);
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    installed_ = true;
    for (std::size_t i = 0; i < Handled.size(); ++i)
        installed_ = ::sigaction(Handled[i], &action, &previous_[i]) == 0 && installed_;
}

TerminationSignals::~TerminationSignals()
{
    if (pipeEnds[0] < 0)
        return;
    for (std::size_t i = 0; i < Handled.size(); ++i)
        ::sigaction(Handled[i], &previous_[i], nullptr);
    delete notifier_;
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void TerminationSignals::readSignal()
{
    unsigned char number = 0;
    if (::read(pipeEnds[1], &number, 1) == 1) {
        // Set before the emit, so slots already see pending() as true.
        pending_ = true;
        emit received(number);
    }
}
