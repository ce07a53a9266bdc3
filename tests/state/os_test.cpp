/*
 * Checks the operating system helpers against literal expected results: text conversion between
 * encodings, folder listing, size-limited file reading and starting programs. Text cases run from
 * a table through one parameterised test, and file tests work on paths taken from a local
 * TempDataHome. Conversions and reads that fail are expected to give an empty optional, which
 * keeps failure apart from an empty but valid result.
 */
#include "state_test_plug.h"
#include "test_data_home.h"

#include "framework/child_process.h"
#include "framework/os.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

using namespace iplug::os;

struct Utf8Case {
    const char* label;
    std::string utf8;
    std::u16string utf16; // empty with valid = false: no result
    bool valid;
};

class Utf8Conversion : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Conversion, ConvertsBothWaysOrRefuses) {
    const auto wide = Utf8ToUtf16(GetParam().utf8);
    // Must be an ASSERT: a mismatch ends the test here, before an empty optional could be
    // dereferenced below.
    ASSERT_EQ(wide.has_value(), GetParam().valid);
    if (GetParam().valid) {
        EXPECT_EQ(*wide, GetParam().utf16);
        EXPECT_EQ(Utf16ToUtf8(*wide), GetParam().utf8);
    }
}

// The refused sequences sit at the edges of UTF-8: C0 AF is a two-byte spelling of U+002F, ED A0
// 80 would be U+D800, and F4 90 80 80 would be U+110000, one past the last code point. U+1F3B5 is
// valid and needs the surrogate pair D83C DFB5.
INSTANTIATE_TEST_SUITE_P(
    Texts, Utf8Conversion,
    ::testing::Values(Utf8Case{"Empty", "", u"", true}, Utf8Case{"Ascii", "Init", u"Init", true},
                      Utf8Case{"TwoByte", "\xC3\xA9", u"\u00E9", true},
                      Utf8Case{"ThreeByte", "\xE2\x82\xAC", u"\u20AC", true},
                      Utf8Case{"FourByte", "\xF0\x9F\x8E\xB5", u"\U0001F3B5", true},
                      Utf8Case{"Truncated", "\xE2\x82", u"", false},
                      Utf8Case{"Overlong", "\xC0\xAF", u"", false},
                      Utf8Case{"Surrogate", "\xED\xA0\x80", u"", false},
                      Utf8Case{"BeyondUnicode", "\xF4\x90\x80\x80", u"", false},
                      Utf8Case{"StrayContinuation", "a\x80", u"", false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Utf16, UnpairedSurrogatesHaveNoUtf8Form) {
    EXPECT_FALSE(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))).has_value());
    EXPECT_FALSE(Utf16ToUtf8(std::u16string(1, char16_t(0xDC00))).has_value());
}

TEST(Windows1252, EveryByteConvertsAndConvertsBack) {
    std::string all;
    // Starts at 1, so the zero byte is not covered.
    for (int b = 1; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
    EXPECT_EQ(Cp1252ToUtf8("\x80\x9F\xE9"), "\xE2\x82\xAC\xC5\xB8\xC3\xA9");
}

TEST(Windows1252, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    // One question mark per character, not per byte or UTF-16 unit: the four-byte U+1F3B5 yields a
    // single one. U+2122 is in the code page as 0x99.
    EXPECT_EQ(Utf8ToCp1252("\xD0\x96 \xF0\x9F\x8E\xB5 \xE2\x84\xA2"), "? ? \x99");
    EXPECT_FALSE(Utf8ToCp1252("\xFF").has_value());
}

TEST(FolderListing, RegularFilesWithTheExtensionInByteOrder) {
    TempDataHome home;
    for (const char* name : {"b.nxp", "B.nxp", "a.NXP", "\xC3\xA9.nxp", "c.txt", "nxp"})
        WriteTextFile(home.File(name), "x");
    std::filesystem::create_directory(home.File("folder.nxp"));
    // First bytes 42, 61, 62, C3 give the order, compared as unsigned. The extension matches in
    // either case, while the bare name without a dot and the directory are left out.
    const std::vector<std::string> expected = {"B.nxp", "a.NXP", "b.nxp", "\xC3\xA9.nxp"};
    EXPECT_EQ(ListFolder(home.Path(), ".nxp"), expected);
    EXPECT_TRUE(ListFolder(home.File("missing"), ".nxp").empty());
}

class ReadRegularFileOdd : public ::testing::TestWithParam<OddFile> {};

TEST_P(ReadRegularFileOdd, GivesNoFileAtOnce) {
    TempDataHome home;
    const std::string path = home.File("x");
    MakeOddFile(path, GetParam(), "data", 16);
    EXPECT_FALSE(ReadRegularFile(path, 16).has_value());
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReadRegularFileOdd, ::testing::ValuesIn(kOddFiles), OddFileName);

TEST(ReadRegularFile, ReadsARegularFileUpToTheLimitAlsoThroughALink) {
    TempDataHome home;
    const std::string path = home.File("sixteen");
    WriteTextFile(path, "0123456789abcdef");
    // The limit is inclusive: 16 bytes pass with a limit of 16.
    EXPECT_EQ(ReadRegularFile(path, 16), "0123456789abcdef");
    std::filesystem::create_symlink(path, home.File("link"));
    EXPECT_EQ(ReadRegularFile(home.File("link"), 16), "0123456789abcdef");
    WriteTextFile(home.File("empty"), "");
    EXPECT_EQ(ReadRegularFile(home.File("empty"), 16), "");
    EXPECT_FALSE(ReadRegularFile(home.File("absent"), 16).has_value());
    EXPECT_FALSE(ReadRegularFile("", 16).has_value());
}

TEST(Processes, ArgumentsReachTheProgramUninterpreted) {
    // printf reuses its format for each further argument, so the bars show where every argument
    // ended. A shell would have expanded the first one.
    const ProcessResult result = RunAndCapture({"printf", "%s|", "$(touch x); `id` *", "two"});
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "$(touch x); `id` *|two|");
    EXPECT_EQ(RunAndCapture({"false"}).exitCode, 1);
    EXPECT_FALSE(RunAndCapture({"nivolux-no-such-program"}).started);
    EXPECT_FALSE(SpawnDetached({"nivolux-no-such-program"}));
    EXPECT_FALSE(SpawnDetached({}));
    EXPECT_TRUE(SpawnDetached({"true"}));
}
