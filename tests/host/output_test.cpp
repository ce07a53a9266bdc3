#include "host_test_files.h"

#include "host/output_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

using hosttest::EntryCount;
using hosttest::ReadText;
using hosttest::TempDir;

TEST(HostJson, OneResultIsAnObjectSeveralAnArray) {
    JsonResult r{
        "a \"b\".wav", 48000, 2, "EBU", {{"OUT:EBU IL", -23.0}, {"OUT:EBU LRA", 0.0}}, "", ""};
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
    const auto write = [&](const std::string& name, bool withFile) {
        AutomationCsv csv;
        ASSERT_TRUE(csv.Open((dir / name).string(), withFile, error)) << error;
        csv.Row("x.wav", 0.05, "OUT:EBU ML", -23.4);
        csv.Row("x.wav", 0.1, "OUT:RMS IL", -144);
        ASSERT_TRUE(csv.Commit(error)) << error;
    };
    write("one.csv", false);
    EXPECT_EQ(ReadText(dir / "one.csv"),
              "time_s,parameter,value\n0.050000,OUT:EBU ML,-23.4\n0.100000,OUT:RMS IL,-144\n");
    write("two.csv", true);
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
    EXPECT_EQ(EntryCount(dir), 1);
    std::filesystem::remove_all(dir);
}

TEST(HostFiles, ReplacingKeepsLinksAndPermissionsAndLeavesNoTemporary) {
    namespace fs = std::filesystem;
    const auto dir = TempDir();
    fs::create_directories(dir / "real");
    std::ofstream(dir / "real" / "target.csv") << "old";
    fs::permissions(dir / "real" / "target.csv",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("real/target.csv", dir / "link.csv");
    fs::create_symlink("real/new.csv", dir / "dangling.csv");
    std::string error;
    ASSERT_TRUE(WriteFileAtomically((dir / "link.csv").string(), {'n', 'e', 'w'}, error)) << error;
    ASSERT_TRUE(WriteFileAtomically((dir / "dangling.csv").string(), {'x'}, error)) << error;

    EXPECT_TRUE(fs::is_symlink(dir / "link.csv"));
    EXPECT_EQ(ReadText(dir / "real" / "target.csv"), "new");
    EXPECT_EQ(fs::status(dir / "real" / "target.csv").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.csv"));
    EXPECT_EQ(ReadText(dir / "real" / "new.csv"), "x");
    EXPECT_EQ(EntryCount(dir / "real"), 2);
    fs::remove_all(dir);
}

TEST(HostFiles, OpenRefusesAMissingFolderOrAFolderAndAnUncommittedFileChangesNothing) {
    const auto dir = TempDir();
    std::ofstream(dir / "keep.csv") << "old";
    std::string error;
    {
        OutputFile file;
        EXPECT_FALSE(file.Open((dir / "no" / "x.csv").string(), error));
        EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
        EXPECT_NE(error.find("does not exist"), std::string::npos) << error;
        EXPECT_FALSE(file.Open(dir.string(), error));
        EXPECT_NE(error.find("folder"), std::string::npos) << error;
        ASSERT_TRUE(file.Open((dir / "keep.csv").string(), error)) << error;
        file.Write("new");
    }
    EXPECT_EQ(ReadText(dir / "keep.csv"), "old");
    EXPECT_EQ(EntryCount(dir), 1);
    std::filesystem::remove_all(dir);
}

TEST(HostFiles, DevicesAndPipesAreWrittenDirectly) {
    const auto dir = TempDir();
    const std::string fifo = (dir / "pipe").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(fifo, {'a', 'b', 'c'}, error)) << error;
    char got[8] = {};
    EXPECT_EQ(read(reader, got, sizeof got), 3);
    EXPECT_STREQ(got, "abc");
    close(reader);
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_TRUE(WriteFileAtomically("/dev/null", {'x'}, error)) << error;
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
    // A device that refuses the text fails at the commit.
    OutputFile full;
    ASSERT_TRUE(full.Open("/dev/full", error)) << error;
    full.Write("x");
    EXPECT_FALSE(full.Commit(error));
    EXPECT_NE(error.find("/dev/full"), std::string::npos) << error;
    std::filesystem::remove_all(dir);
}

struct CsvCase {
    std::string field;
    std::string written;
};
class HostCsvFieldTest : public ::testing::TestWithParam<CsvCase> {};

TEST_P(HostCsvFieldTest, QuotesWhatWouldSplitTheRow) {
    EXPECT_EQ(CsvField(GetParam().field), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(Fields, HostCsvFieldTest,
                         ::testing::Values(CsvCase{"plain.wav", "plain.wav"},
                                           CsvCase{"a,b.wav", "\"a,b.wav\""},
                                           CsvCase{"say \"hi\"", "\"say \"\"hi\"\"\""},
                                           CsvCase{"cr\r.wav", "\"cr\r.wav\""},
                                           CsvCase{"lf\n.wav", "\"lf\n.wav\""}));

struct JsonNameCase {
    std::string name;
    std::string written; // the quoted "file" value
};
class HostJsonNameTest : public ::testing::TestWithParam<JsonNameCase> {};

TEST_P(HostJsonNameTest, KeepsUtf8AndEscapesOtherBytes) {
    JsonResult r;
    r.file = GetParam().name;
    r.error = "x";
    EXPECT_EQ(FormatJson({r}), "{\"file\": " + GetParam().written + ", \"error\": \"x\"}\n");
}

INSTANTIATE_TEST_SUITE_P(
    Names, HostJsonNameTest,
    ::testing::Values(JsonNameCase{"caf\xc3\xa9.wav", "\"caf\xc3\xa9.wav\""},
                      JsonNameCase{"a\xff.wav", "\"a\\udcff.wav\""},
                      JsonNameCase{"latin\xe9", "\"latin\\udce9\""},             // a lone lead byte
                      JsonNameCase{"\xc0\xaf", "\"\\udcc0\\udcaf\""},            // an overlong form
                      JsonNameCase{"\xed\xa0\x80", "\"\\udced\\udca0\\udc80\""}, // a surrogate
                      JsonNameCase{"tab\t", "\"tab\\u0009\""}));
