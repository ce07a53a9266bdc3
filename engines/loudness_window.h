#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

// Sliding window over per-sample channel powers. Every `step` pushes it publishes the window's
// mean as the current block mean and tracks the largest block mean since the last reset.
struct ILoudnessWindow {
    std::vector<double> ring; // the powers of the last n samples, sized by Init
    double lengthMs = 0.0;
    int32_t n = 0; // samples in the window: ms * 0.001 * fs, truncated
    double overlap = 0.0;
    int32_t position = 0;
    double runningSum = 0.0; // kept at 0 or above once the ring is full
    double leavingValue = 0.0;
    std::atomic<double> currentMean{0.0}; // running sum / n at the last completed block
    std::atomic<double> maximumMean{0.0};
    std::atomic<int32_t> full{0};     // 1 once the ring has wrapped
    int32_t blockComplete = 0;        // 1 during the push that completed a block
    std::atomic<int32_t> hasBlock{0}; // 1 once a block completed since the last reset
    int32_t blockCounter = 0;
    int32_t step = 0; // pushes per block: (1 - overlap) * ms * 0.001 * fs, truncated

    // The only allocation: the ring of n doubles. Leaves the window empty.
    static void Init(ILoudnessWindow& w, double lengthMs, double overlap, double sampleRate);
    static void Reset(ILoudnessWindow& w) noexcept;
    // Adds the weighted power of six (already weighted) channel samples. Layouts: 0 "1.0",
    // 1 "2.0", 2 "4.0", 3 "4.1", 4 "5.1"; the surrounds count 1.41, the LFE 0.
    static void Push(ILoudnessWindow& w, double x0, double x1, double x2, double x3, double x4,
                     double x5, int32_t layout) noexcept;
    static void PushValue(ILoudnessWindow& w, double power) noexcept;
    // The weighted power that Push adds.
    static double WeightedPower(double x0, double x1, double x2, double x3, double x4, double x5,
                                int32_t layout) noexcept;

    // Current and maximum block mean in LUFS, rounded to 0.1.
    static double GetLoudness(const ILoudnessWindow& w) noexcept;
    static double GetMaxLoudness(const ILoudnessWindow& w) noexcept;
};
