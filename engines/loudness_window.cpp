#include "engines/loudness_window.h"

#include "engines/loudness_level.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kSurround = 1.41;

// Sample counts from milliseconds truncate toward zero; a window needs at least one slot, so a
// degenerate sample rate still gives a working (if meaningless) window.
int32_t SampleCount(double samples) noexcept {
    if (!(samples >= 1.0))
        return 1;
    if (samples >= 2147483647.0)
        return 2147483647;
    return static_cast<int32_t>(samples);
}
} // namespace

void ILoudnessWindow::Init(ILoudnessWindow& w, double lengthMs, double overlap, double sampleRate) {
    w.lengthMs = lengthMs;
    w.overlap = overlap;
    w.n = SampleCount(lengthMs * 0.001 * sampleRate);
    w.step = SampleCount((1.0 - overlap) * lengthMs * 0.001 * sampleRate);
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

double ILoudnessWindow::WeightedPower(double x0, double x1, double x2, double x3, double x4,
                                      double x5, int32_t layout) noexcept {
    double w2 = 1.0, w3 = 1.0, w4 = 1.0, w5 = 1.0;
    switch (layout) {
    case 2: // L, R, Ls, Rs
        w2 = kSurround;
        w3 = kSurround;
        break;
    case 3: // L, R, Ls, Rs, LFE
        w2 = kSurround;
        w3 = kSurround;
        w4 = 0.0;
        break;
    case 4: // L, R, C, LFE, Ls, Rs
        w3 = 0.0;
        w4 = kSurround;
        w5 = kSurround;
        break;
    default:
        break;
    }
    return x0 * x0 * 1.0 + x1 * x1 * 1.0 + x2 * x2 * w2 + x3 * x3 * w3 + x4 * x4 * w4 +
           x5 * x5 * w5;
}

void ILoudnessWindow::Push(ILoudnessWindow& w, double x0, double x1, double x2, double x3,
                           double x4, double x5, int32_t layout) noexcept {
    PushValue(w, WeightedPower(x0, x1, x2, x3, x4, x5, layout));
}

void ILoudnessWindow::PushValue(ILoudnessWindow& w, double power) noexcept {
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

double ILoudnessWindow::GetLoudness(const ILoudnessWindow& w) noexcept {
    return RoundToTenth(LevelFromMeanSquare(w.currentMean.load(std::memory_order_relaxed)));
}

double ILoudnessWindow::GetMaxLoudness(const ILoudnessWindow& w) noexcept {
    return RoundToTenth(LevelFromMeanSquare(w.maximumMean.load(std::memory_order_relaxed)));
}
