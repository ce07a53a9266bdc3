#pragma once

// The rings of stored block values that the integrators keep beside a running sum of them.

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
