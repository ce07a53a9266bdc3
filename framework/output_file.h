#pragma once

// Files written whole or not at all, for the plug-in's preset saves and the host's output
// files alike. It installs no signal handler, as it runs inside a host's process.

#include <string>
#include <string_view>

namespace iplug::os {

// Why a file could not be written: the path as it was given and the reason (the system's
// text for the error, or what is wrong with the path).
struct WriteFailure {
    std::string path;
    std::string reason;

    // "cannot write 'PATH': REASON", one line for a message.
    std::string Message() const;
};

// A regular file (or a new one) is written to a temporary file beside it and renamed over it by
// Commit, keeping the old file's permissions; a symbolic link is followed, so its target is
// replaced and the link stays. A character device or FIFO (/dev/null, a pipe) cannot be
// replaced and is written directly. A path that names an open descriptor of the process
// (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N) is written through that descriptor,
// in the mode it was opened with (appending stays appending), and never replaced: the path
// would lead to the file behind it. Without Commit nothing replaces the target.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens the file for writing; false with the reason when its folder is missing or cannot
    // be written, or when the path names a folder.
    bool Open(const std::string& path, WriteFailure& failure);
    bool IsOpen() const { return mFd >= 0; }
    // Buffered; a failing write is reported by Commit.
    void Write(std::string_view data);
    // Finishes the file: flushed to disk and renamed into place. False with the reason, and
    // the target as it was, when any step failed.
    bool Commit(WriteFailure& failure);

private:
    bool Flush();
    void Discard();

    std::string mPath;   // as given, for messages
    std::string mTarget; // the file that Commit replaces
    std::string mTemp;   // empty when writing the target directly
    int mFd = -1;
    int mErrno = 0; // the first write error
    std::string mBuffer;
};

// Replaces the file with the data through OutputFile.
bool WriteFileAtomic(const std::string& path, std::string_view data, WriteFailure& failure);

// Told of every temporary file of OutputFile: with `exists` true just before it is created,
// with false once it is gone (renamed into place or removed). A program that removes what
// is left when a signal ends it keeps the names it is told; the hook runs on the writing
// thread and must not throw. None (nullptr) by default.
using TemporaryFileHook = void (*)(const char* path, bool exists);
void SetTemporaryFileHook(TemporaryFileHook hook);

} // namespace iplug::os
