#include "host/preset_bridge.h"

#include "host/output_files.h"

#include "framework/os.h"

#include <cstring>
#include <optional>
#include <string_view>

namespace {

constexpr int32_t kChunkVersion = 1;
constexpr size_t kTextOffset = 32;

void PutInt32(std::vector<uint8_t>& out, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

void PutTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(tag[i]));
}

int32_t GetInt32(const std::vector<uint8_t>& in, size_t pos) {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
        u |= static_cast<uint32_t>(in[pos + static_cast<size_t>(i)]) << (8 * i);
    return static_cast<int32_t>(u);
}

} // namespace

bool PresetFileToState(const std::string& path, std::vector<uint8_t>& state, std::string& error) {
    std::vector<uint8_t> file;
    if (!ReadWholeFile(path, file, error))
        return false;
    // Preset files hold the preset name in Windows-1252; the state chunk holds UTF-8.
    const std::string text = iplug::os::Cp1252ToUtf8(
        std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
    const int32_t length = static_cast<int32_t>(text.size());
    const int32_t innerSize = 8 + length;
    const int32_t outerSize = 24 + length + (innerSize & 1);
    state.clear();
    state.reserve(text.size() + 40);
    PutTag(state, "RIFF");
    PutInt32(state, outerSize);
    PutInt32(state, kChunkVersion);
    PutTag(state, "NXCM");
    PutTag(state, "NXCS");
    PutInt32(state, innerSize);
    PutInt32(state, kChunkVersion);
    PutInt32(state, length);
    state.insert(state.end(), text.begin(), text.end());
    if (innerSize & 1)
        state.push_back(0);
    PutInt32(state, 0); // not bypassed
    return true;
}

bool StateToPresetFile(const std::vector<uint8_t>& state, const std::string& path,
                       std::string& error) {
    if (state.size() < kTextOffset || std::memcmp(state.data(), "RIFF", 4) != 0 ||
        std::memcmp(state.data() + 12, "NXCM", 4) != 0 ||
        std::memcmp(state.data() + 16, "NXCS", 4) != 0) {
        error = "the plug-in's state holds no preset";
        return false;
    }
    const int32_t length = GetInt32(state, 28);
    if (length <= 0 || kTextOffset + static_cast<size_t>(length) > state.size()) {
        error = "the plug-in's state holds no preset";
        return false;
    }
    const std::string_view utf8(reinterpret_cast<const char*>(state.data()) + kTextOffset,
                                static_cast<size_t>(length));
    const std::optional<std::string> cp1252 = iplug::os::Utf8ToCp1252(utf8);
    if (!cp1252) {
        error = "the plug-in's state holds a preset name that is not UTF-8";
        return false;
    }
    return WriteFileAtomically(path, std::vector<uint8_t>(cp1252->begin(), cp1252->end()), error);
}
