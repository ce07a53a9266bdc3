// End to end: what nivolux writes (output files, standard output) when the disk is full, a
// descriptor is named, a signal ends it or its reader goes away.

#include "cli_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST_F(CliTest, DescriptorPathsAreWrittenThroughTheDescriptorInItsOwnMode) {
    const std::string file = Sine("tone.wav", 2, -20, 0.5);
    const struct {
        const char* path;
        const char* redirect; // of the log
    } cases[] = {{"/dev/stdout", ">>"}, {"/dev/fd/3", "3>>"}, {"/proc/self/fd/3", "3>>"}};
    for (const auto& c : cases) {
        std::ofstream(Path("run.log")) << "old line\n";
        const RunResult r = RunShell("", {"measure", file, "--automation", c.path},
                                     std::string(c.redirect) + "'" + Path("run.log") + "'");
        ASSERT_EQ(r.exitCode, 0) << c.path << ": " << r.err;
        const std::string log = ReadFileText(Path("run.log"));
        EXPECT_EQ(log.rfind("old line\ntime_s,parameter,value\n", 0), 0u) << c.path << ": " << log;
        EXPECT_GT(Lines(log), 10) << c.path;
        EXPECT_TRUE(fs::is_regular_file(Path("run.log"))) << c.path;
    }
    // A descriptor open for reading only is refused before anything is measured.
    std::ofstream(Path("run.log")) << "old line\n";
    const RunResult r =
        RunShell("", {"measure", file, "--automation", "/dev/fd/3"}, "3<'" + Path("run.log") + "'");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("cannot write '/dev/fd/3': its descriptor is open for reading only"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(Lines(r.err), 1) << r.err;
    EXPECT_EQ(ReadFileText(Path("run.log")), "old line\n");
}

