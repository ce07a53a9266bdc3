#pragma once

#include <cstdint>

#include "engines/analog_prototype_section.h"
#include "engines/biquad_section.h"

// The pre-filter of the RMS measurement: a chain of second-order sections and an output gain,
// chosen by the weighting type and designed per sample-rate band. One bank runs per input channel.
struct IWeightingFilter {
    // Weighting types, in the order of the "RMS Weighting Filer Mode" values.
    static constexpr int32_t kNone = 0;      // "---"
    static constexpr int32_t kBs1770 = 1;    // "BS1770"
    static constexpr int32_t kLeqA = 2;      // "Leq(A)"
    static constexpr int32_t kLeqB = 3;      // "Leq(B)"
    static constexpr int32_t kLeqC = 4;      // "Leq(C)"
    static constexpr int32_t kLeqM = 5;      // "Leq(M)"
    static constexpr int32_t kLeqAPlus3 = 6; // "Leq(A)+3"
    static constexpr int32_t kNumSlots = 7;

    IAnalogPrototypeSection shelf;    // K-weighting shelf ("BS1770" only)
    IAnalogPrototypeSection highPass; // K-weighting high-pass ("BS1770" only)
    IBiquadSection slots[kNumSlots];  // S0 .. S6 of the other types
    int32_t type = kNone;
    double gain = 1.0; // linear output gain

    // Stores the type and designs the chain and the output gain for fs.
    static void Init(IWeightingFilter& f, int32_t type, double fs) noexcept;
    // Clears the state of every section; designs and gain stay.
    static void Reset(IWeightingFilter& f) noexcept;
    // Filters one sample; "---" (and any unknown type) returns it unchanged. A sample that is
    // not finite is filtered as 0, so it never reaches the sections' state.
    static double Process(IWeightingFilter& f, double x) noexcept;
    // A run of frames through the banks whose bit is set in `channels` (bit c for banks[c], c
    // below 6), side by side: out[c][i] is what Process(banks[c], in[c][i]) gives, in turn for
    // every i. The other banks are left as they are.
    static void ProcessFrames(IWeightingFilter* banks, uint32_t channels, const double* const* in,
                              double* const* out, int32_t frames) noexcept;
};
