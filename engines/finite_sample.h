#pragma once

#include <cfloat>
#include <cmath>

// A sample that is not a finite number (NaN or an infinity, as a faulty source ahead of the
// meter may deliver) is measured as silence: in a filter, a window sum or a peak it would
// otherwise stay until the next reset and stop the measurement. The comparison compiles to a
// mask without a branch, and every finite sample passes unchanged, bit for bit.
[[gnu::always_inline]] inline double FiniteSample(double x) noexcept {
    return std::fabs(x) <= DBL_MAX ? x : 0.0;
}
