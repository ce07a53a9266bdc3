/*
 * Finds helper programs in $PATH, builds the command line of a file dialog and interprets what it
 * prints, and offers small helpers for network state and file URLs. The dialog path runs from
 * FindDialogProgram through FileDialogArgs to ChosenPath, with the program run by the caller in
 * between. The functions keep no state between calls.
 */
#include "framework/graphics/desktop_tools.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "framework/os.h"

namespace iplug::igraphics {

std::string FindProgram(const char* name) {
    const char* path = std::getenv("PATH");
    if (!path || !name || !*name)
        return {};
    std::string list = path;
    size_t start = 0;
    // start may equal the list's size, which is the empty entry after a trailing colon. Empty
    // entries are skipped, so the current folder is not searched through them.
    while (start <= list.size()) {
        const size_t end = list.find(':', start);
        const std::string dir =
            list.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty()) {
            const std::string candidate = dir + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0 && !iplug::os::IsFolder(candidate))
                return candidate;
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return {};
}

namespace {

// Accepts the bare name or a path whose last part is the name: "/usr/bin/kdialog" is compared from
// position 8, "/kdialog". The slash in the comparison keeps "mykdialog" out.
bool EndsWithProgram(const std::string& program, const char* name) {
    const std::string n = name;
    return program == n ||
           (program.size() > n.size() &&
            program.compare(program.size() - n.size() - 1, n.size() + 1, "/" + n) == 0);
}

} // namespace

std::vector<std::string> FileDialogArgs(const std::string& program, EFileAction action,
                                        const std::string& folder, const std::string& ext) {
    const std::string start = folder.empty() ? std::string(".") : folder;
    const std::string pattern = ext.empty() ? std::string("*") : "*." + ext;
    if (EndsWithProgram(program, "kdialog")) {
        return {program, action == EFileAction::Save ? "--getsavefilename" : "--getopenfilename",
                start + "/", pattern};
    }
    std::vector<std::string> args{program, "--file-selection"};
    if (action == EFileAction::Save) {
        args.emplace_back("--save");
        args.emplace_back("--confirm-overwrite");
    }
    // The closing slash marks the value as a folder to open in, not as a file name to preselect.
    args.push_back("--filename=" + start + "/");
    if (!ext.empty())
        args.push_back("--file-filter=" + pattern);
    return args;
}

std::string FindDialogProgram() {
    std::string program = FindProgram("zenity");
    return program.empty() ? FindProgram("kdialog") : program;
}

std::string ChosenPath(const std::string& output, EFileAction action, const std::string& ext) {
    std::string chosen = output;
    if (const size_t nl = chosen.find('\n'); nl != std::string::npos)
        chosen.resize(nl);
    if (!chosen.empty() && chosen.back() == '\r')
        chosen.pop_back();
    if (chosen.empty())
        return {};
    if (action == EFileAction::Save && !ext.empty()) {
        const size_t slash = chosen.rfind('/');
        // Only the last path component counts: "/my.songs/take" with the extension "wav" becomes
        // "/my.songs/take.wav" despite the dot in the folder, while "take.mid" stays as it is.
        const std::string base = slash == std::string::npos ? chosen : chosen.substr(slash + 1);
        if (base.find('.') == std::string::npos)
            chosen += "." + ext;
    }
    return chosen;
}

bool HasNetworkConnection() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool connected = false;
    for (const ifaddrs* a = list; a && !connected; a = a->ifa_next) {
        const unsigned flags = a->ifa_flags;
        // ifa_addr may be null for an interface without an address, so it is tested before the
        // family is read.
        connected = a->ifa_addr &&
                    (a->ifa_addr->sa_family == AF_INET || a->ifa_addr->sa_family == AF_INET6) &&
                    (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
    }
    freeifaddrs(list);
    return connected;
}

bool IsFileURL(const char* url) { return url != nullptr && std::strncmp(url, "file://", 7) == 0; }

std::string FileURL(const std::string& absolutePath) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char ch : absolutePath) {
        // As unsigned char, bytes above 127 stay positive, so the shift and the mask give indexes
        // 0 to 15 into kHex; a blank (0x20) becomes %20.
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                           c == '/';
        if (plain) {
            url += ch;
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    return url;
}

} // namespace iplug::igraphics
