#pragma once

#include <cstdint>

// What every channel configuration means: which inputs are measured and written, how much each
// counts in a summed power, and the labels of the six channel strips. The engines, the block
// processing and the editor read it here; each engine keeps its own order of arithmetic.

inline constexpr int32_t kLayoutChannels = 6;

// A surround channel's power weight: 1.41, not the square root of 2.
inline constexpr double kSurroundWeight = 1.41;

// Every channel weighing 1.
inline constexpr double kEqualChannelWeights[kLayoutChannels] = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0};

// A layout of "EBU Channel Config" and "Dial Channel Config", by parameter value.
struct LoudnessLayout {
    const char* name; // the parameter's display text
    // Inputs 0 .. inputs - 1 are measured, metered and written; the others count as silence.
    int32_t inputs;
    // The EBU engine K-weights channels 0 .. filteredChannels - 1, for the smaller layouts more
    // than it measures: a zeroed channel that is filtered still carries the filter guard, and
    // that small value is part of its results.
    int32_t filteredChannels;
    // Power weight of each input in the loudness sum; the LFE weighs 0.
    double weights[kLayoutChannels];
    const char* labels[kLayoutChannels]; // the channel strips, left to right
};

inline constexpr LoudnessLayout kLoudnessLayouts[] = {
    {"1.0", 1, 2, {1.0, 1.0, 1.0, 1.0, 1.0, 1.0}, {"M", "", "", "", "", ""}},
    {"2.0", 2, 4, {1.0, 1.0, 1.0, 1.0, 1.0, 1.0}, {"L", "R", "", "", "", ""}},
    {"4.0",
     4,
     5,
     {1.0, 1.0, kSurroundWeight, kSurroundWeight, 1.0, 1.0},
     {"L", "R", "Ls", "Rs", "", ""}},
    {"4.1",
     5,
     6,
     {1.0, 1.0, kSurroundWeight, kSurroundWeight, 0.0, 1.0},
     {"L", "R", "Ls", "Rs", "LFE", ""}},
    {"5.1",
     6,
     6,
     {1.0, 1.0, 1.0, 0.0, kSurroundWeight, kSurroundWeight},
     {"L", "R", "C", "LFE", "Ls", "Rs"}},
};
inline constexpr int32_t kLoudnessLayoutCount =
    static_cast<int32_t>(sizeof(kLoudnessLayouts) / sizeof(kLoudnessLayouts[0]));

// The layout that a parameter value names, or nullptr for a value that names none.
constexpr const LoudnessLayout* FindLoudnessLayout(int32_t value) noexcept {
    return value >= 0 && value < kLoudnessLayoutCount ? &kLoudnessLayouts[value] : nullptr;
}

// The index of the layout whose channels a value uses. The engines switch a channel on above
// a layout number, so a value below the list uses the channels of the first layout and a value
// above it those of the last.
constexpr int32_t NearestLoudnessLayoutIndex(int32_t value) noexcept {
    return value < 0 ? 0 : (value >= kLoudnessLayoutCount ? kLoudnessLayoutCount - 1 : value);
}
constexpr const LoudnessLayout& NearestLoudnessLayout(int32_t value) noexcept {
    return kLoudnessLayouts[NearestLoudnessLayoutIndex(value)];
}

// A channel configuration of "RMS Channel Config", by parameter value.
struct RmsChannelConfig {
    const char* name;     // the parameter's display text
    int32_t firstChannel; // channels first .. first + count - 1 are measured and written
    int32_t channelCount;
    // Power weights with the "BS1770" weighting: a 5.1 bus leaves out its LFE and lifts the
    // surrounds.
    double bs1770Weights[kLayoutChannels];
};

inline constexpr RmsChannelConfig kRmsChannelConfigs[] = {
    {"Stereo", 0, 2, {1.0, 1.0, 1.0, 1.0, 1.0, 1.0}},
    {"Left", 0, 1, {1.0, 1.0, 1.0, 1.0, 1.0, 1.0}},
    {"Right", 1, 1, {1.0, 1.0, 1.0, 1.0, 1.0, 1.0}},
    {"4 Ch.", 0, 4, {1.0, 1.0, 1.0, 1.0, 1.0, 1.0}},
    {"6 Ch.", 0, 6, {1.0, 1.0, 1.0, 0.0, kSurroundWeight, kSurroundWeight}},
};
inline constexpr int32_t kRmsChannelConfigCount =
    static_cast<int32_t>(sizeof(kRmsChannelConfigs) / sizeof(kRmsChannelConfigs[0]));

// Power weights with the "Leq(M)" weighting, the same for every configuration: the fourth and
// fifth channel weigh half, the sixth a full 1.
inline constexpr double kLeqMChannelWeights[kLayoutChannels] = {1.0, 1.0, 1.0, 0.5, 0.5, 1.0};

// The channel strips of the RMS type are labelled alike for every configuration.
inline constexpr const char* kRmsChannelLabels[kLayoutChannels] = {"L", "R", "3", "4", "5", "6"};

// The configuration that a parameter value names, or nullptr for a value that names none.
constexpr const RmsChannelConfig* FindRmsChannelConfig(int32_t value) noexcept {
    return value >= 0 && value < kRmsChannelConfigCount ? &kRmsChannelConfigs[value] : nullptr;
}

// The measured channels as one bit per channel (bit c for channel c).
constexpr uint32_t ChannelMask(const LoudnessLayout& layout) noexcept {
    return (1u << layout.inputs) - 1u;
}
constexpr uint32_t ChannelMask(const RmsChannelConfig& config) noexcept {
    return ((1u << config.channelCount) - 1u) << config.firstChannel;
}
