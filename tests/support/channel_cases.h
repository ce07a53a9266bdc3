#pragma once

// The channel cases that every processing path is checked with: the channels that a type and
// its channel configuration select carry the gain, and every other channel passes unchanged,
// whether the host processes in place or hands separate output arrays, and whether "No link
// output to chan conf" is on or off.

#include <array>
#include <cmath>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "core/param_ids.h"

namespace channelcases {

struct Case {
    const char* name;
    int type;        // "Type": 0 RMS, 1 EBU, 2 DIAL
    int config;      // the type's channel configuration
    double gainDb;   // the type's gain as the host asks for it; -144 lands on the lowest gain
    int channels;    // of the bus, in and out
    const char* out; // per channel: 'g' the input with the gain, 'p' the input unchanged
};

inline void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

inline constexpr Case kCases[] = {
    {"RmsLeftOnSix", 0, 1, -144.0, 6, "gppppp"}, {"RmsLeftOnStereo", 0, 1, -20.0, 2, "gp"},
    {"RmsRightOnStereo", 0, 2, 6.0, 2, "pg"},    {"RmsStereoOnSix", 0, 0, 3.0, 6, "ggpppp"},
    {"RmsFourOnSix", 0, 3, -3.0, 6, "ggggpp"},   {"RmsSixOnStereo", 0, 4, 1.0, 2, "gg"},
    {"Ebu41OnSix", 1, 3, 2.0, 6, "gggggp"},      {"Ebu41OnSixMuted", 1, 3, -144.0, 6, "gggggp"},
    {"Ebu51OnSix", 1, 4, 2.0, 6, "gggggg"},      {"Dial10OnStereo", 2, 0, -6.0, 2, "gp"},
};

inline int ConfigParam(int type) {
    return type == 0 ? kRMSChannelConfig : type == 1 ? kEBUChannelConfig : kDIALChannelConfig;
}

inline int GainParam(int type) { return type == 0 ? kRMSGain : type == 1 ? kEBUGain : kDIALGain; }

// What the host feeds channel k at sample i: distinct per channel and sample, and exact in
// 32-bit floats, so a pass through any sample size must give it back to the bit.
inline double Input(int k, int i) { return (k + 1) / 8.0 + i / 1024.0; }

// What output channel k must hold at sample i, with the gain the plug-in applies (dB).
inline double Expected(const Case& c, int k, int i, double appliedGainDb) {
    const double x = Input(k, i);
    return c.out[k] == 'g' ? x * std::pow(10.0, appliedGainDb / 20.0) : x;
}

// A host's output buffers hold this before the block: stale samples a lost channel would keep.
inline constexpr double kStale = -99.0;

// A host's buffers of one sample size for a block of a case: the inputs, and separate outputs
// holding stale samples.
template <typename Sample> struct Buffers {
    static constexpr int kFrames = 64;
    explicit Buffers(int channels) {
        for (int k = 0; k < channels; ++k) {
            in.emplace_back(kFrames);
            out.emplace_back(kFrames, static_cast<Sample>(kStale));
            for (int i = 0; i < kFrames; ++i)
                in.back()[static_cast<size_t>(i)] = static_cast<Sample>(Input(k, i));
        }
        for (size_t k = 0; k < in.size(); ++k) {
            inPtrs[k] = in[k].data();
            outPtrs[k] = out[k].data();
        }
    }
    std::vector<std::vector<Sample>> in;
    std::vector<std::vector<Sample>> out;
    std::array<Sample*, 6> inPtrs{};
    std::array<Sample*, 6> outPtrs{};
};

// Checks a block's outputs against the case: passed channels come back to the bit.
template <typename Sample>
void ExpectOutputs(const Case& c, const std::vector<std::vector<Sample>>& out, double gainDb) {
    for (int k = 0; k < c.channels; ++k)
        for (int i = 0; i < Buffers<Sample>::kFrames; ++i) {
            const auto expected = static_cast<Sample>(Expected(c, k, i, gainDb));
            const Sample got = out[static_cast<size_t>(k)][static_cast<size_t>(i)];
            if (c.out[k] == 'p')
                ASSERT_EQ(got, expected) << "channel " << k << " sample " << i;
            else
                ASSERT_NEAR(got, expected, sizeof(Sample) == 8 ? 1e-12 : 1e-6)
                    << "channel " << k << " sample " << i;
        }
}

} // namespace channelcases
