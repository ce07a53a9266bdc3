/*
 * Computes the coefficients of a second-order section from three gains, a frequency and a Q; both
 * K-weighting stages share this one calculation and differ only in their constants.
 */
#include "engines/analog_prototype_section.h"

#include <cmath>

namespace {
constexpr double kPi = 3.141592653589793;
}

void IAnalogPrototypeSection::Reset(IAnalogPrototypeSection& s) noexcept {
    s.x1 = 0.0;
    s.x2 = 0.0;
    s.y1 = 0.0;
    s.y2 = 0.0;
}

void IAnalogPrototypeSection::Design(IAnalogPrototypeSection& s, double f0, double vb, double vl,
                                     double vh, double q, double fs) noexcept {
    Reset(s);
    s.fs = fs;
    s.f0 = f0;
    s.vb = vb;
    s.vl = vl;
    s.vh = vh;
    s.q = q;
    s.k = std::tan(f0 * kPi / fs);
    s.k2 = s.k * s.k;
    s.d = s.k / q + s.k2 + 1.0;
    s.a0 = 1.0;
    s.a1 = 2.0 * (s.k2 - 1.0) / s.d;
    s.a2 = (s.k2 - s.k / q + 1.0) / s.d;
    // Dividing by d makes a0 exactly 1. The sums then fix the ends of the response: the gain is vl
    // at zero frequency and vh at half the sample rate.
    s.b0 = (vl * s.k2 + vb * s.k / q + vh) / s.d;
    s.b1 = 2.0 * (vl * s.k2 - vh) / s.d;
    s.b2 = (vl * s.k2 - vb * s.k / q + vh) / s.d;
}

void IAnalogPrototypeSection::DesignKShelf(IAnalogPrototypeSection& s, double fs) noexcept {
    Design(s, kShelfF0, kShelfVb, kShelfVl, kShelfVh, kShelfQ, fs);
}

void IAnalogPrototypeSection::DesignKHighPass(IAnalogPrototypeSection& s, double fs) noexcept {
    Design(s, kHighPassF0, kHighPassVb, kHighPassVl, kHighPassVh, kHighPassQ, fs);
}
