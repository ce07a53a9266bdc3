/*
 * Wraps POSIX calls for folders and file reads, and converts text between UTF-8, UTF-16 and
 * Windows-1252. UTF-16 is the hub of the conversions: the direct functions between UTF-8 and
 * Windows-1252 go through it, and both directions share one table for the bytes 0x80 to 0x9F.
 * Failed system calls and malformed text come back as an empty or false result, and no function
 * keeps state between calls.
 */
#include "os.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace iplug::os {

std::string UserDataFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // The base-directory rules ignore a relative value.
    if (xdg != nullptr && xdg[0] == '/') {
        std::string folder = xdg;
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        return folder;
    }
    std::string home;
    if (const char* env = std::getenv("HOME"); env != nullptr && env[0] == '/') {
        home = env;
    } else {
        // Reached when HOME is unset or not absolute. pw_dir points into buffer, so the text is
        // copied into home before the buffer goes out of scope.
        struct passwd pwd;
        struct passwd* found = nullptr;
        char buffer[4096];
        if (getpwuid_r(getuid(), &pwd, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
            pwd.pw_dir != nullptr && pwd.pw_dir[0] == '/')
            home = pwd.pw_dir;
    }
    // Tested before the slashes are trimmed: a home of "/" trims to nothing and still gives
    // "/.local/share".
    if (home.empty())
        return {};
    while (!home.empty() && home.back() == '/')
        home.pop_back();
    return home + "/.local/share";
}

bool PathExists(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

bool IsFolder(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool CreateFolder(const std::string& path) {
    // A folder that is already there also gives false, since mkdir fails on it; the umask takes
    // its bits out of 0777.
    return !path.empty() && mkdir(path.c_str(), 0777) == 0;
}

namespace {

bool EndsWithNoCase(const std::string& name, std::string_view ext) {
    // Keeps the subtraction below from wrapping for a name shorter than the extension. "Bass.NXP"
    // matches ".nxp", and an empty extension matches every name.
    if (name.size() < ext.size())
        return false;
    const char* tail = name.data() + (name.size() - ext.size());
    for (size_t i = 0; i < ext.size(); ++i) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(tail[i]) != lower(ext[i]))
            return false;
    }
    return true;
}

} // namespace

std::vector<std::string> ListFolder(const std::string& folder, std::string_view extension) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return names;
    while (const dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == ".." || !EndsWithNoCase(name, extension))
            continue;
        // Entry names are relative to the folder, not to the working directory, so stat needs the
        // joined path. It follows links: a link to a regular file is listed, a subfolder named
        // "x.nxp" is not.
        struct stat st;
        const std::string full = folder + "/" + name;
        if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            names.push_back(std::move(name));
    }
    closedir(dir);
    // std::string compares as unsigned bytes, which is the order the preset menu shows.
    std::sort(names.begin(), names.end());
    return names;
}

// Decodes one sequence per round: the lead byte sets the length and the lowest code point that
// length may hold, and each later byte adds six bits. E2 82 AC starts as 2, becomes 0x82, then
// 0x20AC, which is one UTF-16 unit.
std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    size_t i = 0;
    const size_t n = utf8.size();
    while (i < n) {
        const auto b0 = static_cast<unsigned char>(utf8[i]);
        char32_t cp = 0;
        size_t len = 0;
        char32_t minimum = 0;
        if (b0 < 0x80) {
            cp = b0;
            len = 1;
        } else if ((b0 & 0xE0) == 0xC0) {
            cp = b0 & 0x1F;
            len = 2;
            minimum = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            cp = b0 & 0x0F;
            len = 3;
            minimum = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            cp = b0 & 0x07;
            len = 4;
            minimum = 0x10000;
        } else {
            return std::nullopt;
        }
        if (i + len > n)
            return std::nullopt;
        for (size_t k = 1; k < len; ++k) {
            const auto b = static_cast<unsigned char>(utf8[i + k]);
            if ((b & 0xC0) != 0x80)
                return std::nullopt;
            cp = (cp << 6) | (b & 0x3F);
        }
        // C0 80 decodes to 0, below the 0x80 minimum for two bytes, and is refused as overlong.
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return std::nullopt;
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600: the upper ten bits, 0x3D, give 0xD83D and the lower ten,
            // 0x200, give 0xDE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

std::optional<std::string> Utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (i + 1 >= utf16.size() || utf16[i + 1] < 0xDC00 || utf16[i + 1] > 0xDFFF)
                return std::nullopt;
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of i then skips
            // the low half, which the next round would otherwise refuse as unpaired.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return std::nullopt;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

namespace {

// Characters of the bytes 0x80 to 0x9F; the undefined bytes keep their own value.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char Cp1252FromChar(char16_t c) {
    // 0x80 to 0x9F are left out of the direct range because most of those bytes stand for other
    // characters. U+20AC is found at index 0 and gives byte 0x80, U+0081 at index 1 gives 0x81,
    // while U+0080 is not in the table and gives '?'.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (int k = 0; k < 32; ++k)
        if (kCp1252High[k] == c)
            return static_cast<char>(0x80 + k);
    return '?';
}

} // namespace

