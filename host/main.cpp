// nivolux: a command-line VST3 host that measures audio files through the plug-in.
//
//   nivolux measure FILE... [--type rms|ebu|dial] [--set "NAME=VALUE"]... [--block N] [--json]
//                           [--set-at SECONDS "NAME=VALUE"]... [--automation OUT.csv]
//                           [--preset-file PATH] [--save-preset PATH]
//   nivolux info
//   nivolux state save FILE [--set "NAME=VALUE"]...
//   nivolux state load FILE
//   (every command takes --plugin PATH; the default is the bundle of this build)

#include "host/audio_file.h"
#include "host/output_files.h"
#include "host/preset_bridge.h"
#include "host/vst3_host.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifndef NIVOLUX_DEFAULT_PLUGIN
#define NIVOLUX_DEFAULT_PLUGIN "Nivolux5nogpu.vst3"
#endif

namespace {

constexpr int kExitUsage = 2;
constexpr double kSilenceDb = -144.0;
constexpr double kIdleFlushSec = 0.1;   // lets the plug-in write the values of the last block
constexpr double kProgressMinSec = 5.0; // files shorter than this show no progress line
constexpr int kSupportedChannels[] = {1, 2, 4, 5, 6};
constexpr double kFlushSampleRate = 48000.0;
constexpr int kFlushBlock = 512;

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
    std::string plugin = NIVOLUX_DEFAULT_PLUGIN;
};

// Thrown only inside this file to end the program with one clear line.
struct UsageError {
    std::string message;
};

[[noreturn]] void Fail(const std::string& message) { throw UsageError{message}; }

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
               "options for every command: --plugin PATH (a .vst3 bundle or its .so)\n",
               out);
}

Options ParseOptions(int argc, char** argv) {
    Options o;
    if (argc < 2)
        Fail("no command given (measure, info or state); see 'nivolux --help'");
    o.command = argv[1];
    auto value = [&](int& i) -> std::string {
        if (i + 1 >= argc)
            Fail(std::string("option ") + argv[i] + " needs a value");
        return argv[++i];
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
        } else if (a == "--block") {
            const std::string v = value(i);
            char* end = nullptr;
            const long n = std::strtol(v.c_str(), &end, 10);
            if (end == v.c_str() || *end != '\0' || n < 1 || n > 65536)
                Fail("--block takes a whole number from 1 to 65536, not '" + v + "'");
            o.block = static_cast<int>(n);
        } else if (a == "--json")
            o.json = true;
        else if (a == "--automation")
            o.automationPath = value(i);
        else if (a == "--preset-file")
            o.presetFile = value(i);
        else if (a == "--save-preset")
            o.savePreset = value(i);
        else if (a == "--plugin")
            o.plugin = value(i);
        else if (a.size() > 1 && a[0] == '-' && a != "-")
            Fail("unknown option '" + a + "'");
        else if (o.command == "state" && o.subcommand.empty())
            o.subcommand = a;
        else
            o.files.push_back(a);
    }
    return o;
}

std::string TypeText(const std::string& type) {
    if (type == "rms")
        return "RMS";
    if (type == "ebu")
        return "EBU";
    if (type == "dial")
        return "DIAL";
    Fail("--type takes rms, ebu or dial, not '" + type + "'");
}

int RequireParam(const Vst3Host& host, const std::string& name) {
    const int index = host.FindParam(name);
    if (index < 0)
        Fail("unknown parameter '" + name + "'");
    return index;
}

struct Setting {
    int index = 0;
    double normalized = 0.0;
};

