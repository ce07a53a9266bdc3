/*
 * Replaces a regular file in one step, so its path shows either the old content or the complete
 * new one. Open creates a temporary file beside the target, Write gathers text in mBuffer, and
 * Commit flushes, syncs and renames; Discard removes a temporary file that was not committed.
 * Descriptors, character devices and pipes are written directly, and an empty mTemp marks that
 * case. The first write error stays in mErrno, stops later writes and is reported by Commit.
 */
#include "framework/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>

namespace iplug::os {

namespace {

constexpr size_t kFlushBytes = 1 << 16;
constexpr int kMaxLinkDepth = 40;

std::string FolderOf(const std::string& path) {
    // "out.txt" gives ".", "/out.txt" gives "/" and "/a/out.txt" gives "/a".
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a path leads to through its chain of symbolic links, also when the last link
// points to a file that does not exist yet; nullopt for a chain too long to be one.
std::optional<std::string> LinkTarget(std::string path) {
    for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::string link(PATH_MAX, '\0');
        const ssize_t n = readlink(path.c_str(), link.data(), link.size());
        if (n < 0)
            return path;
        link.resize(static_cast<size_t>(n));
        // A relative link counts from the folder of the link itself: "/a/cur" pointing to "v2/out"
        // continues at "/a/v2/out".
        path = link.front() == '/' ? link : FolderOf(path) + "/" + link;
    }
    return std::nullopt;
}

std::string Reason(int err) { return std::strerror(err); }

std::atomic<TemporaryFileHook> gTemporaryFileHook{nullptr};

void TellHook(const std::string& temp, bool exists) {
    if (const TemporaryFileHook hook = gTemporaryFileHook.load())
        hook(temp.c_str(), exists);
}

// The descriptor that a path names, or -1 for a path that names none.
int NamedDescriptor(const std::string& path) {
    if (path == "/dev/stdout")
        return STDOUT_FILENO;
    if (path == "/dev/stderr")
        return STDERR_FILENO;
    for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        // At most nine digits are taken, so fd stays below 1,000,000,000 and fits an int:
        // "/dev/fd/12" gives 12, "/dev/fd/1x" gives -1.
        const size_t length = std::strlen(prefix);
        if (path.compare(0, length, prefix) != 0 || path.size() == length ||
            path.size() > length + 9)
            continue;
        int fd = 0;
        for (size_t i = length; i < path.size(); ++i) {
            if (path[i] < '0' || path[i] > '9')
                return -1;
            fd = fd * 10 + (path[i] - '0');
        }
        return fd;
    }
    return -1;
}

} // namespace

void SetTemporaryFileHook(TemporaryFileHook hook) { gTemporaryFileHook.store(hook); }

std::string WriteFailure::Message() const { return "cannot write '" + path + "': " + reason; }

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Discard() {
    if (mFd >= 0)
        close(mFd);
    mFd = -1;
    if (!mTemp.empty()) {
        unlink(mTemp.c_str());
        TellHook(mTemp, false);
    }
    mTemp.clear();
    mBuffer.clear();
}

