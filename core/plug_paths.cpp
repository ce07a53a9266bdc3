#include "plug_paths.h"

#include "about_text.h"
#include "framework/iplug_api_base.h"
#include "framework/os.h"
#include "wide_path.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>

void EnsureFolderExists(const std::string& path) {
    const WidePath wide(path);
    if (wide.Empty())
        return;
    const std::string utf8 = wide.ToUtf8();
    if (!iplug::os::PathExists(utf8))
        iplug::os::CreateFolder(utf8);
}

namespace {

constexpr const char* kHasUIKey = "HasUI";

// The settings file holds a line or two; a larger one is not read.
constexpr size_t kMaxSettingsFileBytes = 64 * 1024;

// The key exactly as written at the start of the line, "=", optional white space, then a
// whole number with an optional sign (the form "HasUI=%d" accepts).
bool ScanKeyLine(const char* line, const char* key, int& value) {
    const size_t keyLength = std::strlen(key);
    if (std::strncmp(line, key, keyLength) != 0 || line[keyLength] != '=')
        return false;
    const char* p = line + keyLength + 1;
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    const char* digits = p;
    if (*digits == '+' || *digits == '-')
        ++digits;
    if (!std::isdigit(static_cast<unsigned char>(*digits)))
        return false;
    long long parsed = std::strtoll(p, nullptr, 10);
    // Out-of-range numbers saturate instead of wrapping.
    parsed = std::clamp<long long>(parsed, INT_MIN, INT_MAX);
    value = static_cast<int>(parsed);
    return true;
}

} // namespace

int ScanPluginIni(FILE* file) {
    int result = 1;
    if (file == nullptr)
        return result;
    char line[2048];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        int value = 0;
        if (ScanKeyLine(line, kHasUIKey, value))
            result = value;
    }
    return result;
}

void IMPlugPaths::InitPaths(iplug::IPlugAPIBase* plug, const char* formatWord) {
    mPlug = plug;
    mDataFolder.clear();
    mFormatFolder.clear();
    const std::string base = iplug::os::UserDataFolder();
    // Without a home folder there is no place for the plug-in's files; the paths stay empty
    // and every file operation in them fails.
    if (base.empty())
        return;
    // The per-user data folder always exists where the plug-in was designed; on a fresh
    // account its XDG counterpart may not, so it is created here level by level.
    for (size_t slash = base.find('/', 1);; slash = base.find('/', slash + 1)) {
        const std::string level = base.substr(0, slash);
        if (!iplug::os::PathExists(level))
            iplug::os::CreateFolder(level);
        if (slash == std::string::npos)
            break;
    }
    mDataFolder = base + "/Nivolux5nogpu";
    EnsureFolderExists(mDataFolder);
    mFormatFolder = mDataFolder + "/" + (formatWord != nullptr ? formatWord : "");
    EnsureFolderExists(mFormatFolder);
}

int IMPlugPaths::ReadPluginIni() const {
    if (mDataFolder.empty())
        return 1;
    const WidePath path(mDataFolder + "/plugin.ini");
    // Only a regular file is read, so a FIFO or a link to a device never holds the load up.
    std::optional<std::string> text =
        iplug::os::ReadRegularFile(path.ToUtf8(), kMaxSettingsFileBytes);
    if (!text || text->empty())
        return 1;
    FILE* file = fmemopen(text->data(), text->size(), "rb");
    if (file == nullptr)
        return 1;
    const int result = ScanPluginIni(file);
    std::fclose(file);
    return result;
}

std::string IMPlugPaths::GetAboutText(const char* hostDisplayName) const {
    AboutInfo info;
    info.hostName = hostDisplayName != nullptr ? hostDisplayName : "";
    info.processorWord = sizeof(void*) == 8 ? "x64" : "x86";
    if (mPlug != nullptr) {
        info.apiName = mPlug->GetAPIString();
        info.inputsConnected = mPlug->NInChansConnected();
        info.outputsConnected = mPlug->NOutChansConnected();
        info.inputs = mPlug->MaxNInChannels();
        info.outputs = mPlug->MaxNOutChannels();
        info.latencySamples = mPlug->GetLatency();
        info.sampleRate = mPlug->GetSampleRate();
        info.blockSize = mPlug->GetBlockSize();
    }
    return MakeAboutText(info);
}
