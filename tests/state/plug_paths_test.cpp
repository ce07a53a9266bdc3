/*
 * Checks the data folders, the scan of the settings file and the about text. The scan is tried
 * directly on text in memory through ScanText, and again through InitPaths and ReadPluginIni on
 * real files. The folder tests create a TempDataHome before any plug-in, because InitPaths takes
 * its root from XDG_DATA_HOME, which that object redirects. In these tests a result of 1 also
 * stands for "nothing usable found", so a 0 is what proves that a file was read.
 */
#include "state_test_plug.h"
#include "test_data_home.h"

#include "about_text.h"
#include "framework/os.h"

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

// Wraps the text in a memory stream so that the scan needs no file on disk. fmemopen wants a
// writable buffer and does not own it, so a local copy is used and the stream is closed before
// that copy goes away.
int ScanText(const std::string& text) {
    std::string copy = text;
    FILE* file = fmemopen(copy.data(), copy.size(), "rb");
    const int result = ScanPluginIni(file);
    std::fclose(file);
    return result;
}

} // namespace

struct IniCase {
    // Becomes the last part of the test name, so it must be unique in the suite and made of
    // letters and digits.
    const char* label;
    std::string text;
    int expected;
};

class PluginIni : public ::testing::TestWithParam<IniCase> {};

TEST_P(PluginIni, ReadsHasUIAsTheKeyPatternScansIt) {
    EXPECT_EQ(ScanText(GetParam().text), GetParam().expected);
}

