#include "host/signal_cleanup.h"

#include "framework/output_file.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// The temporary files that exist now. A handler may run on any thread at any moment, so the
// table is fixed in size and its slots change state atomically: a name is complete before its
// slot is live, and the file is created only after that.
enum SlotState : int { kFree, kFilling, kLive };
struct Slot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
};
// nivolux holds at most three output files at a time.
Slot gSlots[16];

void TrackTemporaryFile(const char* path, bool exists) {
    if (!exists) {
        for (Slot& slot : gSlots)
            if (slot.state.load() == kLive && std::strcmp(slot.path, path) == 0) {
                slot.state.store(kFree);
                return;
            }
        return;
    }
    const size_t length = std::strlen(path);
    if (length >= PATH_MAX)
        return; // too long for the system to create anyway
    for (Slot& slot : gSlots) {
        int expected = kFree;
        if (slot.state.compare_exchange_strong(expected, kFilling)) {
            std::memcpy(slot.path, path, length + 1);
            slot.state.store(kLive);
            return;
        }
    }
}

// Only async-signal-safe calls: unlink, signal, raise, _exit.
void OnSignal(int signal) {
    for (Slot& slot : gSlots)
        if (slot.state.load() == kLive)
            unlink(slot.path);
    if (signal == SIGPIPE) {
        // Ends the process by the signal itself once this handler returns, as a tool that
        // writes into a closed pipe ends.
        ::signal(SIGPIPE, SIG_DFL);
        raise(SIGPIPE);
        return;
    }
    _exit(128 + signal);
}

} // namespace

void InstallSignalCleanup() {
    iplug::os::SetTemporaryFileHook(TrackTemporaryFile);
    // A write past the file size limit (ulimit -f) then fails like a write to a full disk and
    // is reported, instead of ending the program with its temporary files left.
    signal(SIGXFSZ, SIG_IGN);
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int s : kSignals)
        sigaddset(&action.sa_mask, s); // one handler at a time
    for (int s : kSignals) {
        struct sigaction old {};
        if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        sigaction(s, &action, nullptr);
    }
}
