#pragma once

#include "engines/block_ring.h"
#include "engines/loudness_level.h"

#include <atomic>
#include <cstdint>
#include <vector>

// Loudness range from a histogram of 0.1 LU bins between -70 and +30 LUFS: the distance between
// a low and a high percentile of the gated-in blocks, over at most `capacity` stored blocks.
struct ILoudnessRange {
    static constexpr int32_t kBinCount = 1001; // bins 0 .. 1000; +30 and above fall in 1000
    static constexpr double kNone = kSilenceDb;
    static constexpr double kNoRelativeGate = kSilenceDb; // any relative gate below -140 counts all

    std::vector<int32_t> binRing;   // histogram bin of each stored block
    std::vector<int32_t> histogram; // blocks per bin
    std::atomic<int32_t> position{0};
    int32_t capacity = 0;
    int32_t binCount = kBinCount;
    std::atomic<int32_t> full{0};
    double absoluteGate = -70.0;
    double relativeGate = -20.0;
    double lowPercentile = 10.0;
    double highPercentile = 95.0;
    std::atomic<double> lra{kNone}; // LU, rounded to 0.1
    double powerSum = 0.0;          // sum of the powers of the stored blocks' bins
    std::atomic<double> meanLevel{kNone};
    std::atomic<double> relativeThreshold{kNone};
    std::atomic<double> lowLevel{kNone};
    std::atomic<double> highLevel{kNone};

    // The only allocation: the bin ring and the histogram.
    static void Init(ILoudnessRange& r, int32_t capacity, double absoluteGate, double relativeGate,
                     double lowPercentile, double highPercentile);
    static void Reset(ILoudnessRange& r) noexcept;
    // One block mean square.
    static void Push(ILoudnessRange& r, double meanSquare) noexcept;
    // True once any block passed the gate since the last reset.
    static bool HasBlock(const ILoudnessRange& r) noexcept {
        return RingHoldsValue(r.full, r.position);
    }
};
