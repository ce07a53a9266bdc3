/*
 * Sizes and clears the sliding window and turns its published block means into rounded levels,
 * while the per-sample work stays inline in the header.
 */
#include "engines/loudness_window.h"

#include "engines/loudness_level.h"
#include "engines/sample_count.h"

#include <algorithm>

void ILoudnessWindow::Init(ILoudnessWindow& w, double lengthMs, double overlap, double sampleRate) {
    w.lengthMs = lengthMs;
    w.overlap = overlap;
    w.n = TruncatedSampleCount(lengthMs * 0.001 * sampleRate);
    // Of 400 ms at 48 kHz with an overlap of 0.75, the window holds 19200 samples and a block
    // completes every 4800.
    w.step = TruncatedSampleCount((1.0 - overlap) * lengthMs * 0.001 * sampleRate);
    w.ring.assign(static_cast<size_t>(w.n), 0.0);
    Reset(w);
}

void ILoudnessWindow::Reset(ILoudnessWindow& w) noexcept {
    std::fill(w.ring.begin(), w.ring.end(), 0.0);
    w.position = 0;
    w.runningSum = 0.0;
    w.leavingValue = 0.0;
    w.currentMean.store(0.0, std::memory_order_relaxed);
    w.maximumMean.store(0.0, std::memory_order_relaxed);
    w.full.store(0, std::memory_order_relaxed);
    w.blockComplete = 0;
    w.hasBlock.store(0, std::memory_order_relaxed);
    w.blockCounter = 0;
}

void ILoudnessWindow::Push(ILoudnessWindow& w, double x0, double x1, double x2, double x3,
                           double x4, double x5, int32_t layout) noexcept {
    // The layout is looked up on every call; a loop can fetch WeightsFor once instead.
    PushValue(w, WeightedPower(x0, x1, x2, x3, x4, x5, layout));
}

double ILoudnessWindow::GetLoudness(const ILoudnessWindow& w) noexcept {
    // Before the first completed block the mean is 0, which reads as the silence floor of -144.
    return RoundToTenth(LevelFromMeanSquare(w.currentMean.load(std::memory_order_relaxed)));
}

double ILoudnessWindow::GetMaxLoudness(const ILoudnessWindow& w) noexcept {
    return RoundToTenth(LevelFromMeanSquare(w.maximumMean.load(std::memory_order_relaxed)));
}
