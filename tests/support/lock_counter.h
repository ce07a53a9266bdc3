#pragma once

// Counts the mutex locks the calling thread takes, by standing in for pthread_mutex_lock in
// the test program. ThreadSanitizer has its own stand-in, so there the count is unavailable.

namespace locktest {

// False in builds where locks cannot be counted.
bool CountsLocks();
// Locks taken by the calling thread since it started.
int LocksTaken();

} // namespace locktest
