#include "host/audio_file.h"
#include "host/channel_routing.h"
#include "host/commands.h"
#include "host/output_files.h"
#include "host/param_setting.h"
#include "host/preset_bridge.h"
#include "host/routed_input.h"

#include "engines/loudness_level.h"
#include "engines/speech_detector.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Idle time after the audio, so the plug-in's timer writes what the last blocks raised.
constexpr double kIdleFlushSec = 0.1;
// The plug-in writes its output parameters once per this much audio.
constexpr double kOutputIntervalSec = 0.05;
constexpr double kProgressMinSec = 5.0; // files shorter than this show no progress line
constexpr int kSupportedChannels[] = {1, 2, 4, 5, 6};
constexpr const char* kOutputPrefix = "OUT:";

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
    const std::string prefix = kOutputPrefix + typeText + " ";
    const auto& params = host.Params();
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i].title.rfind(prefix, 0) == 0)
            out.push_back(static_cast<int>(i));
    return out;
}

// A --set-at: the audio time, the setting and the text the user gave.
struct TimedSetting {
    double sec = 0.0;
    Setting setting;
    std::string text;
};

// What every file is measured with. It is checked once, against an instance of its own,
// before the first file, so a bad setting or preset stops the command before any result. That
// instance, still as it was made (checking only reads it), measures the first file.
struct MeasurePlan {
    std::vector<uint8_t> presetState; // empty without --preset-file
    std::vector<Setting> settings;    // --type, then every --set in order
    std::vector<TimedSetting> timed;  // by time
    std::vector<int> userParams;      // the parameters that --set and --set-at name
    // The host turns "WriteAutomationData" on to record the outputs; a saved preset holds the
    // user's own value instead.
    Setting writeOutputs;
    std::unique_ptr<PluginHost> unused; // the checking instance, until a file takes it
};

MeasurePlan Prepare(const Options& o) {
    MeasurePlan plan;
    plan.unused = OpenPlugin(o.plugin);
    const PluginHost* host = plan.unused.get();
    std::string error;
    if (!o.presetFile.empty() &&
        !PresetFileToState(o.presetFile, host->Info(), plan.presetState, error))
        Fail(error);
    if (!o.type.empty())
        plan.settings.push_back(ParseSetting(*host, "Type=" + TypeText(o.type)));
    for (const auto& s : o.sets) {
        plan.settings.push_back(ParseSetting(*host, s));
        plan.userParams.push_back(plan.settings.back().index);
    }
    plan.writeOutputs = ParseSetting(*host, "WriteAutomationData=On");
    for (const auto& [sec, text] : o.timedSets) {
        plan.timed.push_back({sec, ParseSetting(*host, text), text});
        plan.userParams.push_back(plan.timed.back().setting.index);
    }
    std::stable_sort(plan.timed.begin(), plan.timed.end(),
                     [](const auto& a, const auto& b) { return a.sec < b.sec; });
    return plan;
}

struct OutputValue {
    std::string title;
    std::string units;
    double value = 0.0;
};

struct FileResult {
    std::string file;
    std::string error;   // the file could not be measured
    size_t timedSet = 0; // how many of the plan's timed settings (in time order) were applied
    double sampleRate = 0.0;
    int channels = 0;
    std::string type;
    std::string layout;
    std::vector<OutputValue> outputs;
};

void CheckChannels(const AudioFileReader& reader, const std::string& file) {
    for (int n : kSupportedChannels)
        if (reader.Channels() == n)
            return;
    Fail("'" + file + "' has " + std::to_string(reader.Channels()) +
         " channels; the plug-in takes 1, 2, 4, 5 or 6");
}

