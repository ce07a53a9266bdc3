// The speed table: every meter type and layout through the engines alone (nivolux_bench) and as
// whole processes (`nivolux measure --json` on a programme file), with libebur128 measured in
// the same run, medians of several runs; then the cost and the memory of 1 h against 3 h files.
//
//   speed_table [--runs N] [--dir DIR] [--only engines|process|length] [--nivolux PATH]
//
// The programme files (24-bit WAV, 48 kHz, the benchmark signal) are written to DIR on first
// use and kept for later runs. --nivolux measures another build of the host (with the bundle
// it finds by default), for a table of before and after.
#include "bench/bench_signal.h"

#include <sndfile.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Builds three Markdown tables from timed child processes: the engines through the benchmark
// program, whole measuring runs against the libebur128 tool, and one-hour against three-hour
// files. A shared list of cases drives the first two, and its order matters because some targets
// refer to earlier rows by index. Every child goes through one function that captures its output,
// time and peak memory, and any failure ends the program. Tables go to standard output, progress
// and errors to standard error, so the tables can be redirected alone.
constexpr int kRate = 48000;

// Ends the program with status 1. Being noreturn, it can close a function that has to return a
// value, as in MedianRate.
[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "speed_table: %s\n", message.c_str());
    std::exit(1);
}

// Takes a copy, since sorting would reorder the caller's runs. An even count averages the middle
// pair: {3, 1, 2, 10} gives 0.5 * (2 + 3) = 2.5. The list must not be empty.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// ---- Programme files ----

std::string ProgrammeFile(const std::string& dir, int channels, int seconds, int rate = kRate) {
    // The name holds what sets the file apart, and the rate only when it isn't the default:
    // programme-2ch-600s.wav, but programme-1ch-3600s-8000Hz.wav.
    std::string path =
        dir + "/programme-" + std::to_string(channels) + "ch-" + std::to_string(seconds) + "s";
    if (rate != kRate)
        path.append("-").append(std::to_string(rate)).append("Hz");
    path += ".wav";
    const int64_t frames = static_cast<int64_t>(seconds) * rate;
    // An existing file is reused if its header shows the expected length, channels and rate. The
    // samples are not compared, so after a change to the signal generator the old files have to be
    // deleted by hand.
    SF_INFO info{};
    if (SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info)) {
        sf_close(f);
        if (info.frames == frames && info.channels == channels && info.samplerate == rate)
            return path;
    }
    std::fprintf(stderr, "writing %s ...\n", path.c_str());
    // Written under another name and renamed when complete, so an interrupted run leaves no
    // half-written file under the final name.
    const std::string partial = path + ".partial";
    SF_INFO out{};
    out.samplerate = rate;
    out.channels = channels;
    out.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    SNDFILE* f = sf_open(partial.c_str(), SFM_WRITE, &out);
    if (!f)
        Fail("cannot write " + partial + ": " + sf_strerror(nullptr));
    ProgrammeSignal signal(channels, rate);
    constexpr int64_t kChunk = 48000;
    std::vector<double> buffer(static_cast<size_t>(kChunk * channels));
    // One buffer of 48000 frames serves the whole file, so memory doesn't grow with its length.
    // The generator keeps its position between calls, which makes the chunks join without a seam.
    for (int64_t done = 0; done < frames; done += kChunk) {
        const int64_t n = std::min(kChunk, frames - done);
        signal.NextInterleaved(buffer.data(), n);
        if (sf_writef_double(f, buffer.data(), n) != n)
            Fail("cannot write " + partial + ": " + sf_strerror(f));
    }
    // Closing completes the WAV header, so it has to come before the rename.
    sf_close(f);
    if (std::rename(partial.c_str(), path.c_str()) != 0)
        Fail("cannot rename " + partial);
    return path;
}

// ---- Child processes ----

struct RunResult {
    // Wall time from just before the fork until the child has been reaped.
    double seconds = 0.0;
    double maxRssMb = 0.0;
    std::string out;
};

