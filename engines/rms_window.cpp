#include "engines/rms_window.h"

#include <algorithm>

#include "engines/sample_count.h"

void IRMSWindow::Init(IRMSWindow& w, double ms, double fs) {
    w.n = TruncatedSampleCount(ms * 0.001 * fs);
    w.step = TruncatedSampleCount(fs * 0.1);
    w.ring.assign(static_cast<size_t>(w.n), 0.0);
    Reset(w);
}

void IRMSWindow::Reset(IRMSWindow& w) noexcept {
    std::fill(w.ring.begin(), w.ring.end(), 0.0);
    w.position = 0;
    w.runningSum = 0.0;
    w.leavingValue = 0.0;
    w.currentMean.store(0.0, std::memory_order_relaxed);
    w.maximumMean.store(0.0, std::memory_order_relaxed);
    w.blockComplete = 0;
    w.blockCounter = 0;
}

void IRMSWindow::Push(IRMSWindow& w, double power) noexcept {
    const double reduced = w.runningSum - w.leavingValue;
    w.runningSum = (reduced < 0.0 ? 0.0 : reduced) + power;
    w.leavingValue = w.ring[static_cast<size_t>(w.position)];
    w.ring[static_cast<size_t>(w.position)] = power;
    w.position += 1;
    w.blockCounter += 1;
    const double mean = w.runningSum / static_cast<double>(w.n);
    w.currentMean.store(mean, std::memory_order_relaxed);
    if (mean > w.maximumMean.load(std::memory_order_relaxed))
        w.maximumMean.store(mean, std::memory_order_relaxed);
    if (w.position >= w.n)
        w.position = 0;
    w.blockComplete = 0;
    if (w.blockCounter >= w.step) {
        w.blockCounter = 0;
        w.blockComplete = 1;
    }
}
