// End to end: what nivolux reads and takes from the user (files named for presets and states,
// options, timed settings, sample rates) and what it says when it cannot use them.

#include "cli_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Each bad path is tried twice, as the preset of measure and as the file of state load, so both
// readers are held to the same refusals in the same words.
TEST_F(CliTest, PresetAndStateReadsRefuseWhatIsNoFileOfTheirSize) {
    // The audio is good, so the preset path is the one thing that measure has to refuse.
    const std::string file = Sine("tone.wav", 2, -20, 0.2);
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0); // no writer: a blocking open would wait
    fs::create_directory(Path("folder"));
    // One byte over the plug-in's bound; sparse, so it costs no disk.
    std::ofstream(Path("large.nxp")).flush();
    // 64 * 1024 * 1024 is 67108864, the bound that the expected message prints, so this file has
    // 67108865 bytes.
    fs::resize_file(Path("large.nxp"), 64 * 1024 * 1024 + 1);
    // /dev/zero never ends and the FIFO never delivers, so a reader that took bytes before asking
    // what kind of file it has would not come back from either.
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {"/dev/zero", "it is not a regular file"},
        {Path("fifo"), "it is not a regular file"},
        {Path("folder"), "it is a folder"},
        {Path("large.nxp"), "it is larger than 67108864 bytes"},
        {Path("missing.nxp"), "it cannot be opened (No such file or directory)"},
    };
    for (const auto& c : cases)
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"measure", file, "--preset-file", c.path},
              std::vector<std::string>{"state", "load", c.path}}) {
            // The steady clock does not jump when the system time is set, so the limit applies to
            // the length of the run alone.
            const auto start = std::chrono::steady_clock::now();
            const RunResult r = Run(args);
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
            EXPECT_EQ(r.exitCode, 2) << c.path;
            // The whole of standard error is compared, so a second line or a stray warning fails
            // the test too.
            EXPECT_EQ(r.err, "nivolux: cannot read '" + c.path + "': " + c.reason + "\n");
            EXPECT_TRUE(r.out.empty()) << r.out;
        }
}

