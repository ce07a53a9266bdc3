// End-to-end tests of the nivolux host: generated audio files measured through the built bundle.

#include "cli_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

TEST_F(CliTest, InfoListsParametersGroupsAndChannelConfigurations) {
    const RunResult r = Run({"info"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The count is exact and is expected again for a library named without a slash and for the
    // VST2 library. A parameter added or removed means changing all three places.
    EXPECT_NE(r.out.find("parameters (57)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("groups (5)"), std::string::npos) << r.out;
    // Three channels are not among the configurations, which is why other tests use a
    // three-channel file as readable audio that has to be refused.
    EXPECT_NE(r.out.find("1-1 2-2 4-4 5-5 6-6"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Fx|Analyzer"), std::string::npos);
    EXPECT_NE(r.out.find("F2AEE70D00DE4F4E56784B6556783736"), std::string::npos);
}

// Each case is a call with one thing wrong. The message is only a part of the expected line, so
// the count of line ends below is what proves that nothing else was said.
TEST_F(CliTest, BadInputGivesOneLineAndExitCodeTwo) {
    const std::string good = Sine("good.wav", 2, -20, 0.5);
    const std::string three = Sine("three.wav", 3, -20, 0.2);
    // 0.01 s at 800000 Hz is 8000 frames of silence. Channel count and content are ordinary, which
    // leaves the rate as the reason for the refusal.
    const std::string fast = WriteWav("fast.wav", 2, 800000, 0.01, [](int, long) { return 0.0; });
    // L R C LFE and a top centre speaker, which no layout holds.
    const std::string top = WriteMaskedWav("top.wav", 5, 0x80F, 0.1, SineOn(-20, {}));
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Type=1.5 lies in range but between steps, and Type=3 is past the end. 7.1 looks like a
    // layout but is no display text, so it is judged as a number. Type=3=4 must split at the first
    // equals sign: split at the last, it would complain of an unknown parameter "Type=3". 1e999 is
    // too large for a double and is "not valid", while a written inf is "not a finite number". The
    // mask 0x80F has five bits set for five channels, an accepted count, so only the speaker is
    // refused.
    const std::vector<Case> cases = {
        {{"measure", Path("missing.wav")}, "cannot read audio file"},
        {{"measure", three}, "takes 1, 2, 4, 5 or 6"},
        {{"measure", good, "--set", "No Such Parameter=1"}, "unknown parameter"},
        {{"measure", good, "--set", "RMS Gain=100"}, "out of range"},
        {{"measure", good, "--set", "Type=Loudest"}, "not valid"},
        {{"measure", good, "--type", "peak"}, "rms, ebu or dial"},
        {{"measure", good, "--plugin", Path("none.vst3")}, "plug-in not found"},
        {{"measure", good, "--automation", Path("no/such/dir/a.csv")}, "cannot write"},
        // Output folders are checked before any file is read.
        {{"measure", Path("missing.wav"), "--save-preset", Path("no/dir/p.nxp")},
         "the folder '" + Path("no/dir") + "' does not exist"},
        {{"measure", good, "--automation", ""}, "--automation needs a file path"},
        {{"measure", good, "--save-preset", ""}, "--save-preset needs a file path"},
        {{"measure", good, "--preset-file", ""}, "--preset-file needs a file path"},
        // A value is a display text of the parameter, or a number that is the whole text,
        // finite, in range and, for lists and switches, whole.
        {{"measure", good, "--set", "EBU Channel Config=7.1"}, "out of range"},
        {{"measure", good, "--set", "EBU Channel Config=99"}, "out of range"},
        {{"measure", good, "--set", "Type=3"}, "out of range"},
        {{"measure", good, "--set", "Type=1.5"}, "not one of its steps"},
        {{"measure", good, "--set", "RMS Gain=inf"}, "not a finite number"},
        {{"measure", good, "--set", "RMS Gain=nan"}, "not a finite number"},
        {{"measure", good, "--set", "RMS Gain=5abc"}, "not valid"},
        {{"measure", good, "--set", "RMS Window= 600"}, "not valid"},
        {{"measure", good, "--set", "Type=3=4"}, "not valid"},
        {{"measure", good, "--set-at", "1", "RMS Gain=1e999"}, "not valid"},
        // A set-up the plug-in refuses names the file and what was refused.
        {{"measure", fast}, "fast.wav': the plug-in refused the processing set-up of 800000 Hz"},
        {{"measure", top, "--type", "ebu"}, "top.wav': its channel mask names a speaker"},
    };
    for (const auto& c : cases) {
        const RunResult r = Run(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Exactly one line end: a message followed by a usage text or a second error would fail
        // here.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
    // The refused automation path must not have made the missing folders on the way.
    EXPECT_FALSE(fs::exists(Path("no/such/dir/a.csv")));
}

TEST_F(CliTest, JsonHoldsTheOutputsOfTheChosenType) {
    const std::string file = Sine("tone.wav", 2, -20, 1.0);
    const RunResult r = Run({"measure", file, "--type", "ebu", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.front(), '{');
    EXPECT_NE(r.out.find("\"type\": \"EBU\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"sample_rate\": 48000"), std::string::npos);
    // A NaN from JsonValue is taken to mean that the output has no usable number. All seven
    // outputs must be there after one second of audio.
    for (const char* key : {"OUT:EBU IL", "OUT:EBU ML", "OUT:EBU ML Max", "OUT:EBU SL",
                            "OUT:EBU SL Max", "OUT:EBU TP Max", "OUT:EBU LRA"})
        EXPECT_FALSE(std::isnan(JsonValue(r.out, key))) << key << " in " << r.out;
    // The outputs of another type must not be mixed in, not even with empty values.
    EXPECT_EQ(r.out.find("OUT:RMS"), std::string::npos);
}

// A peak level of a stereo sine and the integrated loudness it must give.
struct LevelCase {
    double peakDbfs;
    double expectedLufs;
};
// Joins the helpers of CliTest, which write files and run the host, with a level supplied by the
// suite below.
class CliEbuLevelTest : public CliTest, public ::testing::WithParamInterface<LevelCase> {};

// The mean square of a sine lies 3 dB under its peak, and two equal channels add 3 dB again. A 1
// kHz stereo sine therefore reads the same in LUFS as its peak in dBFS, here -23 for -23.
TEST_P(CliEbuLevelTest, StereoSineGivesItsIntegratedLoudness) {
    const std::string file = Sine("sine.wav", 2, GetParam().peakDbfs, 20.0);
    const RunResult r = Run({"measure", file, "--type", "ebu", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NEAR(JsonValue(r.out, "OUT:EBU IL"), GetParam().expectedLufs, 0.1) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Levels, CliEbuLevelTest,
                         ::testing::Values(LevelCase{-23.0, -23.0}, LevelCase{-33.0, -33.0}),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the sign is turned and the fraction cut: -23.0 becomes
                             // Peak23dBFS. Two levels with the same whole part would give the same
                             // name, which GoogleTest rejects.
                             return "Peak" +
                                    std::to_string(static_cast<int>(-info.param.peakDbfs)) + "dBFS";
                         });

TEST_F(CliTest, SurroundFileIsMeasuredWithItsChannelWeights) {
    // 5.1 order L R C LFE Ls Rs: the same sine in a surround channel counts +1.5 dB, in LFE not.
    const std::string front = Sine("front.wav", 6, -20, 5.0, {0});
    // The list in braces names the channels that carry the sine, counted from 0: 4 is Ls, and 3 in
    // the next file is LFE.
    const std::string rear = Sine("rear.wav", 6, -20, 5.0, {4});
    const std::string lfe = Sine("lfe.wav", 6, -20, 5.0, {3});
    // The layout is set by hand here; FileChannelsReachTheirSpeakersOfTheLayout covers files that
    // bring their own. The check on the exit code does not stop the test, so a failed run also
    // shows up in the level.
    const auto measure = [&](const std::string& f) {
        const RunResult r =
            Run({"measure", f, "--type", "ebu", "--set", "EBU Channel Config=5.1", "--json"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return JsonValue(r.out, "OUT:EBU IL");
    };
    // One channel alone lacks the 3 dB that a second would add, so a peak of -20 dBFS reads about
    // -23 LUFS. The rear file is then compared with this measured value and not with a constant.
    const double frontLufs = measure(front);
    EXPECT_NEAR(frontLufs, -23.0, 0.2);
    EXPECT_NEAR(measure(rear) - frontLufs, 1.5, 0.1);
    // Integrated loudness leaves out everything below the absolute gate of -70 LUFS. With the sine
    // in the LFE alone nothing should count, so the result may not be above the gate.
    EXPECT_LE(measure(lfe), -70.0);
}

TEST_F(CliTest, AutomationCsvRecordsTheOutputEdits) {
    const std::string file = Sine("tone.wav", 2, -20, 1.0);
    const RunResult r = Run({"measure", file, "--type", "ebu", "--automation", Path("a.csv")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::ifstream csv(Path("a.csv"));
    std::string header, row;
    std::getline(csv, header);
    EXPECT_EQ(header, "time_s,parameter,value");
    int rows = 0;
    // The comma in front ties the match to the parameter column. The header holds no such text and
    // was read off already.
    while (std::getline(csv, row))
        rows += row.find(",OUT:EBU ") != std::string::npos;
    // There are seven EBU outputs, so more than 7 rows cannot come from one single write of each.
    EXPECT_GT(rows, 7) << "one second of audio writes the outputs every 50 ms";
    // Writing the automation to a file does not take the results away from standard output.
    EXPECT_NE(r.out.find("OUT:EBU IL"), std::string::npos) << r.out;
}

TEST_F(CliTest, WeightingIsSetByDisplayTextOrByNumber) {
    // A 1 kHz tone passes A-weighting at 0 dB: both spellings measure the same level.
    const std::string file = Sine("tone.wav", 2, -20, 2.0);
    // The parameter is really spelled "Filer". The name must be given that way, since an unknown
    // name is refused.
    const RunResult byText = Run(
        {"measure", file, "--type", "rms", "--set", "RMS Weighting Filer Mode=Leq(A)", "--json"});
    const RunResult byNumber =
        Run({"measure", file, "--type", "rms", "--set", "RMS Weighting Filer Mode=2", "--json"});
    ASSERT_EQ(byText.exitCode, 0) << byText.err;
    ASSERT_EQ(byNumber.exitCode, 0) << byNumber.err;
    // Compared without a tolerance: both runs must end up with the very same setting on the same
    // audio.
    EXPECT_EQ(JsonValue(byText.out, "OUT:RMS IL"), JsonValue(byNumber.out, "OUT:RMS IL"));
    // Two runs that measured nothing would agree as well, so the level must also be above -144.
    EXPECT_GT(JsonValue(byText.out, "OUT:RMS IL"), -144.0);
}

TEST_F(CliTest, RmsMatchSetsTheGainAndRestartsTheMeasurement) {
    // -30 dBFS peak sine; "Match RMS I" at 2 s sets "RMS Gain" so that the level meets the
    // reference -18 dBFS, and the measurement starts again with that gain.
    const std::string file = Sine("tone.wav", 2, -30, 5.0);
    const RunResult r = Run({"measure", file, "--type", "rms", "--set-at", "2", "Match RMS I=1",
                             "--automation", Path("a.csv"), "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::ifstream csv(Path("a.csv"));
    std::string row, gainRow;
    // The loop does not stop at a match, so gainRow ends as the last gain sent to the host.
    while (std::getline(csv, row))
        if (row.find(",RMS Gain,") != std::string::npos)
            gainRow = row;
    ASSERT_FALSE(gainRow.empty()) << "the match must send the new gain to the host";
    // The value is what follows the last comma: a row ending in ",RMS Gain,12.0" would give 12.0.
    const double gain = std::stod(gainRow.substr(gainRow.rfind(',') + 1));
    // Bringing a sine with a peak of -30 dBFS up to -18 takes at least 12 dB, so more than 5 is a
    // loose check that the gain went clearly up. The level below is the exact one.
    EXPECT_GT(gain, 5.0);
    // This also proves the restart. If the 2 s before the match still counted beside the 3 s after
    // it, the average would come out about 2 dB too low, far outside the 0.3 allowed.
    EXPECT_NEAR(JsonValue(r.out, "OUT:RMS IL"), -18.0, 0.3) << r.out;
}

TEST_F(CliTest, StateSaveAndLoadRoundTripThroughTheHostInterface) {
    // Saving and loading are two separate runs, so the values can only have travelled through
    // s.bin. One is a number and the other a list entry, which must come back as its display text.
    const RunResult save =
        Run({"state", "save", Path("s.bin"), "--set", "RMS Window=1234", "--set", "Type=DIAL"});
    ASSERT_EQ(save.exitCode, 0) << save.err;
    const RunResult load = Run({"state", "load", Path("s.bin")});
    ASSERT_EQ(load.exitCode, 0) << load.err;
    EXPECT_NE(load.out.find("RMS Window = 1234"), std::string::npos) << load.out;
    EXPECT_NE(load.out.find("Type = DIAL"), std::string::npos) << load.out;
}

} // namespace

namespace {

TEST_F(CliTest, SeveralFilesGiveOneResultEach) {
    const std::string loud = Sine("loud.wav", 2, -20, 1.0);
    const std::string quiet = Sine("quiet.wav", 1, -40, 1.0);
    // The two files differ in channel count, so the second needs another set-up than the first
    // within one call.
    const RunResult r =
        Run({"measure", loud, quiet, "--type", "rms", "--json", "--automation", Path("a.csv")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Several files give a JSON array, where a single file gives a bare object.
    EXPECT_EQ(r.out.front(), '[');
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '{'), 4) << r.out; // two results, two outputs
    EXPECT_NE(r.out.find("\"channels\": 1"), std::string::npos);
    const std::string csv = ReadFileText(Path("a.csv"));
    // With several files the CSV gains a leading file column, which a run on one file does not
    // have.
    EXPECT_EQ(csv.rfind("file,time_s,parameter,value\n", 0), 0u);
    // The time starts again for each file. The first one lasts 1.0 s, so a clock that ran on would
    // give the second file no row beginning with "0.".
    EXPECT_NE(csv.find(quiet + ",0."), std::string::npos);
}

TEST_F(CliTest, PresetFilesAreSavedAndAppliedThroughTheHostInterface) {
    const std::string file = Sine("tone.wav", 2, -20, 0.5);
    ASSERT_EQ(
        Run({"measure", file, "--set", "RMS Window=777", "--save-preset", Path("a.nxp")}).exitCode,
        0);
    const std::string saved = ReadFileText(Path("a.nxp"));
    // Position 0 is required: the preset starts with the XML declaration, with nothing in front of
    // it.
    EXPECT_EQ(saved.rfind("<?xml version=\"1.0\" ?>\n<PresetXMLTree version=\"1\">\n", 0), 0u)
        << saved;
    EXPECT_NE(saved.find("<Param name=\"RMS Window\" val=\"777.000000\" />"), std::string::npos);

    // This run has no --set, so the 777 in b.nxp can only come from the preset file a.nxp.
    ASSERT_EQ(Run({"measure", file, "--preset-file", Path("a.nxp"), "--save-preset", Path("b.nxp")})
                  .exitCode,
              0);
    EXPECT_NE(ReadFileText(Path("b.nxp")).find("name=\"RMS Window\" val=\"777.000000\""),
              std::string::npos);

    // A preset the plug-in would not take (another vendor's, an empty file) is refused with
    // one line naming the file and why, and nothing is measured or saved.
    std::string foreign = saved;
    const size_t vendor = foreign.find("Velmorra");
    ASSERT_NE(vendor, std::string::npos);
    // Both names have eight letters, so the file keeps its length and differs from a good preset
    // in the vendor alone.
    foreign.replace(vendor, 8, "Somebody");
    std::ofstream(Path("foreign.nxp"), std::ios::binary) << foreign;
    std::ofstream(Path("empty.nxp"), std::ios::binary).flush();
    // c.nxp must stay absent in both rounds. It shows that the refusal comes before the save, not
    // merely that the exit code is set.
    for (const char* bad : {"foreign.nxp", "empty.nxp"}) {
        const RunResult r =
            Run({"measure", file, "--preset-file", Path(bad), "--save-preset", Path("c.nxp")});
        EXPECT_EQ(r.exitCode, 2) << bad;
        EXPECT_NE(r.err.find("preset file '" + Path(bad) + "'"), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_FALSE(fs::exists(Path("c.nxp")));
    }
}

// A preset file that begins with a UTF-8 byte-order mark holds its preset name in UTF-8; it is
// as valid as one without, in both formats.
TEST_F(CliTest, APresetFileWithAByteOrderMarkIsAppliedByBothFormats) {
    const std::string file = Sine("tone.wav", 2, -20, 0.5);
    ASSERT_EQ(
        Run({"measure", file, "--set", "RMS Window=777", "--save-preset", Path("a.nxp")}).exitCode,
        0);
    std::string text = ReadFileText(Path("a.nxp"));
    const size_t name = text.find("<Preset name=\"");
    ASSERT_NE(name, std::string::npos);
    // The 14 characters replaced are the tag up to the opening quote, so the old name stays behind
    // the new letters. C3 A9 is the letter e with an acute accent in UTF-8.
    text.replace(name, 14, "<Preset name=\"Caf\xC3\xA9");
    std::ofstream(Path("bom.nxp"), std::ios::binary) << "\xEF\xBB\xBF" << text;
    // The empty entry stands for the default plug-in, for which no --plugin is passed. The VST2
    // library joins the list only in builds that have it.
    std::vector<std::string> plugins = {""};
#if defined(NIVOLUX_VST2_MODULE)
    plugins.emplace_back(NIVOLUX_VST2_MODULE);
#endif
    for (const std::string& plugin : plugins) {
        std::vector<std::string> args = {
            "measure", file, "--preset-file", Path("bom.nxp"), "--save-preset", Path("b.nxp")};
        if (!plugin.empty())
            args.insert(args.end(), {"--plugin", plugin});
        const RunResult r = Run(args);
        // b.nxp is shared by the rounds, so the test stops here before it could read the file left
        // by the other format.
        ASSERT_EQ(r.exitCode, 0) << plugin << r.err;
        const std::string saved = ReadFileText(Path("b.nxp"));
        EXPECT_NE(saved.find("name=\"RMS Window\" val=\"777.000000\""), std::string::npos)
            << plugin;
        // The accented letter went in as two bytes, C3 A9, and comes out as one, E9. The name was
        // therefore decoded and encoded again, not copied through.
        EXPECT_NE(saved.find("<Preset name=\"Caf\xE9"), std::string::npos)
            << plugin; // Windows-1252
    }
}

TEST_F(CliTest, StateLoadRefusesWhatThePlugInWouldNotTake) {
    ASSERT_EQ(Run({"state", "save", Path("s.bin"), "--set", "RMS Window=1234"}).exitCode, 0);
    const std::string saved = ReadFileText(Path("s.bin"));
    std::string corrupt = saved;
    const size_t xml = corrupt.find("<?xml");
    ASSERT_NE(xml, std::string::npos);
    // Five characters replace five, so the size of the state is unchanged and only its XML is
    // spoilt.
    corrupt.replace(xml, 5, "#####");
    // Four kinds of damage: nothing at all, a cut after 10 bytes, a cut in the middle, and full
    // length with unreadable XML. The last one cannot be caught by looking at the size.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"empty.bin", ""},
        {"header.bin", saved.substr(0, 10)},
        {"half.bin", saved.substr(0, saved.size() / 2)},
        {"corrupt.bin", corrupt},
    };
    for (const auto& [name, content] : files) {
        std::ofstream(Path(name), std::ios::binary) << content;
        const RunResult r = Run({"state", "load", Path(name)});
        EXPECT_EQ(r.exitCode, 2) << name;
        EXPECT_NE(r.err.find("state file '" + Path(name) + "'"), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        // Refused means that no parameter is listed, not even those that could be read before the
        // damage.
        EXPECT_TRUE(r.out.empty()) << name << ": " << r.out;
    }
}

TEST_F(CliTest, TheEndOfAFileReachesTheOutputs) {
    // The plug-in writes its outputs every 50 ms of audio: a shorter file, and a click just
    // before the end, are reported all the same.
    const std::string shortTone = Sine("short.wav", 2, -20, 0.02);
    // The click is a single full-scale sample at frame 47904, 96 frames or 2 ms before the end.
    // The short tone lasts 20 ms, less than one interval of 50 ms.
    const std::string click = WriteWav("click.wav", 1, 48000, 1.0,
                                       [](int, long i) { return i == 48000 - 96 ? 1.0 : 0.0; });
    // A sample of 1.0 is a peak of 0 dBFS. Were the last partial interval dropped, the click file
    // would look silent.
    const struct {
        std::string file;
        double peakDbfs;
    } cases[] = {{shortTone, -20.0}, {click, 0.0}};
    for (const auto& c : cases) {
        const RunResult r = Run({"measure", c.file, "--type", "rms", "--json"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NEAR(JsonValue(r.out, "OUT:RMS Peak Max"), c.peakDbfs, 0.1) << r.out;
    }
}

TEST_F(CliTest, AFailingWriteComesAfterTheResults) {
    const std::string file = Sine("tone.wav", 2, -20, 0.5);
    // /dev/full can be opened, but each write to it fails for lack of space. The fault thus
    // appears only when rows are written, past the checks that refuse a path beforehand.
    const RunResult full = Run({"measure", file, "--automation", "/dev/full"});
    EXPECT_EQ(full.exitCode, 2);
    // The results are complete and still printed; only the exit code and one line tell of the lost
    // automation.
    EXPECT_NE(full.out.find("OUT:RMS IL"), std::string::npos) << full.out;
    EXPECT_NE(full.err.find("cannot write '/dev/full'"), std::string::npos) << full.err;
    EXPECT_EQ(std::count(full.err.begin(), full.err.end(), '\n'), 1) << full.err;

    // Standard output (here a pipe) is written directly, beside the results.
    const RunResult out = Run({"measure", file, "--automation", "/dev/stdout", "--json"});
    ASSERT_EQ(out.exitCode, 0) << out.err;
    // The CSV header has to be the very first output, and the JSON object follows in the same
    // stream.
    EXPECT_EQ(out.out.rfind("time_s,parameter,value\n", 0), 0u) << out.out;
    EXPECT_NE(out.out.find("{\"file\": "), std::string::npos) << out.out;
}

TEST_F(CliTest, APlugInNameWithoutASlashIsAFileInTheCurrentFolder) {
    // Each library is paired with the name of its format, which also serves as the name of its
    // copy.
    std::vector<std::pair<std::string, std::string>> libraries = {{NIVOLUX_MODULE, "VST3"}};
#if defined(NIVOLUX_VST2_MODULE)
    libraries.emplace_back(NIVOLUX_VST2_MODULE, "VST2");
#endif
    for (const auto& [library, format] : libraries) {
        fs::copy_file(library, Path(format + ".so"));
        // The second argument is the folder the host runs in. The system loader looks up a name
        // without a slash in its library search path and not in the current folder, so the host
        // has to turn it into a path itself.
        const RunResult found = Run({"info", "--plugin", format + ".so"}, mDir.string());
        EXPECT_EQ(found.exitCode, 0) << found.err;
        EXPECT_NE(found.out.find("parameters (57)"), std::string::npos) << format;
    }
    const RunResult missing = Run({"info", "--plugin", "missing.so"}, mDir.string());
    EXPECT_EQ(missing.exitCode, 2);
    // The name is reported as the user typed it, without a folder added.
    EXPECT_NE(missing.err.find("'missing.so': No such file"), std::string::npos) << missing.err;
}

TEST_F(CliTest, SeveralFilesAreAllMeasuredAndOneBadFileFailsTheCall) {
    const std::string a = Sine("a.wav", 2, -20, 0.5);
    const std::string b = Sine("b.wav", 1, -30, 0.5);
    const std::string three = Sine("three.wav", 3, -20, 0.2);
    // The bad files stand between two good ones, so b is measured only if the host goes on after a
    // failure.
    const RunResult json = Run({"measure", a, Path("missing.wav"), three, b, "--json"});
    EXPECT_EQ(json.exitCode, 2);
    // One line for each bad file, with the good ones unmentioned.
    EXPECT_EQ(std::count(json.err.begin(), json.err.end(), '\n'), 2) << json.err;
    EXPECT_EQ(json.out.front(), '[');
    // Four entries plus an outputs object for each of the two good files make 6; an entry with an
    // error has no outputs.
    EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '{'), 6) << json.out; // 4 + 2 outputs
    const size_t first = json.out.find("\"file\": \"" + a + "\"");
    const size_t missing = json.out.find("\"file\": \"" + Path("missing.wav") + "\", \"error\": ");
    const size_t bad = json.out.find("\"file\": \"" + three + "\", \"error\": ");
    const size_t last = json.out.find("\"file\": \"" + b + "\", \"sample_rate\"");
    EXPECT_LT(first, missing) << json.out;
    EXPECT_LT(missing, bad) << json.out;
    EXPECT_LT(bad, last) << json.out;
    // npos is the largest size_t. With first < missing < bad < last already checked, this one test
    // shows that all four were found, in the order of the command line.
    EXPECT_NE(last, std::string::npos) << json.out;

    // The text form must name both good files as well, and the refused one appears on standard
    // error.
    const RunResult text = Run({"measure", a, three, b});
    EXPECT_EQ(text.exitCode, 2);
    EXPECT_NE(text.out.find(a + "  ("), std::string::npos) << text.out;
    EXPECT_NE(text.out.find(b + "  ("), std::string::npos) << text.out;
    EXPECT_NE(text.err.find("takes 1, 2, 4, 5 or 6"), std::string::npos) << text.err;
}

TEST_F(CliTest, TheLayoutFollowsTheFileUnlessTheUserSetsIt) {
    // RMS has its own names for the layouts. A five-channel file without a mask gets the
    // six-channel layout, since no entry here is made for five.
    const struct {
        int channels;
        const char* rms;
        const char* loudness; // EBU and DIAL
    } cases[] = {{1, "Left", "1.0"},
                 {2, "Stereo", "2.0"},
                 {4, "4 Ch.", "4.0"},
                 {5, "6 Ch.", "5.1"},
                 {6, "6 Ch.", "5.1"}};
    for (const auto& c : cases) {
        const std::string file =
            Sine("f" + std::to_string(c.channels) + ".wav", c.channels, -20, 0.1);
        for (const char* type : {"rms", "ebu", "dial"}) {
            const RunResult r = Run({"measure", file, "--type", type, "--json"});
            ASSERT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(JsonLayout(r.out), std::string(type) == "rms" ? c.rms : c.loudness)
                << c.channels << " channels, " << type;
        }
    }
    const std::string six = Sine("six.wav", 6, -20, 0.1);
    // The file has six channels, but a layout given with --set wins over the one the file
    // suggests.
    const RunResult set =
        Run({"measure", six, "--type", "ebu", "--set", "EBU Channel Config=2.0", "--json"});
    EXPECT_EQ(JsonLayout(set.out), "2.0") << set.out;
    // The text output shows the layout too, so a user can see which one was chosen without asking
    // for JSON.
    const RunResult text = Run({"measure", six, "--type", "dial"});
    EXPECT_NE(text.out.find("type DIAL, layout 5.1)"), std::string::npos) << text.out;
}

TEST_F(CliTest, FileChannelsReachTheirSpeakersOfTheLayout) {
    // A surround channel counts +1.5 dB and the LFE nothing. A five-channel file is L R C Ls Rs
    // without a channel mask, and its mask's speakers with one (here L R LFE Ls Rs).
    const auto measure = [&](const std::string& file) {
        // No layout is set here, in contrast to the surround test above: the host must derive it
        // from the channel count or the mask.
        const RunResult r = Run({"measure", file, "--type", "ebu", "--json"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return JsonValue(r.out, "OUT:EBU IL");
    };
    // The reference has the level and length of the files below, so any difference comes from the
    // speaker alone.
    const double front = measure(Sine("front.wav", 6, -20, 3.0, {0}));
    // The mask 0x3B is binary 111011: bit 2, the centre, is missing. Channel 2 of such a file is
    // therefore the LFE and channel 3 is Ls, whereas without a mask channel 2 is the centre.
    const struct {
        std::string file;
        double relativeLu; // to the front channel; -100 for the LFE
    } cases[] = {
        {Sine("rear6.wav", 6, -20, 3.0, {4}), 1.5},
        {Sine("center5.wav", 5, -20, 3.0, {2}), 0.0},
        {Sine("rear5.wav", 5, -20, 3.0, {3}), 1.5},
        {WriteMaskedWav("lfe41.wav", 5, 0x3B, 3.0, SineOn(-20, {2})), -100.0},
        {WriteMaskedWav("rear41.wav", 5, 0x3B, 3.0, SineOn(-20, {3})), 1.5},
    };
    for (const auto& c : cases) {
        const double lufs = measure(c.file);
        // -100 only marks the LFE case and is never compared as a difference. Nothing passes the
        // gate there, so the absolute level is checked instead.
        if (c.relativeLu < -50.0)
            EXPECT_LE(lufs, -70.0) << c.file;
        else
            EXPECT_NEAR(lufs - front, c.relativeLu, 0.15) << c.file;
    }
    // lfe41.wav was written while the table above was built. Its mask makes it 4.1, although five
    // channels without a mask are taken as 5.1.
    const RunResult layout = Run({"measure", Path("lfe41.wav"), "--type", "ebu", "--json"});
    EXPECT_EQ(JsonLayout(layout.out), "4.1") << layout.out;
}

} // namespace

#if defined(NIVOLUX_VST2_MODULE)
namespace {

// The VST2 library measures what the bundle measures: the same JSON, and the same automation,
// value for value, on the example file, a stereo file and a 5.1 file, for every type.
TEST_F(CliTest, TheVst2LibraryGivesTheSameResultsAsTheBundle) {
    // Each channel has its own pitch, so swapped channels would show. The second term is rough but
    // repeatable; i * i reaches about 1.75e10 at the last of the 132300 frames, which needs a
    // 64-bit long.
    const std::string stereo = WriteWav("stereo.wav", 2, 44100, 3.0, [](int c, long i) {
        return 0.2 * std::sin(0.05 * (c + 1) * static_cast<double>(i)) +
               0.05 * std::sin(0.31 * static_cast<double>(i * i % 977));
    });
    // Level and pitch both rise with the channel number, from about 0.017 to 0.1, so two channels
    // exchanged on the way would alter the result.
    const std::string surround = WriteWav("surround.wav", 6, 48000, 3.0, [](int c, long i) {
        return 0.1 * (c + 1) / 6.0 * std::sin(0.02 * (c + 2) * static_cast<double>(i));
    });
    // The first call measures two files in one run. The second sets the layout of all three types,
    // so that it holds whichever type the loop chooses.
    const std::vector<std::vector<std::string>> calls = {
        {NIVOLUX_EXAMPLE_FILE, stereo},
        {surround, "--set", "RMS Channel Config=6 Ch.", "--set", "EBU Channel Config=5.1", "--set",
         "Dial Channel Config=5.1"}};
    for (const char* type : {"rms", "ebu", "dial"})
        for (const auto& call : calls) {
            // Names the type and the first file in each failure, which the compared texts alone
            // may not make clear.
            SCOPED_TRACE(std::string(type) + " " + call[0]);
            // The two runs differ only in --plugin and the name of the CSV. The block size is
            // fixed for both, so they handle the audio in equal portions.
            const auto measure = [&](const std::string& plugin, const std::string& csv) {
                std::vector<std::string> args = {"measure"};
                args.insert(args.end(), call.begin(), call.end());
                args.insert(args.end(), {"--type", type, "--json", "--block", "300", "--automation",
                                         Path(csv)});
                if (!plugin.empty())
                    args.insert(args.end(), {"--plugin", plugin});
                return Run(args);
            };
            const RunResult bundle = measure("", "bundle.csv");
            const RunResult library = measure(NIVOLUX_VST2_MODULE, "library.csv");
            ASSERT_EQ(bundle.exitCode, 0) << bundle.err;
            ASSERT_EQ(library.exitCode, 0) << library.err;
            // Two empty results would be equal as well, so at least one output has to be there.
            EXPECT_NE(library.out.find("\"outputs\": {\"OUT:"), std::string::npos) << library.out;
            // Compared as text, without a tolerance: a difference in the last printed digit counts
            // as a failure.
            EXPECT_EQ(library.out, bundle.out);
            EXPECT_EQ(ReadFileText(Path("library.csv")), ReadFileText(Path("bundle.csv")));
        }
}

TEST_F(CliTest, StatesAndPresetsPassBetweenTheVst2LibraryAndTheBundle) {
    const std::string vst2 = NIVOLUX_VST2_MODULE;
    ASSERT_EQ(Run({"state", "save", Path("s2.bin"), "--set", "RMS Gain=-7.5", "--set", "Type=DIAL",
                   "--plugin", vst2})
                  .exitCode,
              0);
    // Without --plugin the bundle reads the state that the library saved. The opposite direction
    // follows with s3.bin.
    const RunResult inBundle = Run({"state", "load", Path("s2.bin")});
    ASSERT_EQ(inBundle.exitCode, 0) << inBundle.err;
    EXPECT_NE(inBundle.out.find("RMS Gain = -7.5"), std::string::npos) << inBundle.out;
    EXPECT_NE(inBundle.out.find("Type = DIAL"), std::string::npos) << inBundle.out;
    ASSERT_EQ(Run({"state", "save", Path("s3.bin"), "--set", "RMS Window=1234"}).exitCode, 0);
    const RunResult inLibrary = Run({"state", "load", Path("s3.bin"), "--plugin", vst2});
    ASSERT_EQ(inLibrary.exitCode, 0) << inLibrary.err;
    EXPECT_NE(inLibrary.out.find("RMS Window = 1234"), std::string::npos) << inLibrary.out;

    const std::string file = Sine("tone.wav", 2, -20, 0.5);
    ASSERT_EQ(Run({"measure", file, "--set", "RMS Window=777", "--save-preset", Path("a.nxp"),
                   "--plugin", vst2})
                  .exitCode,
              0);
    EXPECT_NE(ReadFileText(Path("a.nxp")).find("<Param name=\"RMS Window\" val=\"777.000000\" />"),
              std::string::npos);
    ASSERT_EQ(Run({"measure", file, "--preset-file", Path("a.nxp"), "--save-preset", Path("b.nxp"),
                   "--plugin", vst2})
                  .exitCode,
              0);
    // Loading a preset and saving it again must give the same bytes, so no parameter is lost,
    // rounded or reordered.
    EXPECT_EQ(ReadFileText(Path("b.nxp")), ReadFileText(Path("a.nxp")));
    // Refusals and bad values are the same as with the bundle.
    std::ofstream(Path("junk.bin"), std::ios::binary) << "not a state";
    // Only the exit code is checked here; the wording of such a refusal is covered by
    // StateLoadRefusesWhatThePlugInWouldNotTake.
    EXPECT_EQ(Run({"state", "load", Path("junk.bin"), "--plugin", vst2}).exitCode, 2);
    const RunResult range = Run({"measure", file, "--set", "RMS Gain=100", "--plugin", vst2});
    EXPECT_EQ(range.exitCode, 2);
    EXPECT_NE(range.err.find("out of range"), std::string::npos) << range.err;
    // A rate the plug-in cannot measure at is refused by both, in the same words.
    for (const double rate : {1e6, 2e6}) {
        // The constant 0.25 makes a valid file of 0.01 s, so the rate is all there is to refuse.
        // Both rates use the same file name, and the second round overwrites the first.
        const std::string fast =
            WriteWav("fast.wav", 2, rate, 0.01, [](int, long) { return 0.25; });
        const RunResult inBundle = Run({"measure", fast});
        const RunResult inLibrary = Run({"measure", fast, "--plugin", vst2});
        EXPECT_EQ(inLibrary.exitCode, 2) << rate;
        EXPECT_NE(inLibrary.err.find("the plug-in refused the processing set-up of"),
                  std::string::npos)
            << inLibrary.err;
        // The check above fixes a part of the text; this one demands the rest, file name and rate
        // included, to be the same for both formats.
        EXPECT_EQ(inLibrary.err, inBundle.err);
        EXPECT_TRUE(inLibrary.out.empty()) << inLibrary.out;
    }
}

TEST_F(CliTest, InfoOfTheVst2LibraryNamesItsFormatAndChannelConfigurations) {
    const RunResult r = Run({"info", "--plugin", NIVOLUX_VST2_MODULE});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The blanks after each label are part of the expected text, so a change to the column width
    // of info breaks this test.
    for (const char* text :
         {"class:          Nivolux5nogpu", "vendor:         Velmorra", "format:         VST2",
          "unique id:      Vx76", "version:        5.2.13", "parameters (57)",
          "1-1 2-2 4-4 5-5 6-6", "\"Toggle TruePeak measurement\""})
        EXPECT_NE(r.out.find(text), std::string::npos) << text << " in " << r.out;
}

} // namespace
#endif
