#include "vst3/vst3_controller_lock.h"

namespace iplug {

void Vst3ControllerLock::Lock() {
    if (!HeldByThisThread()) {
        mMutex.lock();
        mOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }
    ++mDepth;
}

bool Vst3ControllerLock::TryLock() {
    if (!HeldByThisThread()) {
        if (!mMutex.try_lock())
            return false;
        mOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }
    ++mDepth;
    return true;
}

void Vst3ControllerLock::Unlock() {
    if (--mDepth > 0)
        return;
    std::vector<std::function<void()>> hostCalls;
    hostCalls.swap(mDeferred);
    mOwner.store(std::thread::id(), std::memory_order_relaxed);
    mMutex.unlock();
    // The host may call back into the object from here, and even release it: nothing of the
    // object is touched after the calls.
    for (const std::function<void()>& hostCall : hostCalls)
        hostCall();
}

void Vst3ControllerLock::Defer(std::function<void()> hostCall) {
    mDeferred.push_back(std::move(hostCall));
}

} // namespace iplug