// The preset is written by measure and read back as text. The first case carries the point: the
// outputs are recorded, yet the saved value stays 0.000000 because the user did not switch it on.
TEST_F(CliTest, ASavedPresetHoldsTheUsersWriteAutomationDataNotTheHostsRecordingSwitch) {
    const std::string file = Sine("tone.wav", 2, -20, 0.5);
    // Returns the eight characters after val=", the width of "0.000000". Without the npos check,
    // at + key.size() would wrap round to a small offset and quote unrelated text.
    const auto saved = [&](const std::string& preset) {
        const std::string text = ReadFileText(Path(preset));
        const std::string key = "<Param name=\"WriteAutomationData\" val=\"";
        const size_t at = text.find(key);
        return at == std::string::npos ? std::string("missing") : text.substr(at + key.size(), 8);
    };
    // The order of the cases matters: the last one loads on.nxp, which exists only once the --set
    // case has run. The timed setting at 0.2 s lies inside the 0.5 s file, so it is applied before
    // the preset is saved.
    const struct {
        std::vector<std::string> args;
        const char* value;
    } cases[] = {
        {{}, "0.000000"},
        {{"--set", "WriteAutomationData=On"}, "1.000000"},
        {{"--set-at", "0.2", "WriteAutomationData=On"}, "1.000000"},
        {{"--preset-file", Path("on.nxp")}, "1.000000"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"measure", file, "--json", "--save-preset", Path("p.nxp")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = Run(args);
        // Every case saves to the same p.nxp. Going on after a failed run would read the preset of
        // the case before.
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // The outputs are recorded all the same.
        EXPECT_FALSE(std::isnan(JsonValue(r.out, "OUT:RMS IL"))) << r.out;
        EXPECT_EQ(saved("p.nxp"), c.value) << (c.args.empty() ? "no setting" : c.args[0]);
        if (c.args.size() == 2 && c.args[0] == "--set")
            fs::copy_file(Path("p.nxp"), Path("on.nxp")); // the preset file of the last case
    }
}

TEST_F(CliTest, EveryCommandRefusesWhatItDoesNotTake) {
    const std::string file = Sine("tone.wav", 2, -20, 0.2);
    // The state file has to be there and valid, so that --set is the only thing wrong with the
    // state load case below.
    ASSERT_EQ(Run({"state", "save", Path("s.bin")}).exitCode, 0);
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"show", file, "--json"}, "show does not take --json"},
        {{"show", file, "--automation", Path("x.csv")}, "show does not take --automation"},
        {{"show", file, "--type", "ebu"}, "show does not take --type"},
        {{"info", "extra"}, "info takes no argument, not 'extra'"},
        {{"info", "--json"}, "info does not take --json"},
        {{"state", "load", Path("s.bin"), "--set", "RMS Gain=1"}, "state load does not take --set"},
        {{"state", "save", Path("x.bin"), Path("y.bin")},
         "state save takes one file, not also '" + Path("y.bin") + "'"},
        {{"measure", file, "--screenshot", Path("x.png")}, "measure does not take --screenshot"},
        {{"measure", file, "--exit-at-end"}, "measure does not take --exit-at-end"},
    };
    for (const auto& c : cases) {
        const RunResult r = Run(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.message;
        EXPECT_EQ(r.err, "nivolux: " + c.message + "\n");
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
    // These are the files that the refused calls would have written. s.bin is left out because the
    // save at the top made it.
    for (const char* name : {"x.csv", "x.png", "x.bin", "y.bin"})
        EXPECT_FALSE(fs::exists(Path(name))) << name;
}

TEST_F(CliTest, ATimedSettingPastTheEndOfEveryFileIsNamedInOneNotice) {
    const std::string shortFile = Sine("short.wav", 2, -20, 0.5);
    const std::string longFile = Sine("long.wav", 2, -20, 2.0);
    // In a file of 0.5 s the setting at 0.1 is applied and goes unmentioned, while the one at 1.5
    // is never reached. That is a notice and no error, so the exit code stays 0.
    const RunResult one = Run(
        {"measure", shortFile, "--set-at", "0.1", "RMS Gain=1", "--set-at", "1.5", "RMS Gain=3"});
    EXPECT_EQ(one.exitCode, 0) << one.err;
    EXPECT_EQ(one.err, "nivolux: notice: --set-at 1.5 \"RMS Gain=3\" was not applied: it lies "
                       "past the end of every file\n");
    EXPECT_NE(one.out.find("OUT:RMS IL"), std::string::npos) << one.out;
    // Within the longer of two files, it was applied there.
    const RunResult two = Run({"measure", shortFile, longFile, "--set-at", "1.5", "RMS Gain=3"});
    // 1.5 s is past the short file but inside the long one of 2.0 s. One file that reaches the
    // time is enough to drop the notice.
    EXPECT_EQ(two.exitCode, 0) << two.err;
    EXPECT_EQ(two.err, "");
}

TEST_F(CliTest, DialAtARateItsSpeechDetectorLacksSaysSoInOneNotice) {
    // The quiet rates are the three that the notice itself lists; the others are 2 or 4 times 44.1
    // or 48 kHz.
    const struct {
        int rate;
        bool notice;
    } cases[] = {{32000, false}, {44100, false}, {48000, false},
                 {88200, true},  {96000, true},  {192000, true}};
    for (const auto& c : cases) {
        // The sine advances 0.1 radian per sample, so its pitch follows the rate: about 764 Hz at
        // 48000 and 3056 Hz at 192000. The rate in the name gives each case a file of its own.
        const std::string file = WriteWav("r" + std::to_string(c.rate) + ".wav", 2, c.rate, 0.3,
                                          [](int, long i) { return 0.1 * std::sin(0.1 * i); });
        const RunResult r = Run({"measure", file, "--type", "dial"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find("OUT:DIAL IL"), std::string::npos) << r.out;
        // The count is checked at the quiet rates too, where a single line on standard error is a
        // failure.
        EXPECT_EQ(Lines(r.err), c.notice ? 1 : 0) << c.rate << ": " << r.err;
        if (c.notice) {
            EXPECT_EQ(r.err, "nivolux: notice: '" + file + "' is at " + std::to_string(c.rate) +
                                 " Hz: DIAL's speech detector works at 32, 44.1 and 48 kHz "
                                 "only, so no frame counts as speech\n");
        }
        // Another type at that rate measures no speech and says nothing.
        EXPECT_EQ(Run({"measure", file, "--type", "ebu"}).err, "") << c.rate;
    }
}

} // namespace
