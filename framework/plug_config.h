#pragma once

// What a plug-in declares to the framework, and the small value types the framework hands
// to the plug-in (instance information, parameter-change sources, a block's time information).

#include <cstdint>
#include <string>
#include <vector>

namespace iplug {

// Four characters packed into an int32, the first in the most significant byte.
constexpr int32_t FourCharCode(const char (&code)[5]) {
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint8_t>(code[0])) << 24) |
                                (static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 16) |
                                (static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 8) |
                                static_cast<uint32_t>(static_cast<uint8_t>(code[3])));
}

enum EAPI { kAPIVST2 = 0, kAPIVST3 = 1, kAPIAU = 2, kAPIAAX = 3, kAPIAPP = 4 };

enum EPlugType { kPlugTypeEffect = 0, kPlugTypeInstrument = 1, kPlugTypeMIDIEffect = 2 };

// Who changed a parameter, as OnParamChange sees it.
enum EParamSource {
    kReset = 0,
    kHost = 1,
    kPresetRecall = 2,
    kUI = 3,
    kDelegate = 4,
    kRecompile = 5,
    kUnknown = 6
};

// The framework's configuration of one plug-in class.
struct Config {
    int nParams = 0;
    int nPresets = 1;
    std::string channelIOStr;
    std::string pluginName;
    std::string productName;
    std::string mfrName;
    int32_t vendorVersion = 0; // major << 16 | minor << 8 | patch
    int32_t uniqueId = 0;
    int32_t mfrId = 0;
    int latency = 0;
    bool plugDoesMidiIn = false;
    bool plugDoesMidiOut = false;
    bool plugDoesMPE = false;
    bool plugDoesChunks = true;
    EPlugType plugType = kPlugTypeEffect;
    bool plugHasUI = false;
    int plugWidth = 0;
    int plugHeight = 0;
    int plugMinWidth = 0;
    int plugMaxWidth = 0;
    int plugMinHeight = 0;
    int plugMaxHeight = 0;
    bool plugHostResize = false;
    std::string bundleId;
    // AAX description; kept for completeness, no AAX format exists on this platform.
    std::string aaxEffectId;
    int32_t aaxManufacturerId = 0;
    int32_t aaxProductId = 0;
    std::vector<int32_t> aaxNativeTypeIds;
    std::vector<int32_t> aaxAudioSuiteTypeIds;
};

// Handed unchanged from the format's creation function to the plug-in base.
struct InstanceInfo {
    void* hostCallback = nullptr; // the VST2 host callback; unused by VST3
};

// The host's time information for the current block.
struct ITimeInfo {
    double mTempo = 120.0;
    double mSamplePos = -1.0;
    double mPPQPos = -1.0;
    double mLastBar = -1.0;
    double mCycleStart = -1.0;
    double mCycleEnd = -1.0;
    int mNumerator = 4;
    int mDenominator = 4;
    bool mTransportIsRunning = false;
    bool mTransportLoopEnabled = false;
};

// One input/output pairing of the channel I/O list ("1-1 2-2").
struct ChannelIO {
    int nIn = 0;
    int nOut = 0;
};

// Parses "a-b c-d ...". Malformed entries are skipped.
std::vector<ChannelIO> ParseChannelIO(const std::string& text);

} // namespace iplug