// Runs argv with its standard output captured and its standard error passed on; a failing
// child ends the table, since its timing would mean nothing.
RunResult Run(const std::vector<std::string>& argv) {
    // The pipe carries the child's standard output to the parent. The order below is fork, read to
    // the end, then wait; the exit status is checked last.
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        Fail("pipe failed");
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        Fail("fork failed");
    if (pid == 0) {
        // Standard output now refers to the pipe, so both original descriptors can go.
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        // execv wants a null-terminated array of char pointers, and these point into argv, which
        // stays alive until the exec. There is no PATH search, so the first element must be a path
        // to the program.
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached only if execv fails. _exit skips the exit handlers and leaves the stdio buffers
        // copied from the parent unflushed, so pending table text isn't printed twice. The parent
        // sees 127 and treats it as a failure.
        std::perror(args[0]);
        _exit(127);
    }
    // The parent must drop its own write end, or read would never report the end of the output.
    close(pipeFds[1]);
    RunResult r;
    char buffer[4096];
    // Reading comes before waiting: a child with more output than the pipe holds would block on
    // its write, and a parent already waiting would never drain it.
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        r.out.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    // wait4 returns the resource usage of this one child, where getrusage for children would mix
    // in earlier ones.
    if (wait4(pid, &status, 0, &usage) != pid)
        Fail("wait failed");
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Linux gives ru_maxrss in kilobytes, so 51200 becomes 50 MB.
    r.maxRssMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    // A child killed by a signal hasn't exited normally and fails here too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string line;
        for (const std::string& a : argv)
            line += " " + a;
        Fail("failed:" + line);
    }
    return r;
}

struct Timing {
    double seconds = 0.0; // median wall time
    // The highest peak of the measured runs, not their median.
    double maxRssMb = 0.0;
    std::string out; // the last run's standard output
};

// One unmeasured run first, so the file is in the page cache for every measured one.
Timing Measure(const std::vector<std::string>& argv, int runs) {
    Run(argv);
    std::vector<double> seconds;
    Timing t;
    // Needs at least one run, as Median can't take an empty list; main keeps the count at 1 or
    // more.
    for (int i = 0; i < runs; ++i) {
        RunResult r = Run(argv);
        seconds.push_back(r.seconds);
        t.maxRssMb = std::max(t.maxRssMb, r.maxRssMb);
        t.out = std::move(r.out);
    }
    t.seconds = Median(seconds);
    return t;
}

// The number after "key": in a line of JSON, if any.
std::optional<double> JsonNumber(const std::string& json, const std::string& key) {
    const std::string quoted = "\"" + key + "\": ";
    const size_t at = json.find(quoted);
    if (at == std::string::npos)
        return std::nullopt;
    // strtod stops at the first character that isn't part of a number, so the rest of the line
    // does no harm: "I": -23.00, "LRA"... gives -23.
    return std::strtod(json.c_str() + at + quoted.size(), nullptr);
}

std::string Fixed(double v, int digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", digits, v);
    return text;
}

// ---- Targets ----

enum class TargetKind { kNone, kRatio, kRealTime, kAtLeastRow };

// The meaning of value depends on kind: 3.5 is a speed ratio for kRatio, 500 a real-time factor
// for kRealTime, and 1 the second row for kAtLeastRow.
struct Target {
    TargetKind kind = TargetKind::kNone;
    double value = 0.0; // the ratio or real-time factor, or the row index
};

// Times are kept in seconds for every table; PrintRows scales them for display. A zero in peer or
// rssMb means not measured and prints as a dash.
struct Row {
    std::string name;
    double audioSeconds = 0.0;
    double ours = 0.0;  // seconds
    double peer = 0.0;  // seconds, 0 without a peer
    double rssMb = 0.0; // ours
    std::string results;
    Target target;
};

std::string TargetText(const Target& t, const std::vector<Row>& rows) {
    switch (t.kind) {
    case TargetKind::kRatio:
        return ">= " + Fixed(t.value, 1) + "x libebur128";
    case TargetKind::kRealTime:
        return ">= " + Fixed(t.value, 0) + "x real time";
    case TargetKind::kAtLeastRow:
        return ">= \"" + rows[static_cast<size_t>(t.value)].name + "\"";
    case TargetKind::kNone:
        break;
    }
    return "-";
}

