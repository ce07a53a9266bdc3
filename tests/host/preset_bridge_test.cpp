/*
 * Checks the conversion between a preset file's text and the binary state, in both directions.
 * PresetFileToState frames the text, CheckState accepts the frame for kPlugin, and
 * StateToPresetText must return the same bytes. The refusal tests feed in bad files or altered
 * copies of a good state and look for the reason in the error. Sizes and offsets rest on kDoc, so
 * a change to its length has to be carried into the expected numbers.
 */
#include "support/temp_folder.h"

#include "host/preset_bridge.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The smallest document the plug-in "N" of vendor "V" takes: 196 bytes.
const std::string kDoc = "<PresetXMLTree><PluginVendor>V</PluginVendor><PluginName>N</PluginName>"
                         "<PluginVersion>v1</PluginVersion><Preset name=\"p\"><Parameter>"
                         "<Param name=\"a\" val=\"1\" /></Parameter></Preset></PresetXMLTree>\n";
const PluginInfo kPlugin{"N", "V", {}};

// Changes the first match in a copy, so kDoc stays as it is. The searched text must occur:
// otherwise find gives npos and replace throws std::out_of_range.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
}

struct PadCase {
    std::string text;
    size_t stateSize; // chunk plus the int32 bypass flag
};
class PresetBridgeTest : public ::testing::TestWithParam<PadCase> {};

TEST_P(PresetBridgeTest, FramesTheFileAsStateAndBack) {
    const TempFolder folder("nivolux-host");
    const std::filesystem::path& dir = folder.Path();
    const auto file = dir / "p.nxp";
    // The temporary stream closes at the end of this statement, so the text is written out before
    // PresetFileToState opens the file.
    std::ofstream(file, std::ios::binary) << GetParam().text;
    std::vector<uint8_t> state;
    std::string error;
    ASSERT_TRUE(PresetFileToState(file.string(), kPlugin, state, error)) << error;
    // For kDoc 8 + 196 is even, so no pad and 232 bytes; one more newline makes 205, which adds a
    // pad byte and gives 234.
    ASSERT_EQ(state.size(), GetParam().stateSize);
    EXPECT_EQ(std::string(state.begin(), state.begin() + 4), "RIFF");
    EXPECT_TRUE(CheckState(state, kPlugin, "s", error)) << error;
    std::string back;
    ASSERT_TRUE(StateToPresetText(state, back, error)) << error;
    // Exact equality also proves that the pad byte does not end up in the text.
    EXPECT_EQ(back, GetParam().text);
}

// 32 header bytes, the text, one pad byte when 8 + L is odd, then the 4-byte bypass flag.
INSTANTIATE_TEST_SUITE_P(PadBytes, PresetBridgeTest,
                         ::testing::Values(PadCase{kDoc, 32 + 196 + 4},
                                           PadCase{kDoc + "\n", 32 + 197 + 1 + 4}));

TEST(PresetBridge, StateWithoutAChunkIsRefused) {
    std::string error;
    std::string text;
    EXPECT_FALSE(StateToPresetText({'R', 'I', 'F', 'F'}, text, error));
    EXPECT_TRUE(text.empty());
}

struct RefusedCase {
    std::string name;
    std::string content;
    std::string reason;
};
class PresetFileRefusalTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(PresetFileRefusalTest, NamesTheFileAndWhy) {
    const TempFolder folder("nivolux-host");
    const std::filesystem::path& dir = folder.Path();
    const auto file = dir / "bad.nxp";
    std::ofstream(file, std::ios::binary) << GetParam().content;
    std::vector<uint8_t> state;
    std::string error;
    EXPECT_FALSE(PresetFileToState(file.string(), kPlugin, state, error));
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
    EXPECT_TRUE(state.empty());
}

// The binary content needs its explicit length, as a plain C string would end at the leading zero
// byte. The brackets in the searched names hit the element's value and not its tag, and the space
// after Param keeps the Parameter element out of the match.
INSTANTIATE_TEST_SUITE_P(
    Files, PresetFileRefusalTest,
    ::testing::Values(RefusedCase{"Empty", "", "is empty"},
                      RefusedCase{"Binary", std::string("\0\x01\xff\xfe", 4),
                                  "not a complete XML document"},
                      RefusedCase{"Truncated", kDoc.substr(0, 120), "not a complete XML document"},
                      RefusedCase{"OtherVendor", Replaced(kDoc, ">V<", ">W<"), "no preset of V N"},
                      RefusedCase{"OtherPlugIn", Replaced(kDoc, ">N<", ">n<"), "no preset of V N"},
                      RefusedCase{"BrokenParameters", Replaced(kDoc, "<Param ", "<Other "),
                                  "broken parameter list"}),
    [](const auto& info) { return info.param.name; });

TEST(PresetBridge, StatesThePlugInWouldNotTakeAreRefused) {
    const TempFolder folder("nivolux-host");
    const std::filesystem::path& dir = folder.Path();
    std::string error;
    std::ofstream(dir / "p.nxp", std::ios::binary) << kDoc;
    std::vector<uint8_t> good;
    ASSERT_TRUE(PresetFileToState((dir / "p.nxp").string(), kPlugin, good, error)) << error;
    // The unaltered state must pass first, so that each refusal below can be put down to its
    // alteration.
    ASSERT_TRUE(CheckState(good, kPlugin, "s.bin", error)) << error;

    // Overwrites exactly four bytes of a fresh copy, zero bytes included, so the state keeps its
    // size.
    auto header = [&](size_t at, const char* bytes) {
        std::vector<uint8_t> s = good;
        std::copy(bytes, bytes + 4, s.begin() + static_cast<std::ptrdiff_t>(at));
        return s;
    };
    std::vector<uint8_t> notXml = good;
    // Bytes 32 to 39 are the first eight of the text; the header before them stays intact, so the
    // XML check is what fails.
    std::fill(notXml.begin() + 32, notXml.begin() + 40, 'x');
    // The offset of the vendor's letter in the state: 32 + 28 + 1 = 61. The four bytes written
    // there change V to W and repeat the three that follow.
    const size_t vendor = 32 + kDoc.find(">V<") + 1;
    const struct {
        std::vector<uint8_t> state;
        std::string reason;
    } cases[] = {
        {{}, "not a whole state"},
        {std::vector<uint8_t>(good.begin(), good.begin() + 20), "not a whole state"},
        {std::vector<uint8_t>(good.begin(), good.begin() + 120), "not a whole state"},
        {header(12, "XXXX"), "not a whole state"},
        {header(8, "\x02\0\0\0"), "not a whole state"},
        {notXml, "no complete XML document"},
        {header(vendor, "W</P"), "no preset of V N"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(CheckState(c.state, kPlugin, "s.bin", error)) << c.reason;
        EXPECT_NE(error.find("'s.bin'"), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

} // namespace
