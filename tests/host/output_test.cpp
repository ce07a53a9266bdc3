/*
 * Pins the host's result output to exact text: JSON that FormatJson builds in memory, and CSV that
 * AutomationCsv writes to a file. Two tests fix the overall shape; the parameterized ones send
 * awkward names through CsvField and FormatJson. The CSV test reads each file back from its own
 * TempFolder, after Commit.
 */
#include "support/temp_folder.h"

#include "host/output_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

TEST(HostJson, OneResultIsAnObjectSeveralAnArray) {
    JsonResult r{
        "a \"b\".wav", 48000, 2, "EBU", {{"OUT:EBU IL", -23.0}, {"OUT:EBU LRA", 0.0}}, "", ""};
    // Whole numbers lose their fraction: -23.0 is expected as -23 and 0.0 as 0.
    EXPECT_EQ(FormatJson({r}),
              "{\"file\": \"a \\\"b\\\".wav\", \"sample_rate\": 48000, \"channels\": 2, "
              "\"type\": \"EBU\", \"outputs\": {\"OUT:EBU IL\": -23, \"OUT:EBU LRA\": 0}}\n");
    const std::string two = FormatJson({r, r});
    EXPECT_EQ(two.front(), '[');
    EXPECT_EQ(two.substr(two.size() - 2), "]\n");
}

TEST(HostCsv, RowsWithAndWithoutTheFileColumn) {
    const TempFolder folder("nivolux-host");
    const std::filesystem::path& dir = folder.Path();
    std::string error;
    // An ASSERT in a lambda needs a void return and leaves just the lambda, so the test body still
    // goes on to compare the file.
    const auto write = [&](const std::string& name, bool withFile) {
        AutomationCsv csv;
        ASSERT_TRUE(csv.Open((dir / name).string(), withFile, error)) << error;
        csv.Row("x.wav", 0.05, "OUT:EBU ML", -23.4);
        csv.Row("x.wav", 0.1, "OUT:RMS IL", -144);
        ASSERT_TRUE(csv.Commit(error)) << error;
    };
    write("one.csv", false);
    EXPECT_EQ(ReadFileText(dir / "one.csv"),
              "time_s,parameter,value\n0.050000,OUT:EBU ML,-23.4\n0.100000,OUT:RMS IL,-144\n");
    write("two.csv", true);
    // 28 is the header's length with its newline: 5 for the file column, 23 for the rest.
    EXPECT_EQ(ReadFileText(dir / "two.csv").substr(0, 28), "file,time_s,parameter,value\n");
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
    // With an error set, just the name and the error are expected, without rate, channels or
    // outputs.
    const JsonResult r{GetParam().name, 0.0, 0, {}, {}, {}, std::string("x")};
    EXPECT_EQ(FormatJson({r}), "{\"file\": " + GetParam().written + ", \"error\": \"x\"}\n");
}

// Each byte outside valid UTF-8 becomes its own escape, dc plus its hex: 0xff gives udcff, and the
// three-byte surrogate gives three escapes.
INSTANTIATE_TEST_SUITE_P(
    Names, HostJsonNameTest,
    ::testing::Values(JsonNameCase{"caf\xc3\xa9.wav", "\"caf\xc3\xa9.wav\""},
                      JsonNameCase{"a\xff.wav", "\"a\\udcff.wav\""},
                      JsonNameCase{"latin\xe9", "\"latin\\udce9\""},             // a lone lead byte
                      JsonNameCase{"\xc0\xaf", "\"\\udcc0\\udcaf\""},            // an overlong form
                      JsonNameCase{"\xed\xa0\x80", "\"\\udced\\udca0\\udc80\""}, // a surrogate
                      JsonNameCase{"tab\t", "\"tab\\u0009\""}));
