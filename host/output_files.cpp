#include "host/output_files.h"

#include "framework/os.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

constexpr size_t kFlushBytes = 1 << 16;
constexpr int kMaxLinkDepth = 40;

std::string FolderOf(const std::string& path) {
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
        path = link.front() == '/' ? link : FolderOf(path) + "/" + link;
    }
    return std::nullopt;
}

std::string Reason(int err) { return std::strerror(err); }

} // namespace

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Discard() {
    if (mFd >= 0)
        close(mFd);
    mFd = -1;
    if (!mTemp.empty())
        unlink(mTemp.c_str());
    mTemp.clear();
    mBuffer.clear();
}

bool OutputFile::Open(const std::string& path, std::string& error) {
    Discard();
    mPath = path;
    mErrno = 0;
    const auto fail = [&](const std::string& why) {
        error = "cannot write '" + path + "': " + why;
        return false;
    };
    if (path.empty())
        return fail("no file name");
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
        // A device or pipe cannot be replaced; it takes the text as it comes.
        mTarget = path;
        mFd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        return mFd >= 0 || fail(Reason(errno));
    }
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
    const std::string folder = FolderOf(mTarget);
    struct stat folderStat {};
    if (stat(folder.c_str(), &folderStat) != 0 || !S_ISDIR(folderStat.st_mode))
        return fail("the folder '" + folder + "' does not exist");
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 16 && mFd < 0; ++attempt) {
        mTemp = mTarget + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
        // 0666 lets the user's umask decide for a new file, as creating it directly would.
        mFd = open(mTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (mFd < 0 && errno != EEXIST)
            break;
    }
    if (mFd < 0) {
        const int err = errno;
        mTemp.clear();
        return fail(Reason(err));
    }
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

bool OutputFile::Commit(std::string& error) {
    if (mFd < 0) {
        error = "cannot write '" + mPath + "': it was not opened";
        return false;
    }
    bool ok = Flush();
    // Without the flush to disk a crash after the rename could leave an empty file in place.
    if (ok && !mTemp.empty() && fsync(mFd) != 0) {
        mErrno = errno;
        ok = false;
    }
    if (close(mFd) != 0 && ok) {
        mErrno = errno;
        ok = false;
    }
    mFd = -1;
    if (ok && !mTemp.empty() && rename(mTemp.c_str(), mTarget.c_str()) != 0) {
        mErrno = errno;
        ok = false;
    }
    if (ok)
        mTemp.clear();
    else
        error = "cannot write '" + mPath + "': " + Reason(mErrno);
    Discard();
    return ok;
}

bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes,
                         std::string& error) {
    OutputFile file;
    if (!file.Open(path, error))
        return false;
    file.Write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return file.Commit(error);
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    const std::optional<std::string> text = iplug::os::ReadFile(path);
    if (!text) {
        error = "cannot read '" + path + "'";
        return false;
    }
    bytes.assign(text->begin(), text->end());
    return true;
}

std::string CsvField(std::string_view s) {
    if (s.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(s);
    std::string out = "\"";
    for (char c : s) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

namespace {

// The length of the well-formed UTF-8 sequence at the start of the text, 0 when it is not one.
size_t Utf8SequenceAt(std::string_view s) {
    const auto lead = static_cast<unsigned char>(s[0]);
    const size_t len = lead < 0x80             ? 1
                       : (lead & 0xE0) == 0xC0 ? 2
                       : (lead & 0xF0) == 0xE0 ? 3
                       : (lead & 0xF8) == 0xF0 ? 4
                                               : 0;
    if (len == 0 || len > s.size() || !iplug::os::Utf8ToUtf16(s.substr(0, len)))
        return 0;
    return len;
}

std::string JsonString(std::string_view s) {
    std::string out = "\"";
    char esc[8];
    while (!s.empty()) {
        const auto c = static_cast<unsigned char>(s[0]);
        const size_t len = Utf8SequenceAt(s);
        if (len == 0) {
            std::snprintf(esc, sizeof esc, "\\udc%02x", c);
            out += esc;
            s.remove_prefix(1);
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out.append(s.substr(0, len));
        }
        s.remove_prefix(len);
    }
    return out + "\"";
}

std::string Number(double v) {
    if (!std::isfinite(v))
        return "null";
    // Values come back from normalised form; a residue of that conversion is not a value.
    if (std::fabs(v) < 1e-9)
        v = 0.0;
    char text[40];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

} // namespace

bool AutomationCsv::Open(const std::string& path, bool withFile, std::string& error) {
    mWithFile = withFile;
    if (!mFile.Open(path, error))
        return false;
    mFile.Write(withFile ? "file,time_s,parameter,value\n" : "time_s,parameter,value\n");
    return true;
}

void AutomationCsv::Row(const std::string& file, double timeSec, const std::string& parameter,
                        double value) {
    std::string row;
    if (mWithFile)
        row = CsvField(file) + ",";
    char time[32];
    std::snprintf(time, sizeof time, "%.6f", timeSec);
    row += std::string(time) + "," + CsvField(parameter) + "," + Number(value) + "\n";
    mFile.Write(row);
}

std::string FormatJson(const std::vector<JsonResult>& results) {
    std::string out;
    if (results.size() != 1)
        out += "[";
    for (size_t i = 0; i < results.size(); ++i) {
        const JsonResult& r = results[i];
        if (i > 0)
            out += ",";
        if (!r.error.empty()) {
            out += "{\"file\": " + JsonString(r.file) + ", \"error\": " + JsonString(r.error) + "}";
            continue;
        }
        out += "{\"file\": " + JsonString(r.file) + ", \"sample_rate\": " + Number(r.sampleRate) +
               ", \"channels\": " + std::to_string(r.channels) +
               ", \"type\": " + JsonString(r.type);
        if (!r.layout.empty())
            out += ", \"layout\": " + JsonString(r.layout);
        out += ", \"outputs\": {";
        for (size_t k = 0; k < r.outputs.size(); ++k) {
            if (k > 0)
                out += ", ";
            out += JsonString(r.outputs[k].first) + ": " + Number(r.outputs[k].second);
        }
        out += "}}";
    }
    if (results.size() != 1)
        out += "]";
    return out + "\n";
}
