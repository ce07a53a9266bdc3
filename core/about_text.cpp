/*
 * Builds the about text in one pass: a small lambda appends each line with its line feed, and
 * lines with several numbers are first formatted into one reused stack buffer.
 */
#include "about_text.h"

#include <cstdio>

std::string MakeAboutText(const AboutInfo& info) {
    std::string text;
    const auto line = [&text](const std::string& s) {
        text += s;
        text += '\n';
    };
    // The lambda copies the content before the next snprintf overwrites it, so one buffer serves
    // all formatted lines.
    char buffer[256];
    line("Manufacturer: Velmorra");
    line("Plugin name: Nivolux5nogpu");
    line("Version: 5.2.13");
    // Both macros are fixed when this source file is compiled, so rebuilding other files alone
    // leaves the shown date unchanged.
    line(std::string("Build date: ") + __DATE__);
    line(std::string("Build time: ") + __TIME__);
    line("");
    line("Format: " + info.apiName + " " + info.processorWord + " (INTEL, CAIRO, CPU)");
    line("Host: " + info.hostName);
    std::snprintf(buffer, sizeof buffer, "Channels: %d-%d (%d-%d)", info.inputsConnected,
                  info.outputsConnected, info.inputs, info.outputs);
    line(buffer);
    // Before the host gave a sample rate the latency has no duration.
    const double latencyMs =
        info.sampleRate > 0.0 ? info.latencySamples * 1000.0 / info.sampleRate : 0.0;
    // 1024 samples at 48000 Hz print as "1024 smp (21.3 ms)".
    std::snprintf(buffer, sizeof buffer, "Plugin delay: %d smp (%.1lf ms)", info.latencySamples,
                  latencyMs);
    line(buffer);
    std::snprintf(buffer, sizeof buffer, "Sample Rate: %.2lf Hz", info.sampleRate);
    line(buffer);
    std::snprintf(buffer, sizeof buffer, "Block Size: %d smp", info.blockSize);
    line(buffer);
    line("");
    line("Trademarks:");
    line("VST/VST3: Steinberg Media Technologies GmbH");
    line("AAX: Avid Technology Inc.");
    line("AU: Apple Inc.");
    return text;
}
