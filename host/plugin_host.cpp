#include "host/plugin_host.h"

#include "host/vst2_host.h"
#include "host/vst3_host.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

// A library that exports the VST2 entry and not the VST3 factory is a VST2 plug-in; a bundle
// folder, and every other file, goes to the VST3 host (which names what is missing). The
// library stays loaded, as both hosts keep their plug-in's library for the life of the
// process: unloading it here would drop what its dependencies set up when it was loaded.
bool IsVst2Library(const std::string& path) {
    if (!std::filesystem::is_regular_file(path))
        return false;
    void* library = OpenPluginLibrary(path);
    return library != nullptr && dlsym(library, "GetPluginFactory") == nullptr &&
           (dlsym(library, "VSTPluginMain") != nullptr || dlsym(library, "main") != nullptr);
}

} // namespace

void* OpenPluginLibrary(const std::string& path) {
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    return dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
}

std::string RefusedSetupMessage(double sampleRate, int maxBlock) {
    return "the plug-in refused the processing set-up of " +
           std::to_string(std::lround(sampleRate)) + " Hz with blocks of up to " +
           std::to_string(maxBlock) + " samples";
}

int PluginHost::FindParam(const std::string& title) const {
    const std::vector<HostParam>& params = Params();
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i].title == title)
            return static_cast<int>(i);
    return -1;
}

void PluginHost::Process(std::vector<std::vector<double>>& audio, int frames) {
    const BlockInputs in = Inputs();
    if (in.doubles == nullptr && in.floats == nullptr)
        return; // not started
    const int channels = BusChannels();
    frames = std::clamp(frames, 0, MaxBlock());
    audio.resize(static_cast<size_t>(channels));
    for (auto& channel : audio)
        if (channel.size() < static_cast<size_t>(frames))
            channel.resize(static_cast<size_t>(frames));
    for (int c = 0; c < channels; ++c) {
        const double* src = audio[static_cast<size_t>(c)].data();
        if (in.doubles != nullptr)
            std::copy(src, src + frames, in.doubles[c]);
        else
            std::transform(src, src + frames, in.floats[c],
                           [](double x) { return static_cast<float>(x); });
    }
    ProcessInputs(frames);
    const BlockInputs out = Outputs();
    for (int c = 0; c < channels; ++c) {
        double* dst = audio[static_cast<size_t>(c)].data();
        if (out.doubles != nullptr)
            std::copy(out.doubles[c], out.doubles[c] + frames, dst);
        else
            std::copy(out.floats[c], out.floats[c] + frames, dst);
    }
}

std::unique_ptr<PluginHost> LoadPlugin(const std::string& path, std::string& error) {
    if (IsVst2Library(path)) {
        auto host = std::make_unique<Vst2Host>();
        if (!host->Load(path, error))
            return nullptr;
        return host;
    }
    auto host = std::make_unique<Vst3Host>();
    if (!host->Load(path, error))
        return nullptr;
    return host;
}
