/*
 * Prints a plug-in's description to standard output: its class details, then its buses, parameter
 * groups and parameters, all asked of the host that OpenPlugin returns.
 */
#include "host/commands.h"
#include "host/param_setting.h"

#include <cstdio>
#include <string>

int CommandInfo(const Options& o) {
    const std::unique_ptr<PluginHost> host = OpenPlugin(o.plugin);
    const PluginInfo& info = host->Info();
    const auto line = [](const std::string& label, const std::string& text) {
        // The label and its colon are padded to 16 characters, so "class:" gets ten spaces; a
        // longer label pushes its text to the right.
        std::printf("%-16s%s\n", (label + ":").c_str(), text.c_str());
    };
    line("class", info.name);
    line("vendor", info.vendor);
    for (const auto& [label, text] : info.details)
        line(label, text);
    std::printf("buses:\n");
    for (const auto& bus : host->BusLines())
        std::printf("  %s\n", bus.c_str());
    const auto groups = host->GroupNames();
    std::printf("groups (%zu):", groups.size());
    for (const auto& g : groups)
        std::printf(" \"%s\"", g.c_str());
    const std::vector<HostParam>& params = host->Params();
    // The leading line break ends the line of groups, which is printed without one.
    std::printf("\nparameters (%zu):\n", params.size());
    for (size_t i = 0; i < params.size(); ++i) {
        const HostParam& p = params[i];
        std::string flags = p.canAutomate ? "automatable" : "not automatable";
        if (p.readOnly)
            flags += ", read-only";
        if (p.isList)
            flags += ", list";
        // The host is asked by position in the list, not by the parameter's id, which is printed
        // below and may differ.
        std::string value = host->NormalizedToText(static_cast<int>(i), p.defaultNormalized);
        if (!p.units.empty())
            value += " " + p.units;
        std::printf("  %2u %-30s [%s] %g .. %g, default %s, steps %d, %s\n", p.id,
                    ("\"" + p.title + "\"").c_str(), p.group.c_str(), p.minPlain, p.maxPlain,
                    value.c_str(), p.stepCount, flags.c_str());
    }
    return 0;
}
