#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

#include "engines/channel_layout.h"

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

    // The only allocation: the ring of n doubles, none when the ring already has room for
    // them (a later Init of a length its owner reserved). Leaves the window empty.
    static void Init(ILoudnessWindow& w, double lengthMs, double overlap, double sampleRate);
    static void Reset(ILoudnessWindow& w) noexcept;
    // Adds the weighted power of six (already weighted) channel samples, weighed by the layout
    // (a "EBU Channel Config" value).
    static void Push(ILoudnessWindow& w, double x0, double x1, double x2, double x3, double x4,
                     double x5, int32_t layout) noexcept;
    // Adds one power value. Always inlined, so that the engines' per-sample loops compile it for
    // the instruction set they are built for.
    [[gnu::always_inline]] static void PushValue(ILoudnessWindow& w, double power) noexcept {
        Run run(w);
        run.Push(power);
        run.Store();
    }

    // The window's state in locals for a run of pushes, so that a loop keeps it in registers
    // (through the ring's stores it would be read back after every push); Store writes it back.
    // A completed block and the wrap of the ring are published at once.
    struct Run {
        ILoudnessWindow& w;
        double* ring;
        int32_t n;
        int32_t step;
        int32_t position;
        int32_t blockCounter;
        int32_t blockComplete;
        int32_t full;
        double runningSum;
        double leavingValue;

        [[gnu::always_inline]] explicit Run(ILoudnessWindow& window) noexcept
            : w(window), ring(window.ring.data()), n(window.n), step(window.step),
              position(window.position), blockCounter(window.blockCounter),
              blockComplete(window.blockComplete),
              full(window.full.load(std::memory_order_relaxed)), runningSum(window.runningSum),
              leavingValue(window.leavingValue) {}

        [[gnu::always_inline]] void Push(double power) noexcept {
            double sum = runningSum + power;
            leavingValue = ring[position];
            ring[position] = power;
            // The ring wraps and a block completes only once in many pushes.
            if (++position >= n) [[unlikely]] {
                position = 0;
                full = 1;
                w.full.store(1, std::memory_order_relaxed);
            }
            blockComplete = 0;
            if (++blockCounter >= step) [[unlikely]] {
                blockCounter = 0;
                blockComplete = 1;
            }
            if (full != 0) {
                sum -= leavingValue;
                if (sum < 0.0)
                    sum = 0.0;
            }
            runningSum = sum;
            if (blockComplete != 0) [[unlikely]] {
                // Until the ring is full the mean still divides by the whole length, and the
                // maximum simply follows it.
                const double mean = sum / static_cast<double>(n);
                w.currentMean.store(mean, std::memory_order_relaxed);
                if (full != 0)
                    w.maximumMean.store(
                        std::max(w.maximumMean.load(std::memory_order_relaxed), mean),
                        std::memory_order_relaxed);
                else
                    w.maximumMean.store(mean, std::memory_order_relaxed);
                w.hasBlock.store(1, std::memory_order_relaxed);
            }
        }

        // The pushes the window can take before the one that wraps its ring or completes a
        // block: while it is full, PushQuiet takes them.
        [[gnu::always_inline]] int32_t QuietPushes() const noexcept {
            const int32_t toWrap = n - position - 1;
            const int32_t toBlock = step - blockCounter - 1;
            return toWrap < toBlock ? toWrap : toBlock;
        }

        // What Push does on a full window when the push neither wraps the ring nor completes a
        // block: there is nothing to publish and nothing to test.
        [[gnu::always_inline]] void PushQuiet(double power) noexcept {
            double sum = runningSum + power;
            leavingValue = ring[position];
            ring[position] = power;
            ++position;
            ++blockCounter;
            blockComplete = 0;
            sum -= leavingValue;
            if (sum < 0.0)
                sum = 0.0;
            runningSum = sum;
        }

        [[gnu::always_inline]] void Store() const noexcept {
            w.position = position;
            w.blockCounter = blockCounter;
            w.blockComplete = blockComplete;
            w.runningSum = runningSum;
            w.leavingValue = leavingValue;
        }
    };
    // The weighted power that Push adds.
    static double WeightedPower(double x0, double x1, double x2, double x3, double x4, double x5,
                                int32_t layout) noexcept {
        return WeightedPower(x0, x1, x2, x3, x4, x5, WeightsFor(layout));
    }
    // The power weights of the six channels for a layout; a value that names no layout
    // weighs every channel 1.
    static const double* WeightsFor(int32_t layout) noexcept {
        const LoudnessLayout* l = FindLoudnessLayout(layout);
        return l != nullptr ? l->weights : kEqualChannelWeights;
    }
    static double WeightedPower(double x0, double x1, double x2, double x3, double x4, double x5,
                                const double* w) noexcept {
        return x0 * x0 * w[0] + x1 * x1 * w[1] + x2 * x2 * w[2] + x3 * x3 * w[3] + x4 * x4 * w[4] +
               x5 * x5 * w[5];
    }

    // True once a block has completed since the last reset; until then the block means are 0.
    static bool HasBlock(const ILoudnessWindow& w) noexcept {
        return w.hasBlock.load(std::memory_order_relaxed) != 0;
    }

    // Current and maximum block mean in LUFS, rounded to 0.1.
    static double GetLoudness(const ILoudnessWindow& w) noexcept;
    static double GetMaxLoudness(const ILoudnessWindow& w) noexcept;
};
