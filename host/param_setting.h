#pragma once

#include "host/plugin_host.h"

#include <memory>
#include <string>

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
// Loads the plug-in; Fail when it cannot be loaded.
std::unique_ptr<PluginHost> OpenPlugin(const std::string& path);
