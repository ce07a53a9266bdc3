#pragma once

// The idle timer of one VST3 object. The tick runs on the host's run loop when the host context
// offers one (the host's UI thread, as hosts expect for edits and restarts). Without one, a
// thread of the timer's own runs it every interval; it takes the controller lock for each tick,
// which every controller call also takes, so the tick stays off the audio thread and never
// overlaps a controller call.

#include "vst3/vst3_abi.h"
#include "vst3/vst3_controller_lock.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace iplug {

class Vst3IdleTimer {
public:
    // `tick` is what the run loop or the thread calls; `controllerLock` is held around each
    // tick of the thread.
    Vst3IdleTimer(vst3::ITimerHandler& tick, Vst3ControllerLock& controllerLock);
    // Stops the timer. Only when the owner goes away inside a tick of the thread is the thread
    // still running: it is left to end on its own.
    ~Vst3IdleTimer();
    Vst3IdleTimer(const Vst3IdleTimer&) = delete;
    Vst3IdleTimer& operator=(const Vst3IdleTimer&) = delete;

    // Registers with the context's run loop, or starts the thread when there is none.
    void Start(vst3::FUnknown* context, uint64_t intervalMs);
    // Called from inside a tick of the thread, the thread ends after that tick.
    void Stop();
    // True while the timer's own thread drives the tick (no host run loop).
    bool UsesOwnThread() const { return mThread.joinable(); }

private:
    void StartThread(uint64_t intervalMs);
    bool Stopping();

    vst3::ITimerHandler& mTick;
    Vst3ControllerLock& mControllerLock;
    vst3::IRunLoop* mRunLoop = nullptr;
    std::thread mThread;
    std::mutex mThreadMutex;
    std::condition_variable mThreadWake;
    bool mThreadStop = false;
};

} // namespace iplug
