#include "host/command_line.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

void Fail(const std::string& message) { throw UsageError{message}; }

void PrintError(const std::string& message) {
    std::fprintf(stderr, "nivolux: %s\n", message.c_str());
}

namespace {

// The reason of the first failed flush of standard output; -1 for one of unknown reason.
int gStdoutError = 0;

} // namespace

void FlushStandardOutput() {
    errno = 0;
    if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && gStdoutError == 0)
        gStdoutError = errno != 0 ? errno : -1;
}

int FinishStandardOutput(int exitCode) {
    FlushStandardOutput();
    if (gStdoutError == 0)
        return exitCode;
    if (gStdoutError == EPIPE)
        return 128 + SIGPIPE;
    PrintError(std::string("cannot write the results to standard output: ") +
               (gStdoutError > 0 ? std::strerror(gStdoutError) : "the write failed"));
    return kExitUsage;
}

void PrintUsage(FILE* out) {
    std::fputs("usage:\n"
               "  nivolux measure FILE... [--type rms|ebu|dial] [--set \"NAME=VALUE\"]... "
               "[--block N]\n"
               "                          [--set-at SECONDS \"NAME=VALUE\"]... [--json] "
               "[--automation OUT.csv] [--preset-file PATH] "
               "[--save-preset PATH]\n"
               "  nivolux info\n"
               "  nivolux state save FILE [--set \"NAME=VALUE\"]...\n"
               "  nivolux state load FILE\n"
               "  nivolux show FILE [--set \"NAME=VALUE\"]... [--exit-at-end] "
               "[--screenshot OUT.png]\n"
               "options for every command: --plugin PATH (a .vst3 bundle or its .so, or a VST2 "
               ".so)\n",
               out);
}

namespace {

// The value of an option that takes a whole number from lo to hi; Fail for anything else.
int WholeNumber(const std::string& option, const std::string& text, long lo, long hi) {
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || n < lo || n > hi)
        Fail(option + " takes a whole number from " + std::to_string(lo) + " to " +
             std::to_string(hi) + ", not '" + text + "'");
    return static_cast<int>(n);
}

} // namespace

Options ParseOptions(int argc, char** argv, const std::string& defaultPlugin) {
    Options o;
    o.plugin = defaultPlugin;
    if (argc < 2)
        Fail("no command given (measure, info, state or show); see 'nivolux --help'");
    o.command = argv[1];
    auto value = [&](int& i) -> std::string {
        if (i + 1 >= argc)
            Fail(std::string("option ") + argv[i] + " needs a value");
        return argv[++i];
    };
    auto path = [&](int& i) -> std::string {
        const std::string option = argv[i];
        std::string p = value(i);
        if (p.empty())
            Fail("option " + option + " needs a file path, not an empty text");
        return p;
    };
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--type")
            o.type = value(i);
        else if (a == "--set")
            o.sets.push_back(value(i));
        else if (a == "--set-at") {
            const std::string t = value(i);
            char* end = nullptr;
            const double sec = std::strtod(t.c_str(), &end);
            if (end == t.c_str() || *end != '\0' || !(sec >= 0.0))
                Fail("--set-at takes a time in seconds and \"NAME=VALUE\", not '" + t + "'");
            o.timedSets.emplace_back(sec, value(i));
        } else if (a == "--block")
            o.block = WholeNumber(a, value(i), 1, 65536);
        else if (a == "--json")
            o.json = true;
        else if (a == "--automation")
            o.automationPath = path(i);
        else if (a == "--preset-file")
            o.presetFile = path(i);
        else if (a == "--save-preset")
            o.savePreset = path(i);
        else if (a == "--plugin")
            o.plugin = value(i);
        else if (a == "--exit-at-end")
            o.exitAtEnd = true;
        else if (a == "--screenshot")
            o.screenshot = path(i);
        else if (a == "--dump-controls")
            o.dumpControls = true;
        else if (a == "--reopen")
            o.reopen = WholeNumber(a, value(i), 0, 1000);
        else if (a.size() > 1 && a[0] == '-' && a != "-")
            Fail("unknown option '" + a + "'");
        else if (o.command == "state" && o.subcommand.empty())
            o.subcommand = a;
        else
            o.files.push_back(a);
    }
    return o;
}
