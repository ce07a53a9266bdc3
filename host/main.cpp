// nivolux: a command-line host that measures audio files through the plug-in.
//
//   nivolux measure FILE... [--type rms|ebu|dial] [--set "NAME=VALUE"]... [--block N] [--json]
//                           [--set-at SECONDS "NAME=VALUE"]... [--automation OUT.csv]
//                           [--preset-file PATH] [--save-preset PATH]
//   nivolux info
//   nivolux state save FILE [--set "NAME=VALUE"]...
//   nivolux state load FILE
//   nivolux show FILE [--set "NAME=VALUE"]... [--exit-at-end] [--screenshot OUT.png]
//   (every command takes --plugin PATH; the default is the bundle installed beside the
//   program, else the bundle of this build)

#include "host/commands.h"
#include "host/signal_cleanup.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#ifndef NIVOLUX_DEFAULT_PLUGIN
#define NIVOLUX_DEFAULT_PLUGIN "Nivolux5nogpu.vst3"
#endif

namespace {

// <prefix>/bin/nivolux takes <prefix>/lib/vst3/Nivolux5nogpu.vst3 when it is there.
std::string DefaultPlugin() {
#if defined(NIVOLUX_INSTALLED_PLUGIN)
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path installed =
            program.parent_path().parent_path() / NIVOLUX_INSTALLED_PLUGIN;
        if (std::filesystem::is_directory(installed, error))
            return installed.string();
    }
#endif
    return NIVOLUX_DEFAULT_PLUGIN;
}

int RunCommand(int argc, char** argv) {
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        PrintUsage(stdout);
        return 0;
    }
    try {
        const Options o = ParseOptions(argc, argv, DefaultPlugin());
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