// Decides the "met" column. With ours at 2 s and the peer at 8 s the ratio is 4, which meets a
// target of 3.5. A ratio target needs a peer time, since a peer of 0 gives a ratio of 0. Rows
// without a target count as met.
bool TargetMet(const Target& t, const Row& r, const std::vector<Row>& rows) {
    const double realTime = r.audioSeconds / r.ours;
    switch (t.kind) {
    case TargetKind::kRatio:
        return r.peer / r.ours >= t.value;
    case TargetKind::kRealTime:
        return realTime >= t.value;
    case TargetKind::kAtLeastRow: {
        const Row& other = rows[static_cast<size_t>(t.value)];
        // Compares real-time factors and not seconds, so rows with audio of different lengths can
        // be set against each other.
        return realTime >= other.audioSeconds / other.ours;
    }
    case TargetKind::kNone:
        break;
    }
    return true;
}

// Takes the finished list, because a target may name another row and needs its times.
void PrintRows(const char* title, const char* unit, const std::vector<Row>& rows) {
    std::printf("\n%s\n\n", title);
    std::printf("| case | ours (%s) | real time | libebur128 (%s) | ratio | target | met | "
                "max RSS | results (ours / libebur128) |\n",
                unit, unit);
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    // Only "ms" changes the scale; with any other unit the values print as seconds.
    const double scale = std::strcmp(unit, "ms") == 0 ? 1000.0 : 1.0;
    for (const Row& r : rows) {
        const std::string peer = r.peer > 0.0 ? Fixed(r.peer * scale, 2) : "-";
        const std::string ratio = r.peer > 0.0 ? Fixed(r.peer / r.ours, 2) + "x" : "-";
        const std::string rss = r.rssMb > 0.0 ? Fixed(r.rssMb, 1) + " MB" : "-";
        std::printf("| %s | %s | %sx | %s | %s | %s | %s | %s | %s |\n", r.name.c_str(),
                    Fixed(r.ours * scale, 2).c_str(), Fixed(r.audioSeconds / r.ours, 0).c_str(),
                    peer.c_str(), ratio.c_str(), TargetText(r.target, rows).c_str(),
                    TargetMet(r.target, r, rows) ? "yes" : "NO", rss.c_str(), r.results.c_str());
    }
}

// ---- The cases ----

struct Case {
    // One entry feeds both tables: settings, seconds and peer serve the process table, the two
    // benchmark names serve the engine table.
    std::string name;
    int channels;
    int seconds;
    std::vector<std::string> settings; // nivolux measure options
    bool peer;                         // libebur128 measures the same file
    Target target;
    // The engine benchmark of the case and of its peer (names as nivolux_bench reports them).
    std::string engineBench;
    // Empty when there is no peer, and the engine table tests this instead of the peer flag, so
    // the two have to be kept in step.
    std::string peerBench;
};

