/*
 * Turns the arguments into an Options value, prints the program's messages and settles its exit
 * code after output. ParseOptions walks the arguments once, storing values as it goes, and then
 * checks what was given against a table of what the command takes. A refusal goes through Fail,
 * whose exception RunCommand turns into one error line and kExitUsage. The first failed flush of
 * standard output is remembered for the whole run, until FinishStandardOutput turns it into the
 * exit code.
 */
#include "host/command_line.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

void Fail(const std::string& message) { throw UsageError{message}; }

void PrintError(const std::string& message) {
    std::fprintf(stderr, "nivolux: %s\n", message.c_str());
}

void PrintNotice(const std::string& message) {
    std::fprintf(stderr, "nivolux: notice: %s\n", message.c_str());
}

namespace {

// The reason of the first failed flush of standard output; -1 for one of unknown reason.
int gStdoutError = 0;

} // namespace

void FlushStandardOutput() {
    // The stream's error flag stays set after an earlier failed write, even when this flush
    // succeeds. Clearing errno first keeps an unrelated old code from being taken for the reason;
    // with none set, -1 is stored.
    errno = 0;
    if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && gStdoutError == 0)
        gStdoutError = errno != 0 ? errno : -1;
}

int FinishStandardOutput(int exitCode) {
    FlushStandardOutput();
    if (gStdoutError == 0)
        return exitCode;
    // 128 plus the signal number is what a shell reports for a program that the signal ended, 141
    // for SIGPIPE on Linux.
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
               "  nivolux show FILE [--set \"NAME=VALUE\"]... [--block N] [--exit-at-end] "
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
    // The first test catches text without a number, the second trailing characters, as in '512x'.
    // A number too large for long comes back from strtol as the largest long, which the range
    // check refuses for limits below that.
    if (end == text.c_str() || *end != '\0' || n < lo || n > hi)
        Fail(option + " takes a whole number from " + std::to_string(lo) + " to " +
             std::to_string(hi) + ", not '" + text + "'");
    return static_cast<int>(n);
}

// What each command takes besides --plugin: its options and how many files (-1: one or more).
struct CommandForm {
    const char* name; // "state save" for a subcommand
    std::vector<std::string> options;
    int files;
};

const std::vector<CommandForm>& CommandForms() {
    static const std::vector<CommandForm> forms = {
        {"measure",
         {"--type", "--set", "--set-at", "--block", "--json", "--automation", "--preset-file",
          "--save-preset"},
         -1},
        {"info", {}, 0},
        {"state save", {"--set"}, 1},
        {"state load", {}, 1},
        {"show",
         {"--set", "--block", "--exit-at-end", "--screenshot", "--dump-controls", "--reopen"},
         1},
    };
    return forms;
}

// Refuses an option or a file that the command does not take, so nothing given is ignored.
// An unknown command or state subcommand is left to the caller, which names the right ones.
void CheckTakes(const Options& o, const std::vector<std::string>& given) {
    // A subcommand is looked up under both words, such as "state save". With the subcommand left
    // out, the name "state " matches no form and nothing is checked here.
    const std::string name = o.command == "state" ? "state " + o.subcommand : o.command;
    for (const CommandForm& form : CommandForms()) {
        if (name != form.name)
            continue;
        for (const std::string& option : given)
            if (option != "--plugin" &&
                std::find(form.options.begin(), form.options.end(), option) == form.options.end())
                Fail(name + " does not take " + option);
        // Only surplus files are refused: a command that needs one file passes this check without
        // any.
        if (form.files == 0 && !o.files.empty())
            Fail(name + " takes no argument, not '" + o.files[0] + "'");
        if (form.files == 1 && o.files.size() > 1)
            Fail(name + " takes one file, not also '" + o.files[1] + "'");
        return;
    }
}

} // namespace

Options ParseOptions(int argc, char** argv, const std::string& defaultPlugin) {
    Options o;
    // The default stays unless --plugin replaces it below. An option given twice keeps its last
    // value, while --set and --set-at add to their lists in order.
    o.plugin = defaultPlugin;
    if (argc < 2)
        Fail("no command given (measure, info, state or show); see 'nivolux --help'");
    o.command = argv[1];
    // Moves the caller's index onto the value, so the loop does not read it as an argument of its
    // own. The value may therefore begin with '-': in `--type --json`, "--json" becomes the type.
    auto value = [&](int& i) -> std::string {
        if (i + 1 >= argc)
            Fail(std::string("option ") + argv[i] + " needs a value");
        return argv[++i];
    };
    auto path = [&](int& i) -> std::string {
        // The option's name is copied before value() moves the index past it, so that the message
        // can still name it.
        const std::string option = argv[i];
        std::string p = value(i);
        if (p.empty())
            Fail("option " + option + " needs a file path, not an empty text");
        return p;
    };
    std::vector<std::string> given; // the options, in order
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        // A lone "-" counts as a file name, here and in the test for unknown options.
        if (a.size() > 1 && a[0] == '-' && a != "-")
            given.push_back(a);
        if (a == "--type")
            o.type = value(i);
        else if (a == "--set")
            o.sets.push_back(value(i));
        else if (a == "--set-at") {
            const std::string t = value(i);
            char* end = nullptr;
            const double sec = std::strtod(t.c_str(), &end);
            // Written as !(sec >= 0.0) so that "nan", which strtod accepts, is refused along with
            // negative times.
            if (end == t.c_str() || *end != '\0' || !(sec >= 0.0))
                Fail("--set-at takes a time in seconds and \"NAME=VALUE\", not '" + t + "'");
            // This second call takes the argument after the time: with `--set-at 2.5 "A=1"`, the
            // index ends on "A=1" and the pair is 2.5 and "A=1".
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
        else if (a == "--plugin") {
            o.plugin = value(i);
            o.pluginGiven = true;
        } else if (a == "--exit-at-end")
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
    // The check waits for the end of the loop because options may stand before the subcommand, as
    // in `state --set "A=1" save FILE`, and the form is not known until then.
    CheckTakes(o, given);
    return o;
}
