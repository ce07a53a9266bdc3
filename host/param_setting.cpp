#include "host/param_setting.h"

#include "host/command_line.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>

namespace {

// The number that is the whole text: an optional sign, digits, an optional point and
// exponent, nothing before or after; nullopt for anything else, and for a number beyond
// what a double holds. Infinite and NaN spellings come back as such, for the caller to
// refuse by name.
std::optional<double> WholeTextNumber(std::string_view text) {
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1); // from_chars takes a minus sign only
    if (text.empty() || text.front() == '+' ||
        (text.front() == '-' && text.size() > 1 && (text[1] == '+' || text[1] == '-')))
        return std::nullopt;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string Plain(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

} // namespace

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
    const double lo = std::min(p.minPlain, p.maxPlain);
    const double hi = std::max(p.minPlain, p.maxPlain);
    const std::string range = Plain(lo) + " .. " + Plain(hi);

    // A list entry is taken by its display text first, so "5.1" means the layout "5.1" and
    // not the fifth entry.
    std::string entries;
    if (p.isList && p.stepCount > 0)
        for (int32_t k = 0; k <= p.stepCount; ++k) {
            const double normalized = static_cast<double>(k) / p.stepCount;
            const std::string entry = host.NormalizedToText(index, normalized);
            if (entry == text)
                return {index, normalized};
            entries += (k > 0 ? ", \"" : "\"") + entry + "\"";
        }

    // A plain number must be all of the text, finite, in the range and, for a parameter of
    // steps (lists and switches), on one of them.
    if (const std::optional<double> plain = WholeTextNumber(text)) {
        if (!std::isfinite(*plain))
            Fail("value '" + text + "' for '" + name + "' is not a finite number");
        if (*plain < lo - 1e-9 || *plain > hi + 1e-9)
            Fail("value " + text + " out of range for '" + name + "' (" + range + ")");
        if (p.stepCount > 0 && hi > lo) {
            const double step = (*plain - lo) / (hi - lo) * p.stepCount;
            if (std::fabs(step - std::round(step)) > 1e-9)
                Fail("value " + text + " for '" + name + "' is not one of its steps (" +
                     std::to_string(p.stepCount + 1) + " from " + range + ")");
        }
        return {index, host.ToNormalized(index, *plain)};
    }

    // Any other display text counts only when the plug-in shows the value it gives the same way.
    double normalized = 0.0;
    if (!p.isList && host.TextToNormalized(index, text, normalized) &&
        host.NormalizedToText(index, normalized) == text)
        return {index, normalized};
    Fail("value '" + text + "' is not valid for '" + name + "' (" +
         (entries.empty() ? "" : entries + " or ") + range + ")");
}

void ApplySetting(PluginHost& host, const std::string& setting) {
    const Setting s = ParseSetting(host, setting);
    host.SetParam(s.index, s.normalized);
}

std::string ActiveType(const PluginHost& host) {
    const int typeIndex = RequireParam(host, "Type");
    return host.NormalizedToText(typeIndex, host.CurrentNormalized(typeIndex));
}

ChannelRouting SetLayoutOfFile(PluginHost& host, const AudioFileReader& reader,
                               const std::string& file, const std::vector<int>& userParams) {
    const std::string type = ActiveType(host);
    const std::string layoutTitle = LayoutParamOf(type);
    const int layoutParam = RequireParam(host, layoutTitle);
    ChannelRouting routing;
    if (std::find(userParams.begin(), userParams.end(), layoutParam) != userParams.end()) {
        RouteStraight(reader.Channels(), routing);
        return routing;
    }
    std::string error;
    if (!RouteFile(type, reader.Channels(), reader.Speakers(), routing, error))
        Fail("'" + file + "': " + error);
    ApplySetting(host, layoutTitle + "=" + routing.layout);
    return routing;
}

std::unique_ptr<PluginHost> OpenPlugin(const std::string& path) {
    std::string error;
    std::unique_ptr<PluginHost> host = LoadPlugin(path, error);
    if (!host)
        Fail(error);
    return host;
}
