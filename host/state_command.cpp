#include "host/commands.h"
#include "host/output_files.h"
#include "host/param_setting.h"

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
        if (!host->GetState(state, error) || !WriteFileAtomically(o.files[0], state, error))
            Fail(error);
        return 0;
    }
    std::vector<uint8_t> state;
    if (!ReadWholeFile(o.files[0], state, error) || !host->SetState(state, error))
        Fail(error);
    for (size_t i = 0; i < host->Params().size(); ++i) {
        const int index = static_cast<int>(i);
        std::printf("%s = %s\n", host->Params()[i].title.c_str(),
                    host->NormalizedToText(index, host->CurrentNormalized(index)).c_str());
    }
    return 0;
}