// Plays one file through a fresh instance. Every value the plug-in reports goes to the CSV as
// it arrives; only the last value of each parameter is kept, so memory does not grow with the
// length of the file. Ends with Fail when the file cannot be measured.
FileResult MeasureFile(const Options& o, MeasurePlan& plan, const std::string& file,
                       AutomationCsv* csv, std::string& presetText) {
    AudioFileReader reader;
    std::string error;
    if (!reader.Open(file, error))
        Fail(error);
    CheckChannels(reader, file);

    const std::unique_ptr<PluginHost> plugin =
        plan.unused ? std::move(plan.unused) : OpenPlugin(o.plugin);
    PluginHost& host = *plugin;
    if (!plan.presetState.empty() && !host.SetState(plan.presetState, error))
        Fail("preset file '" + o.presetFile + "': " + error);
    for (const Setting& s : plan.settings)
        host.SetParam(s.index, s.normalized);
    double userWriteOutputs = host.CurrentNormalized(plan.writeOutputs.index);
    host.SetParam(plan.writeOutputs.index, plan.writeOutputs.normalized);

    const ChannelRouting routing = SetLayoutOfFile(host, reader, file, plan.userParams);

    const double rate = reader.SampleRate();
    if (!host.Start(rate, routing.busChannels, o.block, error))
        Fail("'" + file + "': " + error);

    const auto& params = host.Params();
    std::vector<double> lastValue(params.size(), std::numeric_limits<double>::quiet_NaN());
    std::vector<RecordedEdit> edits;
    const std::string rowFile = o.files.size() > 1 ? file : std::string();
    // True when the plug-in wrote its outputs after the last audio it was given.
    bool outputsWritten = false;
    const auto collect = [&] {
        host.TakeEdits(edits);
        for (const RecordedEdit& e : edits) {
            const HostParam& p = params[static_cast<size_t>(e.paramIndex)];
            const double value = host.ToPlain(e.paramIndex, e.normalized);
            lastValue[static_cast<size_t>(e.paramIndex)] = value;
            if (csv)
                csv->Row(rowFile, e.timeSec, p.title, value);
            if (p.title.rfind(kOutputPrefix, 0) == 0)
                outputsWritten = true;
        }
    };
    RoutedInput input(host.Inputs(), routing, reader.Channels(), o.block);
    const auto play = [&](int frames) {
        host.ProcessInputs(frames);
        outputsWritten = false;
        host.AdvanceIdle(frames / rate);
        collect();
    };

    const double totalSec = rate > 0 ? reader.Frames() / rate : 0;
    const bool progress = !o.json && isatty(STDERR_FILENO) && totalSec > kProgressMinSec;
    int64_t done = 0;
    int lastPercent = -1;
    size_t nextTimed = 0;
    for (;;) {
        // A timed setting lands in the first block that starts at or after its time.
        for (; nextTimed < plan.timed.size() && plan.timed[nextTimed].sec * rate <= done;
             ++nextTimed) {
            const Setting& s = plan.timed[nextTimed].setting;
            host.SetParam(s.index, s.normalized);
            if (s.index == plan.writeOutputs.index)
                userWriteOutputs = s.normalized;
        }
        const int n = input.Read(reader, o.block);
        if (n <= 0)
            break;
        play(n);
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
    collect();
    // What the plug-in measured after its last write would never be reported: silence up to
    // its next write (at most one interval, the transport still running) reports all of it.
    const auto padFrames = static_cast<int64_t>(std::ceil(kOutputIntervalSec * rate));
    for (int64_t padded = 0; !outputsWritten && padded < padFrames;) {
        const int n = static_cast<int>(std::min<int64_t>(o.block, padFrames - padded));
        if (padded == 0)
            input.Silence();
        play(n);
        padded += n;
        if (padded >= padFrames) {
            host.AdvanceIdle(kIdleFlushSec);
            collect();
        }
    }
    host.Stop();
    collect();

    FileResult r;
    r.file = file;
    r.sampleRate = rate;
    r.channels = reader.Channels();
    r.type = ActiveType(host);
    const int finalLayout = RequireParam(host, LayoutParamOf(r.type));
    r.layout = host.NormalizedToText(finalLayout, host.CurrentNormalized(finalLayout));
    for (int index : OutputParams(host, r.type)) {
        const HostParam& p = params[static_cast<size_t>(index)];
        const double last = lastValue[static_cast<size_t>(index)];
        const double value =
            std::isnan(last) ? host.ToPlain(index, host.CurrentNormalized(index)) : last;
        r.outputs.push_back({p.title, p.units, value});
    }
    r.timedSet = nextTimed;
    if (!o.savePreset.empty()) {
        // Set after the last block, so it changes the saved state and nothing measured.
        host.SetParam(plan.writeOutputs.index, userWriteOutputs);
        std::vector<uint8_t> state;
        if (!host.GetState(state, error) || !StateToPresetText(state, presetText, error))
            Fail(error);
    }
    return r;
}

std::string FormatLevel(double v) {
    if (IsSilence(v))
        return "-inf";
    double tenth = RoundToTenth(v);
    if (tenth == 0.0)
        tenth = 0.0; // no "-0.0"
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", tenth);
    return text;
}

void PrintResults(const Options& o, const std::vector<FileResult>& results) {
    if (o.json) {
        std::vector<JsonResult> json;
        for (const auto& r : results) {
            JsonResult j{r.file, r.sampleRate, r.channels, r.type, {}, r.layout, r.error};
            for (const auto& out : r.outputs)
                j.outputs.emplace_back(out.title, out.value);
            json.push_back(std::move(j));
        }
        std::fputs(FormatJson(json).c_str(), stdout);
        return;
    }
    for (const auto& r : results) {
        if (!r.error.empty())
            continue;
        std::printf("%s  (%g Hz, %d ch, type %s, layout %s)\n", r.file.c_str(), r.sampleRate,
                    r.channels, r.type.c_str(), r.layout.c_str());
        for (const auto& out : r.outputs)
            std::printf("  %-22s %8s %s\n", out.title.c_str(), FormatLevel(out.value).c_str(),
                        out.units.c_str());
    }
}

// DIAL's speech detector works at three rates only; at any other the speech results read
// none, which the user should not take for a measurement of speech.
void NoteSpeechRate(const FileResult& r) {
    if (r.type != "DIAL" ||
        SpeechDetectorGetMemSize(static_cast<int32_t>(r.sampleRate), nullptr) != 0)
        return;
    char rate[32];
    std::snprintf(rate, sizeof rate, "%g", r.sampleRate);
    PrintNotice("'" + r.file + "' is at " + rate +
                " Hz: DIAL's speech detector works at 32, 44.1 and 48 kHz only, so no frame "
                "counts as speech");
}

// A --set-at that lies past the end of every file measured was never applied.
void NoteUnappliedTimedSettings(const MeasurePlan& plan, const std::vector<FileResult>& results) {
    size_t applied = 0;
    for (const FileResult& r : results)
        if (r.error.empty())
            applied = std::max(applied, r.timedSet);
    for (size_t k = applied; k < plan.timed.size(); ++k) {
        char sec[32];
        std::snprintf(sec, sizeof sec, "%g", plan.timed[k].sec);
        PrintNotice(std::string("--set-at ") + sec + " \"" + plan.timed[k].text +
                    "\" was not applied: it lies past the end of every file");
    }
}

} // namespace