std::string Utf16ToCp1252(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        const char16_t c = utf16[i];
        // A surrogate pair is one character and so one default character.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF)
            ++i;
        // For a pair, c is still the high surrogate, which the table does not hold, so a single
        // '?' goes out; a lone surrogate ends the same way.
        out.push_back(Cp1252FromChar(c));
    }
    return out;
}

std::u16string Cp1252ToUtf16(std::string_view cp1252) {
    std::u16string out;
    out.reserve(cp1252.size());
    for (char ch : cp1252) {
        // char may be signed, so without the cast byte 0x80 could compare as negative and miss the
        // table.
        const auto b = static_cast<unsigned char>(ch);
        out.push_back((b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : char16_t(b));
    }
    return out;
}

std::optional<std::string> Utf8ToCp1252(std::string_view utf8) {
    const auto wide = Utf8ToUtf16(utf8);
    // Only malformed UTF-8 gives no result; a character outside Windows-1252 comes through as '?'.
    if (!wide)
        return std::nullopt;
    return Utf16ToCp1252(*wide);
}

std::string Cp1252ToUtf8(std::string_view cp1252) {
    // Every UTF-16 text made from Windows-1252 is well formed.
    return Utf16ToUtf8(Cp1252ToUtf16(cp1252)).value_or(std::string());
}

std::optional<std::string> ReadRegularFile(const std::string& path, size_t maxBytes,
                                           std::string* whyNot) {
    const auto fail = [whyNot](std::string why) -> std::optional<std::string> {
        if (whyNot)
            *whyNot = std::move(why);
        return std::nullopt;
    };
    if (path.empty())
        return fail("has no name");
    // O_NOCTTY keeps a terminal device from becoming the controlling terminal, and O_CLOEXEC keeps
    // the descriptor out of programs the process executes.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fail(std::string("cannot be opened (") + std::strerror(errno) + ")");
    std::string why;
    std::optional<std::string> result;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        why = std::string("cannot be read (") + std::strerror(errno) + ")";
    } else if (S_ISDIR(st.st_mode)) {
        why = "is a folder";
    } else if (!S_ISREG(st.st_mode)) {
        why = "is not a regular file";
    } else if (st.st_size < 0 || static_cast<uintmax_t>(st.st_size) > maxBytes) {
        why = "is larger than " + std::to_string(maxBytes) + " bytes";
    } else {
        // data never grows beyond maxBytes, so maxBytes - data.size() cannot wrap: with a limit of
        // 10 and 8 bytes held, a read of 3 is refused because 3 > 2.
        std::string data;
        data.reserve(static_cast<size_t>(st.st_size));
        char buffer[65536];
        // A non-empty why ends the loop. EINTR leaves it empty, so an interrupted read is tried
        // again.
        while (why.empty()) {
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got == 0)
                break;
            if (got < 0) {
                if (errno != EINTR)
                    why = std::string("cannot be read (") + std::strerror(errno) + ")";
                continue;
            }
            // The file may have grown since fstat.
            if (static_cast<size_t>(got) > maxBytes - data.size())
                why = "is larger than " + std::to_string(maxBytes) + " bytes";
            else
                data.append(buffer, static_cast<size_t>(got));
        }
        if (why.empty())
            result = std::move(data);
    }
    close(fd);
    return result ? result : fail(why);
}

} // namespace iplug::os
