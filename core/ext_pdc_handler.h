#pragma once

#include <atomic>
#include <cstdint>

namespace iplug {
class IPlugAPIBase;
}

// Latency hand-over: the latency the plug-in wants the host to know, and the one door
// through which it reaches the host.
class IExtPDCHandler {
public:
    // Hands the latency to the host, but only once the host is known: before that the host
    // could not act on it, and the next idle tick or block hands it over.
    static void SetLatencyChecked(iplug::IPlugAPIBase& plug, int32_t latencySamples);

protected:
    std::atomic<int32_t> mRequestedLatency{0};
};