// Reads "NAME=VALUE": VALUE is a plain number in the parameter's range or one of its display
// texts ("Leq(A)", "On").
Setting ParseSetting(const Vst3Host& host, const std::string& setting) {
    const size_t eq = setting.find('=');
    if (eq == std::string::npos || eq == 0)
        Fail("--set takes \"NAME=VALUE\", not '" + setting + "'");
    const std::string name = setting.substr(0, eq);
    const std::string text = setting.substr(eq + 1);
    const int index = RequireParam(host, name);
    const HostParam& p = host.Params()[static_cast<size_t>(index)];
    if (p.readOnly)
        Fail("parameter '" + name + "' is written by the plug-in and cannot be set");
    // A list value is taken by its display text first, so "5.1" means the layout "5.1" and
    // not the fifth entry; a plain number in the parameter's range works for every parameter.
    double normalized = 0.0;
    if (p.isList && host.TextToNormalized(index, text, normalized))
        return {index, normalized};
    char* end = nullptr;
    const double plain = std::strtod(text.c_str(), &end);
    if (!text.empty() && end && *end == '\0' && std::isfinite(plain)) {
        const double lo = std::min(p.minPlain, p.maxPlain);
        const double hi = std::max(p.minPlain, p.maxPlain);
        if (plain < lo - 1e-9 || plain > hi + 1e-9) {
            char range[96];
            std::snprintf(range, sizeof range, "%g .. %g", lo, hi);
            Fail("value " + text + " out of range for '" + name + "' (" + range + ")");
        }
        normalized = host.ToNormalized(index, plain);
    } else if (!host.TextToNormalized(index, text, normalized)) {
        Fail("value '" + text + "' is not valid for '" + name + "'");
    }
    return {index, normalized};
}

void ApplySetting(Vst3Host& host, const std::string& setting) {
    const Setting s = ParseSetting(host, setting);
    host.SetParam(s.index, s.normalized);
}

void LoadPlugin(Vst3Host& host, const std::string& path) {
    std::string error;
    if (!host.Load(path, error))
        Fail(error);
}

std::string ActiveType(const Vst3Host& host) {
    const int typeIndex = RequireParam(host, "Type");
    return host.NormalizedToText(typeIndex, host.CurrentNormalized(typeIndex));
}

// Indices of the output parameters of one measurement type ("OUT:EBU IL", ...), in index order.
std::vector<int> OutputParams(const Vst3Host& host, const std::string& typeText) {
    std::vector<int> out;
    const std::string prefix = "OUT:" + typeText + " ";
    const auto& params = host.Params();
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i].title.rfind(prefix, 0) == 0)
            out.push_back(static_cast<int>(i));
    return out;
}

struct OutputValue {
    std::string title;
    std::string units;
    double value = 0.0;
};

struct FileResult {
    std::string file;
    double sampleRate = 0.0;
    int channels = 0;
    std::string type;
    std::vector<OutputValue> outputs;
    std::vector<AutomationRow> automation;
};

void CheckChannels(const AudioFileReader& reader, const std::string& file) {
    for (int n : kSupportedChannels)
        if (reader.Channels() == n)
            return;
    Fail("'" + file + "' has " + std::to_string(reader.Channels()) +
         " channels; the plug-in takes 1, 2, 4, 5 or 6");
}

void ApplyPresetFile(Vst3Host& host, const std::string& path) {
    std::string error;
    std::vector<uint8_t> state;
    if (!PresetFileToState(path, state, error))
        Fail(error);
    if (!host.SetState(state, error))
        Fail(error);
}

void SavePreset(Vst3Host& host, const std::string& path) {
    std::string error;
    std::vector<uint8_t> state;
    if (!host.GetState(state, error) || !StateToPresetFile(state, path, error))
        Fail(error);
}

