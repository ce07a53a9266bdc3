#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

// A sliding mean of power values with 100 ms block marks, used by the RMS engine's loudness mode.
// The value that leaves the ring is taken off one push later, so the sum covers the last N + 1
// values and is divided by N.
struct IRMSWindow {
    std::vector<double> ring; // n entries, sized in Init
    int32_t n = 1;            // window length in samples
    int32_t position = 0;     // next slot
    double runningSum = 0.0;
    double leavingValue = 0.0;            // the entry overwritten by the previous push
    std::atomic<double> currentMean{0.0}; // running sum / n after the last push; read by displays
    std::atomic<double> maximumMean{0.0}; // largest current mean since the reset
    int32_t blockComplete = 0;            // 1 during the push that completed a 100 ms block
    int32_t blockCounter = 0;             // pushes since the last block
    int32_t step = 1;                     // 100 ms in samples

    // The only allocating call: n = ms * 0.001 * fs and step = fs * 0.1, both truncated (at
    // least 1, so an unusable rate cannot leave an empty ring); empties the window. It allocates
    // nothing when the ring already has room for n (a later Init of a length its owner
    // reserved).
    static void Init(IRMSWindow& w, double ms, double fs);
    // Empties the window without reallocating.
    static void Reset(IRMSWindow& w) noexcept;
    static void Push(IRMSWindow& w, double power) noexcept {
        Run run(w);
        run.Push(power);
        run.Store(w);
    }

    // The window's state in locals for a run of pushes, so that a loop keeps it in registers
    // (through the ring's stores it would be read back after every push); Store writes it back.
    struct Run {
        double* ring;
        int32_t n;
        int32_t step;
        int32_t position;
        int32_t blockCounter;
        int32_t blockComplete;
        double runningSum;
        double leavingValue;
        double currentMean;
        double maximumMean;

        [[gnu::always_inline]] explicit Run(IRMSWindow& w) noexcept
            : ring(w.ring.data()), n(w.n), step(w.step), position(w.position),
              blockCounter(w.blockCounter), blockComplete(w.blockComplete),
              runningSum(w.runningSum), leavingValue(w.leavingValue),
              currentMean(w.currentMean.load(std::memory_order_relaxed)),
              maximumMean(w.maximumMean.load(std::memory_order_relaxed)) {}

        [[gnu::always_inline]] void Push(double power) noexcept {
            const double reduced = runningSum - leavingValue;
            runningSum = (reduced < 0.0 ? 0.0 : reduced) + power;
            leavingValue = ring[position];
            ring[position] = power;
            position += 1;
            blockCounter += 1;
            currentMean = runningSum / static_cast<double>(n);
            if (currentMean > maximumMean)
                maximumMean = currentMean;
            if (position >= n)
                position = 0;
            blockComplete = 0;
            if (blockCounter >= step) {
                blockCounter = 0;
                blockComplete = 1;
            }
        }

        [[gnu::always_inline]] void Store(IRMSWindow& w) const noexcept {
            w.position = position;
            w.blockCounter = blockCounter;
            w.blockComplete = blockComplete;
            w.runningSum = runningSum;
            w.leavingValue = leavingValue;
            w.currentMean.store(currentMean, std::memory_order_relaxed);
            w.maximumMean.store(maximumMean, std::memory_order_relaxed);
        }
    };
};
