#pragma once

#include <cstring>

// Vector lanes for the engines' fast paths, and the choice between the baseline and the AVX2
// build of each fast path.
//
// Lane-wise arithmetic is plain IEEE arithmetic (four doubles or eight floats to a vector) and no
// FMA is enabled in any build, so each lane computes exactly what the scalar form would, and both
// builds give the same results.
//
// Helpers that pass lanes by value are internal and always inlined, so no call with the baseline
// vector ABI exists; the warning about that ABI is off in every file that includes this header.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace lanes {

typedef double Double4 __attribute__((vector_size(32)));
typedef long long Mask4 __attribute__((vector_size(32))); // a lane is on at -1 and off at 0
typedef float Float8 __attribute__((vector_size(32)));

[[gnu::always_inline]] inline Double4 Load(const double* p) noexcept {
    Double4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

[[gnu::always_inline]] inline void Store(double* p, Double4 v) noexcept {
    std::memcpy(p, &v, sizeof v);
}

[[gnu::always_inline]] inline Float8 Load(const float* p) noexcept {
    Float8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

[[gnu::always_inline]] inline void Store(float* p, Float8 v) noexcept {
    std::memcpy(p, &v, sizeof v);
}

// |v| in every lane: clearing the sign bit keeps all other bits, a NaN's included.
[[gnu::always_inline]] inline Double4 Abs(Double4 v) noexcept {
    return (Double4)((Mask4)v & 0x7fffffffffffffffLL);
}

// True when the AVX2 builds may run: the processor has AVX2, and the library was not built for
// the baseline instruction set alone (NIVOLUX_VECTOR_BASELINE_ONLY).
extern const bool kUseAvx2;

// A fast path is written once, as an always-inlined function, and built twice through Builds:
// Baseline for the baseline instruction set and Avx2 with four doubles to a register. Run calls
// the build that the processor supports. A fast path whose callees are not all inlined runs
// them in the baseline build, so each build should stay small enough for the inliner.
template <auto kBody> struct Builds;

template <class... Args, void (*kBody)(Args...) noexcept> struct Builds<kBody> {
    static void Baseline(Args... args) noexcept { kBody(args...); }
    [[gnu::target("avx2")]] static void Avx2(Args... args) noexcept { kBody(args...); }
    [[gnu::always_inline]] static void Run(Args... args) noexcept {
        if (kUseAvx2)
            Avx2(args...);
        else
            Baseline(args...);
    }
};

} // namespace lanes
