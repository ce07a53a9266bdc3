#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

// The exit code of every refused command line, file or setting.
constexpr int kExitUsage = 2;

struct Options {
    std::string command;
    std::string subcommand;
    std::vector<std::string> files;
    std::string type;
    std::vector<std::string> sets;
    std::vector<std::pair<double, std::string>> timedSets; // audio time in seconds, "NAME=VALUE"
    int block = 512;
    bool json = false;
    std::string automationPath;
    std::string presetFile;
    std::string savePreset;
    std::string plugin;
    bool pluginGiven = false; // --plugin named it
    // show
    bool exitAtEnd = false;
    std::string screenshot;
    // Not in the usage text: for the tests, which read what the editor's controls show.
    bool dumpControls = false; // print every control's state at the end
    int reopen = 0;            // close and reopen the editor this many times while playing
};

// Thrown by Fail to end the command with one clear line on stderr and kExitUsage.
struct UsageError {
    std::string message;
};

[[noreturn]] void Fail(const std::string& message);
// Prints one error line on stderr, as every refusal of nivolux reads.
void PrintError(const std::string& message);
// Prints one line on stderr about a result that may not be what the user expects.
void PrintNotice(const std::string& message);

void PrintUsage(FILE* out);

// Flushes standard output, which holds the command's results; the first failure is kept.
void FlushStandardOutput();
// The exit code once standard output is flushed: a write of the results that failed prints
// one line and gives kExitUsage. A pipe whose reader has gone (`| head -1`) ends the program
// quietly, as it ends other tools (seen here only when SIGPIPE was ignored at the start).
int FinishStandardOutput(int exitCode);
Options ParseOptions(int argc, char** argv, const std::string& defaultPlugin);
