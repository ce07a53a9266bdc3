#pragma once

// Launching helper programs (file dialogs, the desktop's opener). Every program runs with an
// argument vector; argv[0] is looked up in $PATH and no shell is involved, so no argument is
// ever interpreted. Standard input is /dev/null.

#include <string>
#include <sys/types.h>
#include <vector>

namespace iplug::os {

// Starts a program and returns without waiting; the finished child is reaped by a later
// call. False when the program could not be started.
bool SpawnDetached(const std::vector<std::string>& argv);

struct ProcessResult {
    bool started = false; // the program could be started
    int exitCode = -1;    // its exit status, -1 when it ended by a signal
    std::string output;   // everything it wrote to standard output
};

// Runs a program, waits for it and collects its standard output.
ProcessResult RunAndCapture(const std::vector<std::string>& argv);

// A program whose answer arrives while the caller goes on: it runs in a process group of its
// own, its standard output (when captured) on a pipe that Poll reads without waiting. The
// caller polls at its own pace (a timer) or when the pipe is readable. A child that is still
// running when the object goes away is ended, with every program it started, and reaped.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess() { Kill(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // False when the program could not be started, or a child is running already.
    bool Start(const std::vector<std::string>& argv, bool captureOutput);
    // True from Start until the child has ended and been reaped.
    bool Running() const { return mPid > 0; }
    // The read end of the output pipe while it is open, else -1.
    int OutputFd() const { return mFd; }
    // Reads the output that has arrived and reaps the child once it has ended, without
    // waiting (or, with `wait`, until it has). True once the child has ended and its output
    // is complete.
    bool Poll(bool wait = false);
    // The exit status; -1 when it ended by a signal or someone else reaped it (a host that
    // ignores SIGCHLD).
    int ExitCode() const { return mExitCode; }
    const std::string& Output() const { return mOutput; }
    // Ends the child's process group at once and reaps the child.
    void Kill();
    // Lets a running child run on without its caller (a viewer that an opener started); it
    // is reaped by a later call.
    void Release();

private:
    void CloseOutput();

    pid_t mPid = -1;
    int mFd = -1;
    int mExitCode = -1;
    std::string mOutput;
};

} // namespace iplug::os