std::vector<Case> Cases() {
    const auto set = [](const char* s) { return std::vector<std::string>{"--set", s}; };
    // The first list is taken by value, so ebu, rms and dial stay unchanged and can be extended
    // several times.
    const auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<std::string> ebu = {"--type", "ebu"};
    const std::vector<std::string> rms = {"--type", "rms"};
    const std::vector<std::string> dial = {"--type", "dial"};
    const auto leqM = set("RMS Weighting Filer Mode=Leq(M)");
    const auto rms6 = set("RMS Channel Config=6 Ch.");
    return {
        {"EBU, true peak on, stereo",
         2,
         600,
         join(ebu, set("EBU Channel Config=2.0")),
         true,
         {TargetKind::kRatio, 3.5},
         "BM_EbuEngine/ch:2/tp:1/runs:1",
         "BM_Libebur128/ch:2/lra_tp:1"},
        {"EBU, true peak on, 5.1",
         6,
         600,
         join(ebu, set("EBU Channel Config=5.1")),
         true,
         {TargetKind::kRatio, 3.5},
         "BM_EbuEngine/ch:6/tp:1/runs:1",
         "BM_Libebur128/ch:6/lra_tp:1"},
        {"EBU, true peak on, mono (1 h)",
         1,
         3600,
         join(ebu, set("EBU Channel Config=1.0")),
         true,
         {TargetKind::kRatio, 2.5},
         "BM_EbuEngine/ch:1/tp:1/runs:1",
         "BM_Libebur128/ch:1/lra_tp:1"},
        {"RMS, defaults, stereo",
         2,
         600,
         rms,
         false,
         {TargetKind::kAtLeastRow, 0},
         "BM_RmsMeter/weighting:0/channels:2",
         ""},
        {"RMS, \"Leq(M)\", stereo",
         2,
         600,
         join(rms, leqM),
         false,
         {TargetKind::kRealTime, 300},
         "BM_RmsMeter/weighting:5/channels:2",
         ""},
        {"DIAL, defaults, stereo",
         2,
         600,
         dial,
         false,
         {TargetKind::kRealTime, 500},
         "BM_DialMeterStereo48k",
         ""},
        {"RMS, defaults, 5.1",
         6,
         600,
         join(rms, rms6),
         false,
         {TargetKind::kAtLeastRow, 1},
         "BM_RmsMeter/weighting:0/channels:6",
         ""},
        {"RMS, \"Leq(M)\", 5.1",
         6,
         600,
         join(join(rms, rms6), leqM),
         false,
         {TargetKind::kNone, 0},
         "BM_RmsMeter/weighting:5/channels:6",
         ""},
        {"DIAL, defaults, 5.1",
         6,
         600,
         join(dial, set("Dial Channel Config=5.1")),
         false,
         {TargetKind::kNone, 0},
         "BM_DialMeter51At48k",
         ""},
    };
}

// Program paths start from build-time definitions in main; options can replace nivolux and dir.
struct Paths {
    std::string nivolux;
    std::string peer;
    std::string engineBench;
    std::string dir;
};

std::vector<std::string> NivoluxArgs(const Paths& p, const std::string& file,
                                     const std::vector<std::string>& settings) {
    // Gives, for example, nivolux measure FILE --json --type ebu, with the case's settings last.
    std::vector<std::string> argv = {p.nivolux, "measure", file, "--json"};
    argv.insert(argv.end(), settings.begin(), settings.end());
    return argv;
}

// "I / LRA / TP" of the case's type from nivolux's JSON, as far as it reports them.
std::string OurResults(const std::string& json) {
    // Each row lists the keys of one meter type in print order. The first type with any value
    // wins.
    static const char* const kKeys[][3] = {
        {"OUT:EBU IL", "OUT:EBU LRA", "OUT:EBU TP Max"},
        {"OUT:RMS IL", "OUT:RMS Crest", "OUT:RMS TP Max"},
        {"OUT:DIAL IL", "OUT:DIAL LRA", "OUT:DIAL TP Max"},
    };
    for (const auto& keys : kKeys) {
        std::string text;
        for (const char* key : keys) {
            // Stops at the first missing key, so the text never shows a later value in an earlier
            // one's place. If only the first two are present, two numbers are printed.
            const std::optional<double> v = JsonNumber(json, key);
            if (!v)
                break;
            text += (text.empty() ? "" : " / ") + Fixed(*v, 1);
        }
        if (!text.empty())
            return text;
    }
    return "?";
}

std::string PeerResults(const std::string& json) {
    const auto i = JsonNumber(json, "I");
    const auto lra = JsonNumber(json, "LRA");
    const auto tp = JsonNumber(json, "TP");
    // Unlike OurResults, this needs all three values, as the peer tool prints them together.
    if (!i || !lra || !tp)
        return "?";
    return Fixed(*i, 1) + " / " + Fixed(*lra, 1) + " / " + Fixed(*tp, 1);
}

void ProcessTable(const Paths& p, int runs) {
    std::vector<Row> rows;
    for (const Case& c : Cases()) {
        // The file is made before any timing starts, so writing it doesn't count.
        const std::string file = ProgrammeFile(p.dir, c.channels, c.seconds);
        std::fprintf(stderr, "process: %s\n", c.name.c_str());
        Row r;
        r.name = c.name;
        r.audioSeconds = c.seconds;
        r.target = c.target;
        const Timing ours = Measure(NivoluxArgs(p, file, c.settings), runs);
        r.ours = ours.seconds;
        r.rssMb = ours.maxRssMb;
        r.results = OurResults(ours.out);
        if (c.peer) {
            // The peer gets the same file and the same number of runs, directly after ours, so
            // both see similar machine load.
            const Timing peer = Measure({p.peer, file}, runs);
            r.peer = peer.seconds;
            r.results += " vs " + PeerResults(peer.out);
        }
        rows.push_back(r);
    }
    PrintRows("Whole process: `nivolux measure --json` against `ebur128_measure` on the same "
              "48 kHz 24-bit WAV (I / LRA or crest / TP)",
              "s", rows);
}

