#pragma once

#include <cstdint>

// A sample count from a product such as ms * 0.001 * fs, truncated toward zero. Every ring needs
// at least one slot, so a count below 1 (or NaN, from an unusable sample rate) becomes 1, and a
// count beyond int32 is held at its maximum.
inline int32_t TruncatedSampleCount(double samples) noexcept {
    if (!(samples >= 1.0))
        return 1;
    return samples < 2147483647.0 ? static_cast<int32_t>(samples) : INT32_MAX;
}
