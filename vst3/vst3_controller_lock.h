#pragma once

// The lock of the controller side of one VST3 object: controller calls, idle ticks and the
// editor's run-loop callbacks hold it. No call into the host is made while it is held: a host
// may block inside such a call (restartComponent, performEdit, resizeView) until its other
// threads are done, and those threads call the controller meanwhile. A host call made under
// the lock is queued instead, and made once the thread's outermost hold has ended, in the order
// queued and on the same thread.

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace iplug {

class Vst3ControllerLock {
public:
    Vst3ControllerLock() = default;
    Vst3ControllerLock(const Vst3ControllerLock&) = delete;
    Vst3ControllerLock& operator=(const Vst3ControllerLock&) = delete;

    // Recursive: a host may call the controller again from inside a call of ours. Only the
    // outermost hold of a thread takes the mutex.
    void Lock();
    bool TryLock();
    // The outermost unlock of the thread makes the queued host calls after releasing the lock.
    void Unlock();
    bool HeldByThisThread() const {
        return mOwner.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }
    // Queues a call into the host for the end of this thread's outermost hold; only while
    // this thread holds the lock.
    void Defer(std::function<void()> hostCall);

    // Holds the lock for a scope; with kTry only when it is free (never waiting).
    class Scope {
    public:
        enum Mode { kWait, kTry };
        explicit Scope(Vst3ControllerLock& lock, Mode mode = kWait)
            : mLock(lock), mOwns(mode == kWait ? (lock.Lock(), true) : lock.TryLock()) {}
        ~Scope() {
            if (mOwns)
                mLock.Unlock();
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        bool Owns() const { return mOwns; }

    private:
        Vst3ControllerLock& mLock;
        bool mOwns;
    };

private:
    std::mutex mMutex;
    // The holding thread, and how many holds it has; only the holder writes them, so a thread
    // finds its own id there only while it holds the lock.
    std::atomic<std::thread::id> mOwner{};
    int mDepth = 0;
    std::vector<std::function<void()>> mDeferred;
};

} // namespace iplug
