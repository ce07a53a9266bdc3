/*
 * Starts programs through posix_spawnp and keeps track of their pids until waitpid has collected
 * them. Start stores the pid and the pipe's read end, Poll drains the pipe and then collects the
 * exit status, and Kill or Release gives both up. Children left to run go into a mutex-guarded
 * list shared by the whole process; SpawnDetached and ChildProcess::Start sweep it before they
 * launch anything.
 */
#include "framework/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

extern char** environ;

namespace iplug::os {

namespace {

// Children left to run on their own, reaped once they have ended.
std::mutex gChildrenMutex;
std::vector<pid_t> gChildren;

void ReapFinishedChildren() {
    std::lock_guard<std::mutex> lock(gChildrenMutex);
    // waitpid gives 0 while a child still runs, so only those stay listed. The pid of one that has
    // ended, or -1 when there is no such child left to wait for, drops the entry; WNOHANG keeps
    // the lock short.
    std::erase_if(gChildren, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

void LeaveToReaper(pid_t pid) {
    std::lock_guard<std::mutex> lock(gChildrenMutex);
    gChildren.push_back(pid);
}

struct ArgVector {
    std::vector<std::string> storage;
    std::vector<char*> pointers;
    // The pointers lead into the strings of storage, so storage is complete before the first one
    // is taken and must not change afterwards. The closing nullptr marks the end of the vector for
    // posix_spawnp.
    explicit ArgVector(const std::vector<std::string>& argv) : storage(argv) {
        for (auto& s : storage)
            pointers.push_back(s.data());
        pointers.push_back(nullptr);
    }
};

// posix_spawnp forks and executes in one step, which is safe in a threaded host.
bool Spawn(const std::vector<std::string>& argv, int stdoutFd, bool ownGroup, pid_t& pid) {
    if (argv.empty() || argv[0].empty())
        return false;
    ArgVector args(argv);
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return false;
    }
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    if (ownGroup) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    const int rc =
        posix_spawnp(&pid, args.pointers[0], &actions, &attributes, args.pointers.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0;
}

} // namespace

bool SpawnDetached(const std::vector<std::string>& argv) {
    ReapFinishedChildren();
    pid_t pid = 0;
    if (!Spawn(argv, -1, false, pid))
        return false;
    LeaveToReaper(pid);
    return true;
}

ProcessResult RunAndCapture(const std::vector<std::string>& argv) {
    ProcessResult result;
    ChildProcess child;
    if (!child.Start(argv, true))
        return result;
    child.Poll(true);
    result.started = true;
    result.exitCode = child.ExitCode();
    result.output = child.Output();
    return result;
}

bool ChildProcess::Start(const std::vector<std::string>& argv, bool captureOutput) {
    if (Running())
        return false;
    ReapFinishedChildren();
    CloseOutput();
    mOutput.clear();
    mExitCode = -1;
    int fds[2] = {-1, -1};
    // O_CLOEXEC keeps both ends out of other programs started meanwhile; a stray copy of the write
    // end would hold back the end of file. The child's descriptor 1, made by dup2, does not carry
    // the flag.
    if (captureOutput && pipe2(fds, O_CLOEXEC) != 0)
        return false;
    pid_t pid = 0;
    const bool started = Spawn(argv, fds[1], true, pid);
    // The parent's write end has to go, or read would never report the end of the output.
    if (fds[1] >= 0)
        close(fds[1]);
    if (!started) {
        if (fds[0] >= 0)
            close(fds[0]);
        return false;
    }
    mPid = pid;
    mFd = fds[0];
    if (mFd >= 0)
        fcntl(mFd, F_SETFL, fcntl(mFd, F_GETFL) | O_NONBLOCK);
    return true;
}

void ChildProcess::CloseOutput() {
    if (mFd >= 0)
        close(mFd);
    mFd = -1;
}

bool ChildProcess::Poll(bool wait) {
    // Reads until the pipe is empty (or, waiting, until it ends).
    const auto readOutput = [this](bool untilEnd) {
        char buffer[4096];
        while (mFd >= 0) {
            const ssize_t got = read(mFd, buffer, sizeof buffer);
            if (got > 0) {
                mOutput.append(buffer, static_cast<size_t>(got));
            } else if (got == 0) {
                CloseOutput();
            } else if (errno == EINTR) {
                continue;
            } else if (errno == EAGAIN) {
                if (!untilEnd)
                    return;
                // The descriptor is non-blocking, so a waiting caller sleeps here until data or a
                // hang-up arrives instead of spinning on EAGAIN.
                pollfd p{mFd, POLLIN, 0};
                poll(&p, 1, -1);
            } else {
                CloseOutput();
            }
        }
    };
    readOutput(wait);
    while (mPid > 0) {
        int status = 0;
        const pid_t r = waitpid(mPid, &status, wait ? 0 : WNOHANG);
        if (r == 0)
            break;
        if (r < 0 && errno == EINTR)
            continue;
        // status holds an exit code only if waitpid returned this child and it exited normally;
        // otherwise -1 is reported.
        mExitCode = r == mPid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        mPid = -1;
        // A program it started may hold the pipe open: what the child wrote is all there.
        readOutput(false);
        CloseOutput();
    }
    return mPid < 0 && mFd < 0;
}

void ChildProcess::Kill() {
    CloseOutput();
    if (mPid <= 0)
        return;
    // The group takes along what the program started (a script's own children).
    kill(-mPid, SIGKILL);
    kill(mPid, SIGKILL);
    while (waitpid(mPid, nullptr, 0) < 0 && errno == EINTR) {
    }
    mPid = -1;
}

void ChildProcess::Release() {
    CloseOutput();
    // Clearing mPid afterwards hands over the duty to reap, so the destructor's Kill finds nothing
    // to end.
    if (mPid > 0)
        LeaveToReaper(mPid);
    mPid = -1;
}

} // namespace iplug::os