FileResult MeasureFile(const Options& o, const std::string& file) {
    AudioFileReader reader;
    std::string error;
    if (!reader.Open(file, error))
        Fail(error);
    CheckChannels(reader, file);

    Vst3Host host;
    LoadPlugin(host, o.plugin);
    if (!o.presetFile.empty())
        ApplyPresetFile(host, o.presetFile);
    if (!o.type.empty())
        ApplySetting(host, "Type=" + TypeText(o.type));
    for (const auto& s : o.sets)
        ApplySetting(host, s);
    ApplySetting(host, "WriteAutomationData=On");

    if (!host.Start(reader.SampleRate(), reader.Channels(), o.block, error))
        Fail(error);

    const double totalSec = reader.SampleRate() > 0 ? reader.Frames() / reader.SampleRate() : 0;
    const bool progress = !o.json && isatty(STDERR_FILENO) && totalSec > kProgressMinSec;
    std::vector<std::vector<double>> block;
    int64_t done = 0;
    int lastPercent = -1;
    // Every timed setting is checked before the first block, so a bad one stops nothing midway.
    std::vector<std::pair<double, Setting>> timed;
    for (const auto& [sec, text] : o.timedSets)
        timed.emplace_back(sec, ParseSetting(host, text));
    std::stable_sort(timed.begin(), timed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    size_t nextTimed = 0;
    for (;;) {
        // A timed setting lands in the first block that starts at or after its time.
        for (; nextTimed < timed.size() && timed[nextTimed].first * reader.SampleRate() <= done;
             ++nextTimed)
            host.SetParam(timed[nextTimed].second.index, timed[nextTimed].second.normalized);
        const int n = reader.Read(block, o.block);
        if (n <= 0)
            break;
        host.Process(block, n);
        host.AdvanceIdle(n / reader.SampleRate());
        done += n;
        if (progress && reader.Frames() > 0) {
            const int percent = static_cast<int>(100 * done / reader.Frames());
            if (percent != lastPercent) {
                std::fprintf(stderr, "\r%s: %3d%%", file.c_str(), percent);
                lastPercent = percent;
            }
        }
    }
    if (progress)
        std::fprintf(stderr, "\r%s: done\n", file.c_str());
    host.AdvanceIdle(kIdleFlushSec);
    host.Stop();

    FileResult r;
    r.file = file;
    r.sampleRate = reader.SampleRate();
    r.channels = reader.Channels();
    r.type = ActiveType(host);
    const auto& params = host.Params();
    for (const auto& e : host.Edits())
        for (size_t i = 0; i < params.size(); ++i)
            if (params[i].id == e.id)
                r.automation.push_back({o.files.size() > 1 ? file : std::string(), e.timeSec,
                                        params[i].title,
                                        host.ToPlain(static_cast<int>(i), e.normalized)});
    for (int index : OutputParams(host, r.type)) {
        const HostParam& p = params[static_cast<size_t>(index)];
        double value = host.ToPlain(index, host.CurrentNormalized(index));
        for (const auto& row : r.automation)
            if (row.parameter == p.title)
                value = row.value;
        r.outputs.push_back({p.title, p.units, value});
    }
    if (!o.savePreset.empty())
        SavePreset(host, o.savePreset);
    return r;
}

std::string FormatLevel(double v) {
    if (v <= kSilenceDb)
        return "-inf";
    double tenth = std::floor(v * 10.0 + 0.5) / 10.0;
    if (tenth == 0.0)
        tenth = 0.0; // no "-0.0"
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", tenth);
    return text;
}

int CommandMeasure(const Options& o) {
    if (o.files.empty())
        Fail("measure needs at least one audio file");
    // Check every file before measuring any, so a bad file never leaves half the results.
    for (const auto& f : o.files) {
        AudioFileReader reader;
        std::string error;
        if (!reader.Open(f, error))
            Fail(error);
        CheckChannels(reader, f);
    }
    if (!o.type.empty())
        TypeText(o.type);

    std::vector<FileResult> results;
    for (const auto& f : o.files)
        results.push_back(MeasureFile(o, f));

    if (!o.automationPath.empty()) {
        std::vector<AutomationRow> rows;
        for (const auto& r : results)
            rows.insert(rows.end(), r.automation.begin(), r.automation.end());
        std::string error;
        if (!WriteAutomationCsv(o.automationPath, rows, results.size() > 1, error))
            Fail(error);
    }

    if (o.json) {
        std::vector<JsonResult> json;
        for (const auto& r : results) {
            JsonResult j{r.file, r.sampleRate, r.channels, r.type, {}};
            for (const auto& out : r.outputs)
                j.outputs.emplace_back(out.title, out.value);
            json.push_back(std::move(j));
        }
        std::fputs(FormatJson(json).c_str(), stdout);
        return 0;
    }
    for (const auto& r : results) {
        std::printf("%s  (%g Hz, %d ch, type %s)\n", r.file.c_str(), r.sampleRate, r.channels,
                    r.type.c_str());
        for (const auto& out : r.outputs)
            std::printf("  %-22s %8s %s\n", out.title.c_str(), FormatLevel(out.value).c_str(),
                        out.units.c_str());
    }
    return 0;
}

int CommandInfo(const Options& o) {
    Vst3Host host;
    LoadPlugin(host, o.plugin);
    const HostClassInfo& c = host.ClassInfo();
    std::printf("class:          %s\n", c.name.c_str());
    std::printf("vendor:         %s\n", c.vendor.c_str());
    std::printf("category:       %s\n", c.category.c_str());
    std::printf("sub-categories: %s\n", c.subCategories.c_str());
    std::printf("version:        %s\n", c.version.c_str());
    std::printf("sdk version:    %s\n", c.sdkVersion.c_str());
    std::printf("class id:       %s\n", c.classIdText.c_str());
    std::printf("buses:\n");
    for (const auto& line : host.BusLines())
        std::printf("  %s\n", line.c_str());
    const auto units = host.UnitNames();
    std::printf("groups (%zu):", units.size());
    for (const auto& u : units)
        std::printf(" \"%s\"", u.c_str());
    std::printf("\nparameters (%zu):\n", host.Params().size());
    for (size_t i = 0; i < host.Params().size(); ++i) {
        const HostParam& p = host.Params()[i];
        const int index = static_cast<int>(i);
        std::string flags = p.canAutomate ? "automatable" : "not automatable";
        if (p.readOnly)
            flags += ", read-only";
        if (p.isList)
            flags += ", list";
        std::string value = host.NormalizedToText(index, p.defaultNormalized);
        if (!p.units.empty())
            value += " " + p.units;
        std::printf("  %2u %-30s [%s] %g .. %g, default %s, steps %d, %s\n", p.id,
                    ("\"" + p.title + "\"").c_str(), p.group.c_str(), p.minPlain, p.maxPlain,
                    value.c_str(), p.stepCount, flags.c_str());
    }
    return 0;
}

int CommandState(const Options& o) {
    if (o.files.size() != 1 || (o.subcommand != "save" && o.subcommand != "load"))
        Fail("state takes 'save FILE' or 'load FILE'");
    Vst3Host host;
    LoadPlugin(host, o.plugin);
    std::string error;
    if (o.subcommand == "save") {
        for (const auto& s : o.sets)
            ApplySetting(host, s);
        // A block of no samples hands the settings to the processor, as a host's flush does.
        if (!host.Start(kFlushSampleRate, 2, kFlushBlock, error))
            Fail(error);
        std::vector<std::vector<double>> none;
        host.Process(none, 0);
        host.Stop();
        std::vector<uint8_t> state;
        if (!host.GetState(state, error) || !WriteFileAtomically(o.files[0], state, error))
            Fail(error);
        return 0;
    }
    std::vector<uint8_t> state;
    if (!ReadWholeFile(o.files[0], state, error) || !host.SetState(state, error))
        Fail(error);
    for (size_t i = 0; i < host.Params().size(); ++i) {
        const HostParam& p = host.Params()[i];
        const int index = static_cast<int>(i);
        std::printf("%s = %s\n", p.title.c_str(),
                    host.NormalizedToText(index, host.CurrentNormalized(index)).c_str());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        PrintUsage(stdout);
        return 0;
    }
    try {
        const Options o = ParseOptions(argc, argv);
        if (o.command == "measure")
            return CommandMeasure(o);
        if (o.command == "info")
            return CommandInfo(o);
        if (o.command == "state")
            return CommandState(o);
        Fail("unknown command '" + o.command + "' (measure, info or state)");
    } catch (const UsageError& e) {
        std::fprintf(stderr, "nivolux: %s\n", e.message.c_str());
        return kExitUsage;
    }
}