TEST_F(CliTest, ARunThatMeasuredNothingLeavesTheOldFilesAsTheyWere) {
    std::ofstream(Path("a.csv")) << "old rows\n";
    std::ofstream(Path("p.nxp")) << "old preset\n";
    const std::string three = Sine("three.wav", 3, -20, 0.2);
    const RunResult r = Run({"measure", Path("missing.wav"), three, "--automation", Path("a.csv"),
                             "--save-preset", Path("p.nxp")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(Lines(r.err), 2) << r.err;
    EXPECT_EQ(ReadFileText(Path("a.csv")), "old rows\n");
    EXPECT_EQ(ReadFileText(Path("p.nxp")), "old preset\n");
    EXPECT_TRUE(Leftovers().empty());
    // Nor does a descriptor get a header of no rows.
    const RunResult out = Run({"measure", Path("missing.wav"), "--automation", "/dev/stdout"});
    EXPECT_EQ(out.exitCode, 2);
    EXPECT_TRUE(out.out.empty()) << out.out;
}

// `ulimit -f` stands in for a full disk: the writes past the limit fail, as on a full disk.
TEST_F(CliTest, AFullDiskKeepsEveryOldFileWholeAndSaysWhichWriteFailed) {
    const std::string file = Sine("tone.wav", 2, -20, 1.0);
    const struct {
        std::vector<std::string> args;
        const char* target;
    } cases[] = {
        {{"measure", file, "--automation", Path("a.csv")}, "a.csv"},
        {{"measure", file, "--save-preset", Path("p.nxp")}, "p.nxp"},
        {{"state", "save", Path("s.bin")}, "s.bin"},
    };
    for (const auto& c : cases) {
        std::ofstream(Path(c.target)) << "old contents\n";
        // Two blocks of 512 bytes: less than each of these files.
        const RunResult r = RunShell("ulimit -f 2; ", c.args, ">/dev/null");
        EXPECT_EQ(r.exitCode, 2) << c.target << ": " << r.err;
        EXPECT_NE(r.err.find("cannot write '" + Path(c.target) + "': File too large"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(Lines(r.err), 1) << r.err;
        EXPECT_EQ(ReadFileText(Path(c.target)), "old contents\n") << c.target;
        EXPECT_TRUE(Leftovers().empty()) << Leftovers().front();
    }
}

TEST_F(CliTest, AFailedWriteOfTheResultsGivesOneLineAndExitCodeTwo) {
    const std::string file = Sine("tone.wav", 2, -20, 0.5);
    ASSERT_EQ(Run({"state", "save", Path("s.bin")}).exitCode, 0);
    const std::vector<std::vector<std::string>> calls = {
        {"measure", file, "--json"}, {"measure", file}, {"info"}, {"state", "load", Path("s.bin")}};
    for (const auto& args : calls) {
        const RunResult r = RunShell("", args, ">/dev/full");
        EXPECT_EQ(r.exitCode, 2) << args[0];
        EXPECT_EQ(r.err, "nivolux: cannot write the results to standard output: No space left on "
                         "device\n")
            << args[0];
    }
}

// A pipe whose reader has gone, as `nivolux ... | head -1` leaves it.
TEST_F(CliTest, AClosedPipeEndsQuietlyAndLeavesNoTemporaryFile) {
    const std::string file = Sine("tone.wav", 2, -20, 1.0);
    std::ofstream(Path("p.nxp")) << "old preset\n";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    // The rows go to the closed pipe while the preset's temporary file exists.
    pid_t pid = Start(
        {"measure", file, "--json", "--automation", "/dev/stdout", "--save-preset", Path("p.nxp")},
        fds[1]);
    close(fds[1]);
    int status = WaitStatus(pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
    EXPECT_EQ(Err(), "");
    EXPECT_EQ(ReadFileText(Path("p.nxp")), "old preset\n");
    EXPECT_TRUE(Leftovers().empty()) << Leftovers().front();
    // Started with SIGPIPE ignored, the write fails instead: still nothing is said.
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    pid = Start({"measure", file, "--json"}, fds[1], true);
    close(fds[1]);
    status = WaitStatus(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGPIPE) << status;
    EXPECT_EQ(Err(), "");
}

struct SignalCase {
    int signal;
    int exitCode;
};
class CliSignalTest : public CliTest, public ::testing::WithParamInterface<SignalCase> {};

// The audio comes through a FIFO that the test holds open: nivolux waits for more of it with
// its output files half written when the signal comes.
TEST_P(CliSignalTest, RemovesTheTemporaryFilesKeepsTheOldTargetsAndExits128PlusTheSignal) {
    const std::string wav = ReadFileText(Sine("tone.wav", 2, -20, 5.0));
    ASSERT_EQ(mkfifo(Path("fifo.wav").c_str(), 0600), 0);
    std::ofstream(Path("a.csv")) << "old rows\n";
    std::ofstream(Path("p.nxp")) << "old preset\n";
    const int out = open("/dev/null", O_WRONLY);
    const pid_t pid = Start({"measure", Path("fifo.wav"), "--automation", Path("a.csv"),
                             "--save-preset", Path("p.nxp")},
                            out);
    close(out);
    // Opening waits for nivolux to open the audio, after its output files.
    const int fifo = open(Path("fifo.wav").c_str(), O_WRONLY);
    ASSERT_GE(fifo, 0);
    const size_t half = wav.size() / 2;
    ASSERT_EQ(write(fifo, wav.data(), half), static_cast<ssize_t>(half));
    EXPECT_EQ(Leftovers().size(), 2u);
    kill(pid, GetParam().signal);
    const int status = WaitStatus(pid);
    close(fifo);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), GetParam().exitCode);
    EXPECT_EQ(ReadFileText(Path("a.csv")), "old rows\n");
    EXPECT_EQ(ReadFileText(Path("p.nxp")), "old preset\n");
    EXPECT_TRUE(Leftovers().empty()) << Leftovers().front();
}

INSTANTIATE_TEST_SUITE_P(Signals, CliSignalTest,
                         ::testing::Values(SignalCase{SIGINT, 130}, SignalCase{SIGTERM, 143},
                                           SignalCase{SIGHUP, 129}),
                         [](const auto& info) {
                             return std::string(sigabbrev_np(info.param.signal));
                         });

} // namespace