int CommandMeasure(const Options& o) {
    if (o.files.empty())
        Fail("measure needs at least one audio file");
    MeasurePlan plan = Prepare(o);
    // The output files are opened before measuring, so a missing folder is found before the
    // audio is played, not after.
    std::string error;
    AutomationCsv csv;
    if (!o.automationPath.empty() && !csv.Open(o.automationPath, o.files.size() > 1, error))
        Fail(error);
    iplug::os::OutputFile preset;
    iplug::os::WriteFailure failure;
    if (!o.savePreset.empty() && !preset.Open(o.savePreset, failure))
        Fail(failure.Message());

    // Each file is measured on its own: one that cannot be measured is reported and the
    // others are still measured.
    std::vector<FileResult> results;
    std::string presetText;
    bool failed = false;
    for (const auto& f : o.files) {
        try {
            results.push_back(MeasureFile(o, plan, f, csv.IsOpen() ? &csv : nullptr, presetText));
            NoteSpeechRate(results.back());
        } catch (const UsageError& e) {
            PrintError(e.message);
            FileResult bad;
            bad.file = f;
            bad.error = e.message;
            results.push_back(std::move(bad));
            failed = true;
        }
    }
    // The output files are finished first, so a CSV sent to standard output comes before the
    // results; their errors come after the results, which a failing write leaves in place. A
    // run that measured nothing has nothing to write: the old files stay as they were.
    const bool measured = std::any_of(results.begin(), results.end(),
                                      [](const FileResult& r) { return r.error.empty(); });
    if (measured)
        NoteUnappliedTimedSettings(plan, results);
    std::vector<std::string> writeErrors;
    if (csv.IsOpen() && measured && !csv.Commit(error))
        writeErrors.push_back(error);
    if (preset.IsOpen() && !presetText.empty()) {
        preset.Write(presetText);
        if (!preset.Commit(failure))
            writeErrors.push_back(failure.Message());
    }
    PrintResults(o, results);
    FlushStandardOutput();
    for (const std::string& e : writeErrors)
        PrintError(e);
    failed = failed || !writeErrors.empty();
    return failed ? kExitUsage : 0;
}
