#pragma once

#include <atomic>

// Keeps the largest peak since the last reset and a held peak that falls by a fixed factor per
// sample (20 dB per decay time). The channel strips read both.
struct IPeakBallistics {
    std::atomic<double> maximum{0.0};  // the strip's peak read-out (linear)
    std::atomic<double> heldPeak{0.0}; // the strip's bar (linear)
    double decaySeconds = 0.5;
    double decayFactor = 1.0; // 10^(-1 / (decaySeconds fs))

    // The second time is accepted for the callers' symmetry and changes nothing.
    static void Init(IPeakBallistics& b, double decaySeconds, double unusedSeconds,
                     double sampleRate) noexcept;
    static void Reset(IPeakBallistics& b) noexcept;
    // v >= 0: a rise is followed at once, otherwise the held peak decays.
    static void Update(IPeakBallistics& b, double v) noexcept {
        double max = b.maximum.load(std::memory_order_relaxed);
        double held = b.heldPeak.load(std::memory_order_relaxed);
        Step(max, held, b.decayFactor, v);
        b.maximum.store(max, std::memory_order_relaxed);
        b.heldPeak.store(held, std::memory_order_relaxed);
    }
    // The same step on values held elsewhere (a run of samples keeps them in registers).
    static void Step(double& maximum, double& heldPeak, double decayFactor, double v) noexcept {
        if (maximum < v)
            maximum = v;
        heldPeak = v > heldPeak ? v : heldPeak * decayFactor;
    }
};
