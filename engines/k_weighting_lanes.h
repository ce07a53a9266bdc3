#pragma once

#include "engines/analog_prototype_section.h"
#include "engines/vector_lanes.h"

// The K-weighting stages of four channels side by side, for the loudness engines' fast paths:
// coefficients and state held in registers while a run of samples is filtered, channel c in
// lane c. Each lane computes exactly what IAnalogPrototypeSection::Run computes with the engine
// guard.
namespace klanes {

using lanes::Double4;
using lanes::Mask4;

struct KCoef {
    Double4 b0, b1, b2, a1, a2;
};
struct KState {
    Double4 x1, x2, y1, y2;
};

// One Direct Form I step with the guard on input and output. The designs' a0 is exactly 1 and
// y / 1 is y in every case, so the division by a0 is left out. With kMasked, lanes whose mask is
// 0 keep their state and pass their input on unfiltered.
template <bool kMasked>
[[gnu::always_inline]] inline Double4 KStage(const KCoef& k, KState& s, Double4 x,
                                             Mask4 active) noexcept {
    constexpr double kGuard = IAnalogPrototypeSection::kEngineGuard;
    const Double4 in = x + kGuard;
    const Double4 y = k.b0 * in + k.b1 * s.x1 + k.b2 * s.x2 - k.a1 * s.y1 - k.a2 * s.y2 + kGuard;
    if constexpr (kMasked) {
        const Double4 x1 = s.x1;
        const Double4 y1 = s.y1;
        s.x2 = active != 0 ? x1 : s.x2;
        s.x1 = active != 0 ? in : x1;
        s.y2 = active != 0 ? y1 : s.y2;
        s.y1 = active != 0 ? y : y1;
        return active != 0 ? y : x;
    } else {
        (void)active;
        s.x2 = s.x1;
        s.x1 = in;
        s.y2 = s.y1;
        s.y1 = y;
        return y;
    }
}

// The designs and state of sections[first .. first + 3] in lanes; lanes past `count` repeat the
// first section's design and start from silence.
[[gnu::always_inline]] inline void LoadSections(const IAnalogPrototypeSection* sections, int count,
                                                KCoef& k, KState& s) noexcept {
    for (int c = 0; c < 4; ++c) {
        const IAnalogPrototypeSection& d = sections[c < count ? c : 0];
        k.b0[c] = d.b0;
        k.b1[c] = d.b1;
        k.b2[c] = d.b2;
        k.a1[c] = d.a1;
        k.a2[c] = d.a2;
        s.x1[c] = c < count ? d.x1 : 0.0;
        s.x2[c] = c < count ? d.x2 : 0.0;
        s.y1[c] = c < count ? d.y1 : 0.0;
        s.y2[c] = c < count ? d.y2 : 0.0;
    }
}

[[gnu::always_inline]] inline void StoreSections(IAnalogPrototypeSection* sections, int count,
                                                 const KState& s) noexcept {
    for (int c = 0; c < count; ++c) {
        sections[c].x1 = s.x1[c];
        sections[c].x2 = s.x2[c];
        sections[c].y1 = s.y1[c];
        sections[c].y2 = s.y2[c];
    }
}

} // namespace klanes
