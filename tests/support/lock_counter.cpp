/*
 * Raises a per-thread tally in its own pthread_mutex_lock, then forwards to the next definition.
 */
#include "lock_counter.h"

#include <dlfcn.h>
#include <pthread.h>

namespace {
thread_local int tLocksTaken = 0;
}

#if !defined(__SANITIZE_THREAD__)
extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex) {
    using LockFn = int (*)(pthread_mutex_t*);
    // RTLD_NEXT skips this definition, which would otherwise call itself without end.
    static const LockFn real = reinterpret_cast<LockFn>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    // Comes before the call, so failed locks count too.
    ++tLocksTaken;
    return real(mutex);
}
#endif

namespace locktest {

bool CountsLocks() {
#if defined(__SANITIZE_THREAD__)
    return false;
#else
    return true;
#endif
}

int LocksTaken() { return tLocksTaken; }

} // namespace locktest
