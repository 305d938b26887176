// Milliseconds from an arbitrary origin that never go backwards: the real-time
// bound of the acquisition tick and the card timer's time. Injected, so tests
// run on a clock they control.
#pragma once

#include <QtGlobal>

struct MonotonicClock {
    virtual ~MonotonicClock() = default;
    virtual qint64 milliseconds() const = 0;
};

// std::chrono::steady_clock: the program's clock.
class SteadyClock final : public MonotonicClock {
public:
    qint64 milliseconds() const override;
    // The same clock in nanoseconds: the time of the program's simulated
    // instrument, so that its cell lives on the card timer's clock.
    static qint64 nanoseconds();
};
