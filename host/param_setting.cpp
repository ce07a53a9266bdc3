#include "host/param_setting.h"

#include "host/command_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

int RequireParam(const PluginHost& host, const std::string& name) {
    const int index = host.FindParam(name);
    if (index < 0)
        Fail("unknown parameter '" + name + "'");
    return index;
}

Setting ParseSetting(const PluginHost& host, const std::string& setting) {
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

void ApplySetting(PluginHost& host, const std::string& setting) {
    const Setting s = ParseSetting(host, setting);
    host.SetParam(s.index, s.normalized);
}

std::string ActiveType(const PluginHost& host) {
    const int typeIndex = RequireParam(host, "Type");
    return host.NormalizedToText(typeIndex, host.CurrentNormalized(typeIndex));
}

std::unique_ptr<PluginHost> OpenPlugin(const std::string& path) {
    std::string error;
    std::unique_ptr<PluginHost> host = LoadPlugin(path, error);
    if (!host)
        Fail(error);
    return host;
}
