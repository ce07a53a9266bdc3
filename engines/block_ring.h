#pragma once

#include <atomic>
#include <cstdint>

// Steps shared by the rings of stored blocks in the integrators and the loudness range.

// Puts x into `slot` and returns the new sum. Once the ring is full the value x overwrites
// leaves the sum first; rounding can take what is left just below 0, so it is held at 0.
inline double ReplaceInRing(double sum, double& slot, bool full, double x) noexcept {
    if (full)
        sum -= slot;
    if (sum < 0.0)
        sum = 0.0;
    slot = x;
    return sum + x;
}

// True once a ring with these counters holds a value: it has wrapped, or its next slot has moved.
inline bool RingHoldsValue(const std::atomic<int32_t>& full,
                           const std::atomic<int32_t>& position) noexcept {
    return full.load(std::memory_order_relaxed) != 0 ||
           position.load(std::memory_order_relaxed) > 0;
}
