#include "host/commands.h"
#include "host/output_files.h"
#include "host/param_setting.h"
#include "host/preset_bridge.h"

#include <cstdio>

namespace {

constexpr double kFlushSampleRate = 48000.0;
constexpr int kFlushBlock = 512;

} // namespace

int CommandState(const Options& o) {
    if (o.files.size() != 1 || (o.subcommand != "save" && o.subcommand != "load"))
        Fail("state takes 'save FILE' or 'load FILE'");
    const std::unique_ptr<PluginHost> host = OpenPlugin(o.plugin);
    std::string error;
    if (o.subcommand == "save") {
        for (const auto& s : o.sets)
            ApplySetting(*host, s);
        // A block of no samples hands the settings to the processor, as a host's flush does.
        if (!host->Start(kFlushSampleRate, 2, kFlushBlock, error))
            Fail(error);
        std::vector<std::vector<double>> none;
        host->Process(none, 0);
        host->Stop();
        std::vector<uint8_t> state;
        if (!host->GetState(state, error))
            Fail(error);
        iplug::os::WriteFailure failure;
        if (!iplug::os::WriteFileAtomic(
                o.files[0],
                std::string_view(reinterpret_cast<const char*>(state.data()), state.size()),
                failure))
            Fail(failure.Message());
        return 0;
    }
    // The plug-in's state call takes a chunk whose document it cannot read, so the document
    // is checked first: a state the plug-in would not take is refused, and nothing is set.
    std::vector<uint8_t> state;
    if (!ReadUserFile(o.files[0], state, error) ||
        !CheckState(state, host->Info(), o.files[0], error))
        Fail(error);
    if (!host->SetState(state, error))
        Fail("state file '" + o.files[0] + "': " + error);
    for (size_t i = 0; i < host->Params().size(); ++i) {
        const int index = static_cast<int>(i);
        std::printf("%s = %s\n", host->Params()[i].title.c_str(),
                    host->NormalizedToText(index, host->CurrentNormalized(index)).c_str());
    }
    return 0;
}
