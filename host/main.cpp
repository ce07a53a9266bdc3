// nivolux: a command-line host that measures audio files through the plug-in.
//
//   nivolux measure FILE... [--type rms|ebu|dial] [--set "NAME=VALUE"]... [--block N] [--json]
//                           [--set-at SECONDS "NAME=VALUE"]... [--automation OUT.csv]
//                           [--preset-file PATH] [--save-preset PATH]
//   nivolux info
//   nivolux state save FILE [--set "NAME=VALUE"]...
//   nivolux state load FILE
//   nivolux show FILE [--set "NAME=VALUE"]... [--block N] [--exit-at-end]
//                [--screenshot OUT.png]
//   (every command takes --plugin PATH; the default is the bundle of this build, and for an
//   installed nivolux the bundle installed with it)

#include "host/commands.h"
#include "host/signal_cleanup.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// The plug-in taken without --plugin. nivolux run from its build folder takes the bundle of its
// build; any other (installed: <prefix>/bin/nivolux) takes only the bundle installed with it,
// <prefix>/lib/vst3/Nivolux5nogpu.vst3, and never a build tree's.
struct DefaultPlugin {
    std::string path;
    bool installed = false;
};

DefaultPlugin FindDefaultPlugin() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || std::filesystem::equivalent(program, NIVOLUX_BUILD_PROGRAM, error))
        return {NIVOLUX_DEFAULT_PLUGIN, false};
    return {(program.parent_path().parent_path() / NIVOLUX_INSTALLED_PLUGIN).string(), true};
}

int RunCommand(int argc, char** argv) {
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        PrintUsage(stdout);
        return 0;
    }
    try {
        const DefaultPlugin plugin = FindDefaultPlugin();
        const Options o = ParseOptions(argc, argv, plugin.path);
        if (plugin.installed && !o.pluginGiven && !std::filesystem::exists(plugin.path))
            Fail("the bundle installed with nivolux is missing: '" + plugin.path +
                 "' (install it again, or name a plug-in with --plugin)");
        if (o.command == "measure")
            return CommandMeasure(o);
        if (o.command == "info")
            return CommandInfo(o);
        if (o.command == "state")
            return CommandState(o);
        if (o.command == "show")
            return CommandShow(o);
        Fail("unknown command '" + o.command + "' (measure, info, state or show)");
    } catch (const UsageError& e) {
        PrintError(e.message);
        return kExitUsage;
    }
}

} // namespace

int main(int argc, char** argv) {
    InstallSignalCleanup();
    return FinishStandardOutput(RunCommand(argc, argv));
}
