/*
 * Keeps the timers and descriptors plug-ins register and fires the timers when the owner moves the
 * clock; handlers are plain pointers, so they must be unregistered before they are destroyed.
 */
#include "host/vst3/run_loop.h"

#include <algorithm>

namespace vst3host {

using namespace vst3;

tresult RunLoop::registerEventHandler(IEventHandler* handler, FileDescriptor fd) {
    if (handler == nullptr || fd < 0)
        return kInvalidArgument;
    watches.push_back({handler, fd});
    return kResultOk;
}

tresult RunLoop::unregisterEventHandler(IEventHandler* handler) {
    std::erase_if(watches, [&](const Watch& w) { return w.handler == handler; });
    return kResultOk;
}

tresult RunLoop::registerTimer(ITimerHandler* handler, TimerInterval milliseconds) {
    // A zero interval would never move dueSec on, and RunTimers would not end.
    if (handler == nullptr || milliseconds == 0)
        return kInvalidArgument;
    timers.push_back({handler, milliseconds, NowSec() + milliseconds / 1000.0});
    return kResultOk;
}

tresult RunLoop::unregisterTimer(ITimerHandler* handler) {
    std::erase_if(timers, [&](const Timer& t) { return t.handler == handler; });
    return kResultOk;
}

void RunLoop::RunTimers(double untilSec) {
    // Set first, so a timer registered from a callback counts from untilSec and is not due in this
    // run.
    mNowSec.store(untilSec, std::memory_order_relaxed);
    for (;;) {
        auto next =
            std::min_element(timers.begin(), timers.end(),
                             [](const Timer& a, const Timer& b) { return a.dueSec < b.dueSec; });
        if (next == timers.end() || next->dueSec > untilSec)
            return;
        // Moved on before the callback, which may change the list; the search then starts afresh.
        next->dueSec += next->intervalMs / 1000.0;
        next->handler->onTimer(); // may unregister timers: `next` is not used after this
    }
}

} // namespace vst3host