// The last line that gives a number wins, as the two orders of 0 and 1 show, and a line without a
// number leaves the result as it was. The key must open the line in exact case with "=" right
// behind it; blanks are skipped only after "=". For the long lines, 2047 filler characters fill
// one piece, so "HasUI=0" opens the next and counts. With 2046 the first piece ends in "H" and the
// next begins "asUI=0", which does not match.
INSTANTIATE_TEST_SUITE_P(
    Lines, PluginIni,
    ::testing::Values(IniCase{"Empty", "", 1}, IniCase{"Zero", "HasUI=0\n", 0},
                      IniCase{"ZeroThenOne", "HasUI=0\nHasUI=1\n", 1},
                      IniCase{"OneThenZero", "HasUI=1\nHasUI=0", 0},
                      IniCase{"BlanksAfterEquals", "HasUI= \t 0\n", 0},
                      IniCase{"SignedNumber", "HasUI=-3\n", -3},
                      IniCase{"TrailingText", "HasUI=0 # off\r\n", 0},
                      IniCase{"OtherCase", "hasui=0\nHASUI=0\n", 1},
                      IniCase{"BlankBeforeKey", " HasUI=0\n", 1},
                      IniCase{"BlankBeforeEquals", "HasUI =0\n", 1},
                      IniCase{"NoNumber", "HasUI=\nHasUI=off\n", 1},
                      IniCase{"HugeNumberSaturates", "HasUI=99999999999999\n", 2147483647},
                      IniCase{"OtherKeys", "Scale=0\n[HasUI]\nHasUIx=0\n", 1},
                      // The reader takes 2047 characters at a time, so the rest of an overlong
                      // line is examined as a line of its own.
                      IniCase{"OverlongLineInPieces", std::string(2047, 'x') + "HasUI=0\n", 0},
                      IniCase{"KeyInsideLongLine", std::string(2046, 'x') + "HasUI=0\n", 1}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(PlugPaths, CreatesDataAndFormatFoldersAndReadsTheSettingsFile) {
    TempDataHome home;
    StateTestPlug plug;
    // The same object is passed twice: it is the path holder the method is called on and also the
    // plug-in described.
    plug.InitPaths(&plug, "VST3");
    EXPECT_EQ(plug.GetDataFolder(), home.Path() + "/Nivolux5nogpu");
    EXPECT_EQ(plug.GetFormatFolder(), home.Path() + "/Nivolux5nogpu/VST3");
    EXPECT_TRUE(std::filesystem::is_directory(plug.GetFormatFolder()));
    // No settings file exists yet, so this is the default. The 0 after the file is written shows
    // that each call reads the file afresh.
    EXPECT_EQ(plug.ReadPluginIni(), 1);
    WriteTextFile(plug.GetDataFolder() + "/plugin.ini", "HasUI=0\n");
    EXPECT_EQ(plug.ReadPluginIni(), 0);

    // Every format shares the data folder and keeps its own format folder.
    StateTestPlug other;
    other.InitPaths(&other, "VST2");
    EXPECT_EQ(other.GetDataFolder(), plug.GetDataFolder());
    EXPECT_TRUE(std::filesystem::is_directory(home.Path() + "/Nivolux5nogpu/VST2"));
    // The file written for the VST3 object is seen by the VST2 object because it lies in the
    // shared data folder.
    EXPECT_EQ(other.ReadPluginIni(), 0);
}

class OddPluginIni : public ::testing::TestWithParam<OddFile> {};

// Loading the plug-in never waits on "plugin.ini" nor reads it without end.
TEST_P(OddPluginIni, IsNoFileSoTheEditorStaysOn) {
    TempDataHome home;
    StateTestPlug plug;
    plug.InitPaths(&plug, "VST3");
    // InitPaths has to run first, since the folder that receives the file must exist. The oversize
    // kind carries a valid "HasUI=0" and is made 65537 bytes long, one over the limit, so a result
    // of 1 shows that its content was not used.
    MakeOddFile(plug.GetDataFolder() + "/plugin.ini", GetParam(), "HasUI=0\n", 64 * 1024);
    EXPECT_EQ(plug.ReadPluginIni(), 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, OddPluginIni, ::testing::ValuesIn(kOddFiles), OddFileName);

TEST(PlugPaths, MissingDataHomeIsCreatedAndAFileInTheWayIsLeftAlone) {
    TempDataHome home;
    // Changing the variable again needs no clean-up here: the TempDataHome destructor puts back
    // the value from before the test.
    setenv("XDG_DATA_HOME", (home.Path() + "/deeper/share").c_str(), 1);
    StateTestPlug plug;
    plug.InitPaths(&plug, "VST3");
    EXPECT_TRUE(std::filesystem::is_directory(home.Path() + "/deeper/share/Nivolux5nogpu/VST3"));

    setenv("XDG_DATA_HOME", (home.Path() + "/blocked").c_str(), 1);
    std::filesystem::create_directory(home.Path() + "/blocked");
    // A regular file now has the name of the data folder, so no format folder can be created below
    // it.
    WriteTextFile(home.Path() + "/blocked/Nivolux5nogpu", "not a folder");
    StateTestPlug blocked;
    blocked.InitPaths(&blocked, "VST3");
    EXPECT_TRUE(std::filesystem::is_regular_file(home.Path() + "/blocked/Nivolux5nogpu"));
    EXPECT_EQ(blocked.ReadPluginIni(), 1);
    // The default preset cannot be saved there and the load finds nothing.
    EXPECT_FALSE(blocked.SaveDefaultPreset(blocked, blocked.GetFormatFolder()));
    EXPECT_FALSE(blocked.LoadDefaultPreset(blocked, blocked.GetFormatFolder()));
}

TEST(PlugPaths, RelativeDataHomeFallsBackToHome) {
    TempDataHome home;
    setenv("XDG_DATA_HOME", "relative/share", 1);
    const char* previousHome = std::getenv("HOME");
    // The value is copied before HOME is changed, because the pointer from getenv may not survive
    // a setenv.
    const std::string savedHome = previousHome != nullptr ? previousHome : "";
    setenv("HOME", home.Path().c_str(), 1);
    // A non-fatal check, so that a mismatch still reaches the line that restores HOME, which
    // TempDataHome does not look after.
    EXPECT_EQ(iplug::os::UserDataFolder(), home.Path() + "/.local/share");
    setenv("HOME", savedHome.c_str(), 1);
}

TEST(AboutText, SeventeenLinesWithTheProcessorFigures) {
    AboutInfo info;
    info.apiName = "VST3";
    info.processorWord = "x64";
    info.hostName = "Ardour";
    info.inputsConnected = 2;
    info.outputsConnected = 2;
    info.inputs = 6;
    info.outputs = 6;
    info.latencySamples = 0;
    info.sampleRate = 48000.0;
    info.blockSize = 512;
    const std::string text = MakeAboutText(info);
    std::vector<std::string> lines;
    std::stringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 17u);
    // getline yields the same 17 lines with or without a final line break, so the break is checked
    // separately.
    EXPECT_EQ(text.back(), '\n');
    // Entries 3 and 4 are placeholders for the build date and time, which change with each build;
    // the loop skips them and they are checked by shape instead.
    const std::vector<std::string> fixed = {"Manufacturer: Velmorra",
                                            "Plugin name: Nivolux5nogpu",
                                            "Version: 5.2.13",
                                            "",
                                            "",
                                            "",
                                            "Format: VST3 x64 (INTEL, CAIRO, CPU)",
                                            "Host: Ardour",
                                            "Channels: 2-2 (6-6)",
                                            "Plugin delay: 0 smp (0.0 ms)",
                                            "Sample Rate: 48000.00 Hz",
                                            "Block Size: 512 smp",
                                            "",
                                            "Trademarks:",
                                            "VST/VST3: Steinberg Media Technologies GmbH",
                                            "AAX: Avid Technology Inc.",
                                            "AU: Apple Inc."};
    for (size_t i = 0; i < 17; ++i) {
        if (i != 3 && i != 4) {
            EXPECT_EQ(lines[i], fixed[i]) << i;
        }
    }
    EXPECT_EQ(lines[3].rfind("Build date: ", 0), 0u);
    // Any date in the 11-character layout passes: 12 characters of label plus 11 make 23. The
    // sample date itself is not compared.
    EXPECT_EQ(lines[3].size(), std::string("Build date: Jan  1 2027").size());
    EXPECT_EQ(lines[4].rfind("Build time: ", 0), 0u);
    // The label takes positions 0 to 11 and the hours 12 and 13, so the first colon of the time
    // sits at 14.
    EXPECT_EQ(lines[4][14], ':');

    info.latencySamples = 480;
    // 480 samples at 48000 Hz last 480 / 48000 = 0.01 s, hence 10.0 ms.
    EXPECT_NE(MakeAboutText(info).find("Plugin delay: 480 smp (10.0 ms)\n"), std::string::npos);
}

TEST(AboutText, TakesTheFiguresFromThePlugin) {
    TempDataHome home;
    StateTestPlug plug;
    plug.InitPaths(&plug, "VST3");
    const std::string text = plug.GetAboutText("Unknown host");
    // Nothing is connected to a fresh plug-in and no block size is set, hence 0-0 and 0 smp. The
    // 6-6 agrees with the widest layout in the test configuration. The leading line break in the
    // pattern makes sure that "Format" opens a line.
    EXPECT_NE(
        text.find(
            "\nFormat: VST3 x64 (INTEL, CAIRO, CPU)\nHost: Unknown host\nChannels: 0-0 (6-6)\n"
            "Plugin delay: 0 smp (0.0 ms)\nSample Rate: 44100.00 Hz\nBlock Size: 0 smp\n"),
        std::string::npos)
        << text;
}
