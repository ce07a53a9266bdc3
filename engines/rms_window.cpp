/*
 * Sizes and clears the sliding power window, whose pushes run inline elsewhere.
 */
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
    // Push divides by n from the first value, so these zeros count and the mean climbs gradually
    // after a reset.
    std::fill(w.ring.begin(), w.ring.end(), 0.0);
    w.position = 0;
    w.runningSum = 0.0;
    w.leavingValue = 0.0;
    w.currentMean.store(0.0, std::memory_order_relaxed);
    w.maximumMean.store(0.0, std::memory_order_relaxed);
    w.blockComplete = 0;
    w.blockCounter = 0;
}