// Splits one CSV line of nivolux_bench's report; names are quoted and hold no commas.
std::vector<std::string> CsvFields(const std::string& line) {
    // Quotes are stripped from fields that have them at both ends, so "BM_X",10 gives BM_X and 10.
    // Empty fields between commas are kept, which holds the columns in place.
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string f; std::getline(in, f, ',');) {
        if (f.size() >= 2 && f.front() == '"' && f.back() == '"')
            f = f.substr(1, f.size() - 2);
        fields.push_back(f);
    }
    return fields;
}

// The median samples per second of one benchmark of nivolux_bench. Each benchmark runs on its
// own: the CSV report needs every row to carry the same counters, and the EBU rows carry results
// the others do not.
double MedianRate(const Paths& p, const std::string& name, int runs) {
    std::fprintf(stderr, "engines: %s\n", name.c_str());
    // The name is anchored at both ends, so the filter picks one benchmark and not others that
    // merely contain its text.
    const RunResult r = Run({p.engineBench, "--benchmark_filter=^" + name + "$",
                             "--benchmark_repetitions=" + std::to_string(runs),
                             "--benchmark_report_aggregates_only=true", "--benchmark_format=csv"});
    // A single run reports no aggregates, only its own row.
    const std::string row = runs > 1 ? name + "_median" : name;
    std::stringstream lines(r.out);
    // Stays -1 until the header row has been seen, so lines ahead of it are passed over.
    int itemsColumn = -1;
    for (std::string line; std::getline(lines, line);) {
        const std::vector<std::string> f = CsvFields(line);
        if (f.empty())
            continue;
        if (f[0] == "name") {
            // If the header lacks the column, this becomes the field count; the size check below
            // then rejects the rows and the function ends in Fail.
            itemsColumn =
                static_cast<int>(std::find(f.begin(), f.end(), "items_per_second") - f.begin());
            continue;
        }
        if (itemsColumn >= 0 && static_cast<size_t>(itemsColumn) < f.size() && f[0] == row)
            return std::strtod(f[static_cast<size_t>(itemsColumn)].c_str(), nullptr);
    }
    Fail("nivolux_bench gave no median for " + name);
}

void EngineTable(const Paths& p, int runs) {
    const auto rate = [&](const std::string& name) { return MedianRate(p, name, runs); };
    // Each row as the time per 10 s of audio, so the table reads like the process table.
    constexpr double kSeconds = 10.0;
    std::vector<Row> rows;
    for (const Case& c : Cases()) {
        Row row;
        row.name = c.name;
        row.audioSeconds = kSeconds;
        row.target = c.target;
        // Frames in 10 s divided by frames per second: 480000 / 96000000 = 0.005 s, printed as
        // 5.00 ms.
        row.ours = kSeconds * kRate / rate(c.engineBench);
        if (!c.peerBench.empty())
            row.peer = kSeconds * kRate / rate(c.peerBench);
        // No audio results come from here, so the column names the benchmark; rssMb stays 0 and
        // prints as a dash.
        row.results = c.engineBench;
        rows.push_back(row);
    }
    PrintRows("Engines alone (nivolux_bench, time per 10 s of the benchmark signal; the "
              "results column names the benchmark)",
              "ms", rows);
}