bool OutputFile::Open(const std::string& path, WriteFailure& failure) {
    Discard();
    mPath = path;
    mErrno = 0;
    const auto fail = [&](const std::string& why) {
        failure = {path, why};
        return false;
    };
    if (path.empty())
        return fail("no file name");
    // Comes before any look at the file behind the path: standard output redirected into a regular
    // file has to be written through its descriptor, not replaced by a rename.
    if (const int named = NamedDescriptor(path); named >= 0) {
        mTarget = path;
        const int flags = fcntl(named, F_GETFL);
        if (flags < 0)
            return fail(Reason(errno));
        if ((flags & O_ACCMODE) == O_RDONLY)
            return fail("its descriptor is open for reading only");
        // A descriptor of our own on the same open file, which Commit may close.
        mFd = fcntl(named, F_DUPFD_CLOEXEC, 0);
        return mFd >= 0 || fail(Reason(errno));
    }
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
        // A device or pipe cannot be replaced; it takes the text as it comes.
        mTarget = path;
        mFd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        return mFd >= 0 || fail(Reason(errno));
    }
    // Renaming over a symbolic link would replace the link, so the rename aims at the file it
    // leads to.
    const std::optional<std::string> target = LinkTarget(path);
    if (!target)
        return fail(Reason(ELOOP));
    mTarget = *target;
    mode_t keepMode = 0;
    bool exists = false;
    if (stat(mTarget.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return fail("it is a folder");
        if (!S_ISREG(st.st_mode))
            return fail("it is not a file");
        exists = true;
        keepMode = st.st_mode & 07777;
    }
    // The temporary file goes into the target's own folder because rename cannot move a file
    // between file systems.
    const std::string folder = FolderOf(mTarget);
    struct stat folderStat {};
    const bool found = stat(folder.c_str(), &folderStat) == 0;
    // A folder on the way that the user may not enter is there, but closed.
    if (!found && errno != ENOENT && errno != ENOTDIR)
        return fail("the folder '" + folder + "' cannot be reached: " + Reason(errno));
    if (!found || !S_ISDIR(folderStat.st_mode))
        return fail("the folder '" + folder + "' does not exist");
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 16 && mFd < 0; ++attempt) {
        // Process id and counter keep names apart between and within processes, as in
        // "out.txt.tmp-4242-0". O_EXCL refuses a name already taken, and the next round tries
        // another.
        mTemp = mTarget + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
        TellHook(mTemp, true);
        // 0666 lets the user's umask decide for a new file, as creating it directly would.
        mFd = open(mTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (mFd >= 0)
            break;
        const int err = errno;
        TellHook(mTemp, false);
        errno = err;
        if (err != EEXIST)
            break;
    }
    if (mFd < 0) {
        const int err = errno;
        // No file was created under this name; clearing it keeps Discard from unlinking one that
        // belongs to someone else.
        mTemp.clear();
        return fail(Reason(err));
    }
    // fchmod is not subject to the umask, so the replacement of a file with mode 0600 has 0600
    // too.
    if (exists && fchmod(mFd, keepMode) != 0) {
        const int err = errno;
        Discard();
        return fail(Reason(err));
    }
    return true;
}

void OutputFile::Write(std::string_view data) {
    if (mFd < 0 || mErrno != 0)
        return;
    mBuffer.append(data);
    if (mBuffer.size() >= kFlushBytes)
        Flush();
}

bool OutputFile::Flush() {
    const char* p = mBuffer.data();
    size_t left = mBuffer.size();
    while (mErrno == 0 && left > 0) {
        // write may take only part of the data, so p and left move on by what it took. An
        // interrupted call leaves mErrno at 0 and is repeated.
        const ssize_t written = write(mFd, p, left);
        if (written < 0) {
            if (errno != EINTR)
                mErrno = errno;
            continue;
        }
        p += written;
        left -= static_cast<size_t>(written);
    }
    mBuffer.clear();
    return mErrno == 0;
}

bool OutputFile::Commit(WriteFailure& failure) {
    if (mFd < 0) {
        failure = {mPath, "it was not opened"};
        return false;
    }
    bool ok = Flush();
    // Without the flush to disk a crash after the rename could leave an empty file in place.
    if (ok && !mTemp.empty() && fsync(mFd) != 0) {
        mErrno = errno;
        ok = false;
    }
    // close can report a write error that came late, so it has to succeed before the rename. An
    // earlier error in mErrno is kept.
    if (close(mFd) != 0 && ok) {
        mErrno = errno;
        ok = false;
    }
    // Keeps Discard from closing the number again, which another thread may have been given by
    // then.
    mFd = -1;
    if (ok && !mTemp.empty() && rename(mTemp.c_str(), mTarget.c_str()) != 0) {
        mErrno = errno;
        ok = false;
    }
    // After the rename the temporary name is gone; on failure mTemp stays set and Discard below
    // unlinks the file.
    if (ok && !mTemp.empty()) {
        TellHook(mTemp, false);
        mTemp.clear();
    }
    if (!ok)
        failure = {mPath, Reason(mErrno)};
    Discard();
    return ok;
}

bool WriteFileAtomic(const std::string& path, std::string_view data, WriteFailure& failure) {
    OutputFile file;
    if (!file.Open(path, failure))
        return false;
    file.Write(data);
    return file.Commit(failure);
}

} // namespace iplug::os
