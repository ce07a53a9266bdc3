#include "host/plugin_host.h"

#include "host/vst3_host.h"

int PluginHost::FindParam(const std::string& title) const {
    const std::vector<HostParam>& params = Params();
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i].title == title)
            return static_cast<int>(i);
    return -1;
}

std::unique_ptr<PluginHost> LoadPlugin(const std::string& path, std::string& error) {
    auto host = std::make_unique<Vst3Host>();
    if (!host->Load(path, error))
        return nullptr;
    return host;
}
