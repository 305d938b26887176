#include "runacquisition.h"

#include <new>

namespace {

// The text of an exception into a fixed buffer: nothing is allocated.
template <std::size_t N>
void keepText(std::array<char, N>& into, const char* text)
{
    std::size_t i = 0;
    for (; text && text[i] && i + 1 < N; ++i)
        into[i] = text[i];
    into[i] = '\0';
}

} // namespace

void RunAcquisition::run() noexcept
{
    TickEnd end = TickEnd::Continue;
    try {
        if (waitForGo()) {
            while (end == TickEnd::Continue && takeRequests()) {
                batch_.clear();
                end = acquisitionTick(state, source_, in, *this, clock_);
                // The end is known before the tick's points are: whoever
                // takes them sees the run's end with them (its last points
                // follow once this thread has been joined).
                if (end != TickEnd::Continue)
                    markEnded(end);
                handOver(end);
            }
        }
    } catch (const std::bad_alloc&) {
        end = TickEnd::NoMemory;
    } catch (const std::exception& e) {
        keepText(shared_.fault, e.what());
        end = TickEnd::SourceFailed;
    } catch (...) {
        keepText(shared_.fault, "an unknown error");
        end = TickEnd::SourceFailed;
    }
    markEnded(end);
}