void LengthTable(const Paths& p, int runs) {
    // Cases that leave out the last two members get stereo at the default rate.
    struct LengthCase {
        const char* name;
        std::vector<std::string> settings;
        int channels = 2;
        int rate = kRate;
    };
    const std::vector<LengthCase> cases = {
        {"EBU, true peak on, stereo", {"--type", "ebu"}},
        {"RMS, \"Leq(M)\", stereo", {"--type", "rms", "--set", "RMS Weighting Filer Mode=Leq(M)"}},
        {"DIAL, defaults, stereo", {"--type", "dial"}},
        // Every value the plug-in reports goes to the CSV: the rows must not stay in memory.
        {"RMS, --automation, 8 kHz mono",
         {"--type", "rms", "--automation", p.dir + "/length-automation.csv"},
         1,
         8000},
    };
    std::printf("\nLength: the same case on 1 h and 3 h of the programme (cost ratio at most "
                "3.3, memory flat)\n\n");
    std::printf("| case | 1 h (s) | 3 h (s) | ratio | max RSS 1 h | max RSS 3 h | met |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (const LengthCase& c : cases) {
        std::fprintf(stderr, "length: %s\n", c.name);
        const std::string hour = ProgrammeFile(p.dir, c.channels, 3600, c.rate);
        const std::string threeHours = ProgrammeFile(p.dir, c.channels, 3 * 3600, c.rate);
        const Timing one = Measure(NivoluxArgs(p, hour, c.settings), runs);
        const Timing three = Measure(NivoluxArgs(p, threeHours, c.settings), runs);
        // Cost in proportion to length gives 3.0, so the limit of 3.3 leaves 10 percent for noise.
        // 10 s against 32 s is 3.2 and passes, if memory holds too.
        const double ratio = three.seconds / one.seconds;
        // Flat: the longer file may take at most 2 MB more.
        const bool met = ratio <= 3.3 && three.maxRssMb <= one.maxRssMb + 2.0;
        std::printf("| %s | %s | %s | %s | %s MB | %s MB | %s |\n", c.name,
                    Fixed(one.seconds, 2).c_str(), Fixed(three.seconds, 2).c_str(),
                    Fixed(ratio, 2).c_str(), Fixed(one.maxRssMb, 1).c_str(),
                    Fixed(three.maxRssMb, 1).c_str(), met ? "yes" : "NO");
        // Shows each row as soon as it is measured, even when the output goes to a file or pipe.
        std::fflush(stdout);
    }
}

// Reads the Linux load averages as one line without its newline. Where the file can't be opened or
// read the result is an empty string, and the table still runs.
std::string LoadLine() {
    char text[256] = {};
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (!std::fgets(text, sizeof text, f))
            text[0] = 0;
        std::fclose(f);
    }
    std::string s = text;
    if (!s.empty() && s.back() == '\n')
        s.pop_back();
    return s;
}

} // namespace

int main(int argc, char** argv) {
    Paths paths{NIVOLUX_HOST_PATH, EBUR128_MEASURE_PATH, NIVOLUX_BENCH_PATH, ""};
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp.
    paths.dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/nivolux-speed-files";
    int runs = 5;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Every option takes a value, so an option in last place ends with the usage text.
        if (i + 1 >= argc)
            Fail("usage: speed_table [--runs N] [--dir DIR] [--only engines|process|length] "
                 "[--nivolux PATH]");
        const std::string v = argv[++i];
        if (a == "--runs")
            runs = std::max(1, std::atoi(v.c_str()));
        else if (a == "--dir")
            paths.dir = v;
        else if (a == "--only" && (v == "engines" || v == "process" || v == "length"))
            only = v;
        else if (a == "--nivolux")
            paths.nivolux = v;
        else
            Fail("unknown option " + a + " " + v);
    }
    // Creates the last folder of the path only; its parent has to exist. A folder left by an
    // earlier run is kept with its files.
    mkdir(paths.dir.c_str(), 0755);
    std::printf("speed table: median of %d runs; load average at the start: %s\n", runs,
                LoadLine().c_str());
    if (only.empty() || only == "engines")
        EngineTable(paths, runs);
    std::fflush(stdout);
    if (only.empty() || only == "process")
        ProcessTable(paths, runs);
    std::fflush(stdout);
    // Three-hour files are slow to measure, so this table uses at most 3 runs: the default 5
    // becomes 3, while 1 or 2 stay as given.
    if (only.empty() || only == "length")
        LengthTable(paths, std::min(runs, 3));
    std::printf("\nload average at the end: %s\n", LoadLine().c_str());
    return 0;
}
