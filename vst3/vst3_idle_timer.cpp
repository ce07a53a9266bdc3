#include "vst3/vst3_idle_timer.h"

#include "vst3/vst3_unknown.h"

#include <chrono>

namespace iplug {

using namespace vst3;

Vst3IdleTimer::Vst3IdleTimer(ITimerHandler& tick, Vst3ControllerLock& controllerLock)
    : mTick(tick), mControllerLock(controllerLock) {}

Vst3IdleTimer::~Vst3IdleTimer() {
    Stop();
    if (mThread.joinable())
        mThread.detach();
}

void Vst3IdleTimer::Start(FUnknown* context, uint64_t intervalMs) {
    if (auto* runLoop = vst3unknown::Query<IRunLoop>(context)) {
        if (runLoop->registerTimer(&mTick, intervalMs) == kResultOk) {
            mRunLoop = runLoop;
            return;
        }
        runLoop->release();
    }
    StartThread(intervalMs);
}

void Vst3IdleTimer::StartThread(uint64_t intervalMs) {
    if (mThread.joinable()) {
        if (mThread.get_id() == std::this_thread::get_id()) {
            // Started again from inside a tick: the thread simply keeps running.
            std::lock_guard<std::mutex> lock(mThreadMutex);
            mThreadStop = false;
            return;
        }
        mThread.join();
    }
    {
        std::lock_guard<std::mutex> lock(mThreadMutex);
        mThreadStop = false;
    }
    mThread = std::thread([this, intervalMs] {
        std::unique_lock<std::mutex> lock(mThreadMutex);
        auto next = std::chrono::steady_clock::now();
        while (!mThreadStop) {
            next += std::chrono::milliseconds(intervalMs);
            if (mThreadWake.wait_until(lock, next, [this] { return mThreadStop; }))
                break;
            lock.unlock();
            // Stop joins this thread while its caller holds the controller lock, so the tick
            // never waits for that lock for good: it retries until it gets it or is stopped.
            while (!mControllerLock.TryLock()) {
                if (Stopping())
                    return;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            mTick.onTimer();
            mControllerLock.Unlock();
            lock.lock();
            // After a stall, tick again at the normal rate instead of catching up.
            const auto now = std::chrono::steady_clock::now();
            if (next < now)
                next = now;
        }
    });
}

bool Vst3IdleTimer::Stopping() {
    std::lock_guard<std::mutex> lock(mThreadMutex);
    return mThreadStop;
}

void Vst3IdleTimer::Stop() {
    if (mRunLoop != nullptr) {
        mRunLoop->unregisterTimer(&mTick);
        mRunLoop->release();
        mRunLoop = nullptr;
    }
    if (!mThread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(mThreadMutex);
        mThreadStop = true;
    }
    mThreadWake.notify_all();
    // A host may terminate from inside a notification that the tick sent: the thread cannot
    // join itself, so it ends after the tick and is joined by the next call from another
    // thread (or left to end when the owner goes away).
    if (mThread.get_id() != std::this_thread::get_id())
        mThread.join();
}

} // namespace iplug
