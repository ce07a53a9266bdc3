#pragma once

#include "host/vst3/unowned.h"

#include <atomic>
#include <vector>

namespace vst3host {

// The Linux run loop a host offers its plug-ins. It keeps the timers and the watched file
// descriptors; its owner decides when time passes (RunTimers) and when a descriptor is ready.
class RunLoop final : public Unowned<vst3::IRunLoop> {
public:
    struct Timer {
        vst3::ITimerHandler* handler;
        vst3::TimerInterval intervalMs;
        double dueSec; // on the owner's clock
    };
    struct Watch {
        vst3::IEventHandler* handler;
        vst3::FileDescriptor fd;
    };

    vst3::tresult registerEventHandler(vst3::IEventHandler* handler,
                                       vst3::FileDescriptor fd) override;
    vst3::tresult unregisterEventHandler(vst3::IEventHandler* handler) override;
    vst3::tresult registerTimer(vst3::ITimerHandler* handler,
                                vst3::TimerInterval milliseconds) override;
    vst3::tresult unregisterTimer(vst3::ITimerHandler* handler) override;

    // Moves the clock to `untilSec` and runs every timer that fell due by then, in time order;
    // a timer that is late by several intervals runs once for each.
    void RunTimers(double untilSec);
    // Safe from any thread: the audio thread stamps what it records with it.
    double NowSec() const { return mNowSec.load(std::memory_order_relaxed); }

    std::vector<Timer> timers;
    std::vector<Watch> watches;

private:
    std::atomic<double> mNowSec{0.0};
};

} // namespace vst3host
