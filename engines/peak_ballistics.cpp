/*
 * Derives the per-sample decay factor from a decay time and clears both peaks.
 */
#include "engines/peak_ballistics.h"

#include <cmath>

void IPeakBallistics::Init(IPeakBallistics& b, double decaySeconds, double /*unusedSeconds*/,
                           double sampleRate) noexcept {
    b.decaySeconds = decaySeconds;
    // 0.5 s at 48 kHz spans 24000 samples, over which the factors multiply to 0.1.
    const double perSample = std::pow(10.0, 1.0 / (decaySeconds * sampleRate));
    b.decayFactor = 1.0 / perSample;
    Reset(b);
}

void IPeakBallistics::Reset(IPeakBallistics& b) noexcept {
    b.maximum.store(0.0, std::memory_order_relaxed);
    b.heldPeak.store(0.0, std::memory_order_relaxed);
}
