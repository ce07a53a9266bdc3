#pragma once

#include "host/audio_file.h"
#include "host/channel_routing.h"
#include "host/plugin_host.h"

#include <memory>
#include <string>
#include <vector>

// A parameter and the normalised value a "NAME=VALUE" text sets it to.
struct Setting {
    int index = 0;
    double normalized = 0.0;
};

// The parameter with this exact title; Fail when there is none.
int RequireParam(const PluginHost& host, const std::string& name);
// Reads "NAME=VALUE": VALUE is a plain number in the parameter's range or one of its display
// texts ("Leq(A)", "On"); Fail when either part is refused.
Setting ParseSetting(const PluginHost& host, const std::string& setting);
void ApplySetting(PluginHost& host, const std::string& setting);
// The display text of the active measurement type ("RMS", "EBU", "DIAL").
std::string ActiveType(const PluginHost& host);
// Sets the active measurement type's layout parameter to the layout that fits the file and
// returns how its channels reach the plug-in, unless the user set that parameter (one of
// `userParams`): then its channels go straight into a bus as wide. Fail when no layout fits.
ChannelRouting SetLayoutOfFile(PluginHost& host, const AudioFileReader& reader,
                               const std::string& file, const std::vector<int>& userParams);
// Loads the plug-in; Fail when it cannot be loaded.
std::unique_ptr<PluginHost> OpenPlugin(const std::string& path);
