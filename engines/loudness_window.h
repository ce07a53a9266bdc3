#pragma once

#include <algorithm>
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
    static void PushValue(ILoudnessWindow& w, double power) noexcept {
        double sum = w.runningSum + power;
        w.leavingValue = w.ring[static_cast<size_t>(w.position)];
        w.ring[static_cast<size_t>(w.position)] = power;
        int32_t full = w.full.load(std::memory_order_relaxed);
        if (++w.position >= w.n) {
            w.position = 0;
            full = 1;
            w.full.store(1, std::memory_order_relaxed);
        }
        w.blockComplete = 0;
        if (++w.blockCounter >= w.step) {
            w.blockCounter = 0;
            w.blockComplete = 1;
        }
        if (full != 0) {
            sum -= w.leavingValue;
            if (sum < 0.0)
                sum = 0.0;
        }
        w.runningSum = sum;
        if (w.blockComplete != 0) {
            // Until the ring is full the mean still divides by the whole length, and the
            // maximum simply follows it.
            const double mean = sum / static_cast<double>(w.n);
            w.currentMean.store(mean, std::memory_order_relaxed);
            if (full != 0)
                w.maximumMean.store(std::max(w.maximumMean.load(std::memory_order_relaxed), mean),
                                    std::memory_order_relaxed);
            else
                w.maximumMean.store(mean, std::memory_order_relaxed);
            w.hasBlock.store(1, std::memory_order_relaxed);
        }
    }
    // The weighted power that Push adds.
    static double WeightedPower(double x0, double x1, double x2, double x3, double x4, double x5,
                                int32_t layout) noexcept {
        return WeightedPower(x0, x1, x2, x3, x4, x5, WeightsFor(layout));
    }
    // The weights of x2 .. x5 for a layout (x0 and x1 always count 1).
    struct Weights {
        double w2 = 1.0, w3 = 1.0, w4 = 1.0, w5 = 1.0;
    };
    static Weights WeightsFor(int32_t layout) noexcept {
        constexpr double kSurround = 1.41; // not the square root of 2
        Weights w;
        switch (layout) {
        case 2: // L, R, Ls, Rs
            w.w2 = kSurround;
            w.w3 = kSurround;
            break;
        case 3: // L, R, Ls, Rs, LFE
            w.w2 = kSurround;
            w.w3 = kSurround;
            w.w4 = 0.0;
            break;
        case 4: // L, R, C, LFE, Ls, Rs
            w.w3 = 0.0;
            w.w4 = kSurround;
            w.w5 = kSurround;
            break;
        default:
            break;
        }
        return w;
    }
    static double WeightedPower(double x0, double x1, double x2, double x3, double x4, double x5,
                                const Weights& w) noexcept {
        return x0 * x0 * 1.0 + x1 * x1 * 1.0 + x2 * x2 * w.w2 + x3 * x3 * w.w3 + x4 * x4 * w.w4 +
               x5 * x5 * w.w5;
    }

    // Current and maximum block mean in LUFS, rounded to 0.1.
    static double GetLoudness(const ILoudnessWindow& w) noexcept;
    static double GetMaxLoudness(const ILoudnessWindow& w) noexcept;
};
