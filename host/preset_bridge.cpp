/*
 * Converts preset files to plug-in state chunks and back, and refuses input that fails the checks.
 * Going in, the file's data is checked, turned into state text and wrapped in a 32-byte header.
 * Coming out, ChunkText validates that header and yields the text, which is then either parsed and
 * checked or converted to Windows-1252. Writer and reader depend on the same field offsets, so a
 * layout change must touch both.
 */
#include "host/preset_bridge.h"

#include "core/preset_document.h"
#include "host/output_files.h"

#include "framework/os.h"

#include <cstring>
#include <optional>
#include <string_view>

namespace {

constexpr int32_t kChunkVersion = 1;
constexpr size_t kTextOffset = 32;

// Stores the least significant byte first on every machine: 300 becomes 2C 01 00 00.
void PutInt32(std::vector<uint8_t>& out, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

void PutTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(tag[i]));
}

// Does no bounds check, so the caller must guarantee four bytes from pos. Widening to unsigned
// first matters because a byte of 0x80 or more shifted by 24 does not fit a signed int.
int32_t GetInt32(const std::vector<uint8_t>& in, size_t pos) {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
        u |= static_cast<uint32_t>(in[pos + static_cast<size_t>(i)]) << (8 * i);
    return static_cast<int32_t>(u);
}

bool TagAt(const std::vector<uint8_t>& in, size_t pos, const char* tag) {
    return std::memcmp(in.data() + pos, tag, 4) == 0;
}

// The document text of a chunk with the plug-in's header; nullopt when the header is not
// the plug-in's or the text runs past the end.
std::optional<std::string_view> ChunkText(const std::vector<uint8_t>& state) {
    // The size test has to come first: the reads after it reach up to offset 31.
    if (state.size() < kTextOffset || !TagAt(state, 0, "RIFF") ||
        GetInt32(state, 8) != kChunkVersion || !TagAt(state, 12, "NXCM") ||
        !TagAt(state, 16, "NXCS") || GetInt32(state, 20) == 0 ||
        GetInt32(state, 24) != kChunkVersion)
        return std::nullopt;
    const int32_t length = GetInt32(state, 28);
    // The subtraction cannot wrap, as at least 32 bytes are present. A 40-byte state passes with
    // length 8 and fails with 9. Bytes after the text are accepted, since padding and the bypass
    // flag may follow.
    if (length <= 0 || static_cast<size_t>(length) > state.size() - kTextOffset)
        return std::nullopt;
    // The view points into state and is valid only while that vector lives unchanged.
    return std::string_view(reinterpret_cast<const char*>(state.data()) + kTextOffset,
                            static_cast<size_t>(length));
}

// Applies the reading rules to a parsed document; `what` names the file in the message.
bool CheckDocument(PresetDocument& doc, const PluginInfo& plugin, const std::string& what,
                   std::string& error) {
    std::string presetName;
    if (!doc.CheckHeader(
            plugin.vendor.c_str(), [&](const char* name) { return plugin.name == name; },
            presetName)) {
        error = what + " holds no preset of " + plugin.vendor + " " + plugin.name;
        return false;
    }
    if (!doc.ForEachParam([](const char*, double) {})) {
        error = what + " has a broken parameter list";
        return false;
    }
    return true;
}

} // namespace

bool PresetFileToState(const std::string& path, const PluginInfo& plugin,
                       std::vector<uint8_t>& state, std::string& error) {
    std::vector<uint8_t> file;
    if (!ReadUserFile(path, file, error))
        return false;
    const std::string what = "preset file '" + path + "'";
    const std::string data(file.begin(), file.end());
    // The plug-in's own rules for a preset file, which its editor applies when it loads one.
    PresetDocument doc;
    std::string presetName;
    const std::string whyNot = doc.CheckFileData(
        data, plugin.vendor.c_str(), plugin.name.c_str(),
        [&](const char* name) { return plugin.name == name; }, presetName);
    if (!whyNot.empty()) {
        error = what + " " + whyNot;
        return false;
    }
    const std::string text = PresetFileStateText(data);
    const int32_t length = static_cast<int32_t>(text.size());
    // The inner size covers the second version field, the length field and the text; the outer
    // size covers everything from offset 8 through the padding. A 5-byte text gives inner 13,
    // which is odd and adds one pad byte, so outer is 30.
    const int32_t innerSize = 8 + length;
    const int32_t outerSize = 24 + length + (innerSize & 1);
    // Reached only after the checks pass, so a refused file leaves the caller's state untouched.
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
    // Not counted in the outer size: with a 5-byte text the chunk ends at byte 38 and the state at
    // 42.
    PutInt32(state, 0); // not bypassed
    return true;
}

bool CheckState(const std::vector<uint8_t>& state, const PluginInfo& plugin,
                const std::string& source, std::string& error) {
    const std::string what = "state file '" + source + "'";
    const std::optional<std::string_view> text = ChunkText(state);
    if (!text) {
        error = what + " is not a whole state of " + plugin.vendor + " " + plugin.name +
                " (another header, or cut short)";
        return false;
    }
    PresetDocument doc;
    if (!doc.Parse(std::string(*text), false)) {
        error = what + " holds no complete XML document";
        return false;
    }
    return CheckDocument(doc, plugin, what, error);
}

bool StateToPresetText(const std::vector<uint8_t>& state, std::string& text, std::string& error) {
    const std::optional<std::string_view> utf8 = ChunkText(state);
    if (!utf8) {
        error = "the plug-in's state holds no preset";
        return false;
    }
    const std::optional<std::string> cp1252 = iplug::os::Utf8ToCp1252(*utf8);
    if (!cp1252) {
        error = "the plug-in's state holds a preset name that is not UTF-8";
        return false;
    }
    text = *cp1252;
    return true;
}
