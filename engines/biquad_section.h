#pragma once

#include <cstdint>

// One second-order section in Direct Form I, designed from a filter type, a frequency, a Q and a
// gain. The coefficients are kept unnormalised: a0 is stored and every output is divided by it.
struct IBiquadSection {
    // Design types; 3 is not a design, and 5 and 6 are the same high shelf (the weighting bank
    // uses both numbers).
    static constexpr int32_t kHighPass = 0;
    static constexpr int32_t kLowPassDoubleRate = 1; // runs two steps per input sample
    static constexpr int32_t kBandPass = 2;
    static constexpr int32_t kLowShelf = 4;
    static constexpr int32_t kHighShelf = 5;
    static constexpr int32_t kHighShelfAlt = 6;

    // Added to the input and to the output of every step, so silence never decays into
    // denormal numbers.
    static constexpr double kGuard = 1e-24;

    double x1 = 0.0; // x[n-1], as stored with the guard added
    double x2 = 0.0; // x[n-2]
    double y1 = 0.0; // y[n-1]
    double y2 = 0.0; // y[n-2]
    int32_t type = 0;
    double b0 = 0.0, b1 = 0.0, b2 = 0.0;
    double a0 = 1.0, a1 = 0.0, a2 = 0.0;

    // Clears the state and designs the section at fs. A frequency above fs / 2 is moved to one
    // hertz below it. The band-pass ignores gainDb. An unknown type keeps the old coefficients.
    static void Design(IBiquadSection& s, int32_t type, double f0, double q, double gainDb,
                       double fs) noexcept;
    // Clears the state; the design stays.
    static void Reset(IBiquadSection& s) noexcept;

    static inline double Process(IBiquadSection& s, double x) noexcept {
        const double in = x + kGuard;
        const double y =
            (s.b0 * in + s.b1 * s.x1 + s.b2 * s.x2 - s.a1 * s.y1 - s.a2 * s.y2) / s.a0 + kGuard;
        if (s.type != kLowPassDoubleRate) {
            s.x2 = s.x1;
            s.x1 = in;
            s.y2 = s.y1;
            s.y1 = y;
            return y;
        }
        // The low-pass is designed for twice the rate: a second step with a zero input (which
        // still carries the guard) follows, and twice its output restores the passband level.
        const double y2 =
            (s.b0 * kGuard + s.b1 * in + s.b2 * s.x1 - s.a1 * y - s.a2 * s.y1) / s.a0 + kGuard;
        s.x2 = in;
        s.x1 = kGuard;
        s.y2 = y;
        s.y1 = y2;
        return 2.0 * y2;
    }
};
