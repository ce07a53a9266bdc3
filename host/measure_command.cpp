#include "host/audio_file.h"
#include "host/commands.h"
#include "host/output_files.h"
#include "host/param_setting.h"
#include "host/preset_bridge.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double kSilenceDb = -144.0;
constexpr double kIdleFlushSec = 0.1;   // lets the plug-in write the values of the last block
constexpr double kProgressMinSec = 5.0; // files shorter than this show no progress line
constexpr int kSupportedChannels[] = {1, 2, 4, 5, 6};

std::string TypeText(const std::string& type) {
    if (type == "rms")
        return "RMS";
    if (type == "ebu")
        return "EBU";
    if (type == "dial")
        return "DIAL";
    Fail("--type takes rms, ebu or dial, not '" + type + "'");
}

// Indices of the output parameters of one measurement type ("OUT:EBU IL", ...), in index order.
std::vector<int> OutputParams(const PluginHost& host, const std::string& typeText) {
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

void ApplyPresetFile(PluginHost& host, const std::string& path) {
    std::string error;
    std::vector<uint8_t> state;
    if (!PresetFileToState(path, state, error))
        Fail(error);
    if (!host.SetState(state, error))
        Fail(error);
}

void SavePreset(PluginHost& host, const std::string& path) {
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

    const std::unique_ptr<PluginHost> plugin = OpenPlugin(o.plugin);
    PluginHost& host = *plugin;
    if (!o.presetFile.empty())
        ApplyPresetFile(host, o.presetFile);
    if (!o.type.empty())
        ApplySetting(host, "Type=" + TypeText(o.type));
    for (const auto& s : o.sets)
        ApplySetting(host, s);
    ApplySetting(host, "WriteAutomationData=On");

    if (!host.Start(reader.SampleRate(), reader.Channels(), o.block, error))
        Fail(error);

    FileResult r;
    r.file = file;
    r.sampleRate = reader.SampleRate();
    r.channels = reader.Channels();
    const auto& params = host.Params();
    std::vector<RecordedEdit> edits;
    const auto record = [&] {
        host.TakeEdits(edits);
        for (const RecordedEdit& e : edits)
            r.automation.push_back({o.files.size() > 1 ? file : std::string(), e.timeSec,
                                    params[static_cast<size_t>(e.paramIndex)].title,
                                    host.ToPlain(e.paramIndex, e.normalized)});
    };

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
        record();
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
    record();

    r.type = ActiveType(host);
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

} // namespace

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
