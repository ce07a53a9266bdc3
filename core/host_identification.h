#pragma once

#include <cstdint>

#include "framework/iplug_api_base.h"
#include "framework/plug_config.h"
#include "framework/string8.h"

// The host products whose HostId the plug-in tests, by the numbers of the host table. Every
// behaviour that depends on the host asks one of the predicates below.
enum HostId : int32_t {
    kHostNotYetKnown = iplug::IPlugAPIBase::kHostNotIdentified,
    kHostUnknown = 0, // a product that is not in the table
    kHostProTools = 2,
    kHostCakewalk = 5,
    kHostFLStudio = 7,
    kHostAbletonLive = 9,
    kHostLogicPro = 21,
    kHostGarageband = 22,
    kHostStudioOne = 26,
    kHostBitwigStudio = 34,
    kHostWaveform = 38,
    kHostIzotopeRX = 42,
    kHostSadie = 45,
};

// The number of a host product from its name: the first known text found in the lower-cased
// name (at most its first 255 bytes), kHostUnknown for an unknown product.
int32_t IdentifyHostProduct(const char* productName);

// Readable name of a host number; "Unknown" for kHostUnknown, kHostNotYetKnown and numbers
// outside the list.
void GetHostDisplayName(int32_t hostId, iplug::String8& text);

// Once the framework has identified the host; before that no latency is handed over.
constexpr bool HostIsKnown(int32_t hostId) noexcept { return hostId != kHostNotYetKnown; }

// The host takes the latency from the block processing instead of the idle timer.
constexpr bool HostTakesLatencyInBlock(int32_t hostId) noexcept { return hostId == kHostProTools; }

// The idle timer hands the latency over: every identified host but those that take it in the
// block.
constexpr bool HostTakesLatencyOnIdle(int32_t hostId) noexcept {
    return HostIsKnown(hostId) && !HostTakesLatencyInBlock(hostId);
}

// The host takes a changed latency at once after a parameter change; Ableton Live only as a VST2
// host.
constexpr bool HostTakesLatencyAtParamChange(int32_t hostId, iplug::EAPI api) noexcept {
    switch (hostId) {
    case kHostFLStudio:
    case kHostLogicPro:
    case kHostGarageband:
    case kHostStudioOne:
    case kHostWaveform:
    case kHostSadie:
        return true;
    case kHostAbletonLive:
        return api == iplug::kAPIVST2;
    default:
        return false;
    }
}

// The host records an output-parameter write only between a begin and an end of a change.
constexpr bool HostWrapsOutputWrites(int32_t hostId) noexcept {
    return hostId == kHostCakewalk || hostId == kHostLogicPro || hostId == kHostGarageband ||
           hostId == kHostBitwigStudio;
}

// Activation by the host restarts the measurement while "Sync" is on.
constexpr bool HostResetsOnActivate(int32_t hostId) noexcept { return hostId == kHostIzotopeRX; }
