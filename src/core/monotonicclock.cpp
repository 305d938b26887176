/*
 * Reads std::chrono::steady_clock as a nanosecond count; milliseconds divide that count,
 * truncating toward zero.
 */
#include "monotonicclock.h"

#include <chrono>

qint64 SteadyClock::nanoseconds()
{
    using namespace std::chrono;
    return duration_cast<std::chrono::nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

qint64 SteadyClock::milliseconds() const { return nanoseconds() / 1000000; }
