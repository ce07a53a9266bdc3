#include "host/output_files.h"
#include "host/preset_bridge.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::filesystem::path TempDir() {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("nivolux-host-" + std::to_string(getpid()) + "-" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    return dir;
}

std::string ReadText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(HostJson, OneResultIsAnObjectSeveralAnArray) {
    JsonResult r{"a \"b\".wav", 48000, 2, "EBU", {{"OUT:EBU IL", -23.0}, {"OUT:EBU LRA", 0.0}}};
    EXPECT_EQ(FormatJson({r}),
              "{\"file\": \"a \\\"b\\\".wav\", \"sample_rate\": 48000, \"channels\": 2, "
              "\"type\": \"EBU\", \"outputs\": {\"OUT:EBU IL\": -23, \"OUT:EBU LRA\": 0}}\n");
    const std::string two = FormatJson({r, r});
    EXPECT_EQ(two.front(), '[');
    EXPECT_EQ(two.substr(two.size() - 2), "]\n");
}

TEST(HostCsv, RowsWithAndWithoutTheFileColumn) {
    const auto dir = TempDir();
    std::string error;
    const std::vector<AutomationRow> rows = {{"x.wav", 0.05, "OUT:EBU ML", -23.4},
                                             {"x.wav", 0.1, "OUT:RMS IL", -144}};
    ASSERT_TRUE(WriteAutomationCsv((dir / "one.csv").string(), rows, false, error)) << error;
    EXPECT_EQ(ReadText(dir / "one.csv"),
              "time_s,parameter,value\n0.050000,OUT:EBU ML,-23.4\n0.100000,OUT:RMS IL,-144\n");
    ASSERT_TRUE(WriteAutomationCsv((dir / "two.csv").string(), rows, true, error)) << error;
    EXPECT_EQ(ReadText(dir / "two.csv").substr(0, 28), "file,time_s,parameter,value\n");
    std::filesystem::remove_all(dir);
}

TEST(HostFiles, FailedWriteLeavesTheOldFileAndNoTemporary) {
    const auto dir = TempDir();
    std::string error;
    EXPECT_FALSE(WriteFileAtomically((dir / "missing" / "x.bin").string(), {1, 2, 3}, error));
    EXPECT_NE(error.find("cannot write"), std::string::npos);
    ASSERT_TRUE(WriteFileAtomically((dir / "x.bin").string(), {1, 2, 3}, error));
    ASSERT_TRUE(WriteFileAtomically((dir / "x.bin").string(), {4, 5}, error));
    EXPECT_EQ(ReadText(dir / "x.bin"), std::string("\x04\x05"));
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir))
        ++files;
    EXPECT_EQ(files, 1);
    std::filesystem::remove_all(dir);
}

struct PadCase {
    std::string text;
    size_t stateSize; // chunk plus the int32 bypass flag
};
class PresetBridgeTest : public ::testing::TestWithParam<PadCase> {};

TEST_P(PresetBridgeTest, FramesTheFileAsStateAndBack) {
    const auto dir = TempDir();
    const auto file = dir / "p.nxp";
    std::ofstream(file, std::ios::binary) << GetParam().text;
    std::vector<uint8_t> state;
    std::string error;
    ASSERT_TRUE(PresetFileToState(file.string(), state, error)) << error;
    ASSERT_EQ(state.size(), GetParam().stateSize);
    EXPECT_EQ(std::string(state.begin(), state.begin() + 4), "RIFF");
    ASSERT_TRUE(StateToPresetFile(state, (dir / "back.nxp").string(), error)) << error;
    EXPECT_EQ(ReadText(dir / "back.nxp"), GetParam().text);
    std::filesystem::remove_all(dir);
}

// 32 header bytes, the text, one pad byte when 8 + L is odd, then the 4-byte bypass flag.
INSTANTIATE_TEST_SUITE_P(PadBytes, PresetBridgeTest,
                         ::testing::Values(PadCase{"<a/>\n", 32 + 5 + 1 + 4},
                                           PadCase{"<ab/>\n", 32 + 6 + 4}));

TEST(PresetBridge, StateWithoutAChunkIsRefused) {
    std::string error;
    EXPECT_FALSE(StateToPresetFile({'R', 'I', 'F', 'F'}, "/tmp/never-written.nxp", error));
    EXPECT_FALSE(std::filesystem::exists("/tmp/never-written.nxp"));
}
