/*
 * Designs the coefficients that the per-sample step in the header runs with. Design clears the
 * history, limits the frequency and then fills in the coefficients for the chosen type. The
 * band-pass has its own longer calculation, which also sets the gain at half the sample rate,
 * while the other types use closed formulas in the sine and cosine of the design frequency.
 */
#include "engines/biquad_section.h"

#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

// Bandwidth correction of the band-pass by relative frequency x = f0 / fs: the digital design
// narrows towards half the sample rate, and these segments widen it back. Every later test that
// holds overrides the earlier ones.
double BandwidthCorrection(double x) {
    // Up to 0.125 there is no correction. The tests must stay in ascending order: x = 0.3 passes
    // the first three, and the third gives 1.22 - 0.006 * 5 = 1.19. Neighbouring segments meet at
    // their limits, so the bandwidth does not jump.
    double k = 1.0;
    if (x > 0.125)
        k = 1.0 + (x - 0.125) * 0.8000000000000007;
    if (x > 0.25)
        k = 1.1 + (x - 0.25) * 2.7272727272727257;
    if (x > 0.294)
        k = 1.22 - (x - 0.294) * 5.0;
    if (x > 0.306)
        k = 1.16 - (x - 0.306) * 3.3333333333333335;
    if (x > 0.312)
        k = 1.14 - (x - 0.312) * 3.8095238095238075;
    if (x > 0.375)
        k = 0.9 - (x - 0.375) * 1.3333333333333328;
    if (x > 0.45)
        k = 0.8 - (x - 0.45) * 1.000000000000001;
    if (x > 0.5)
        k = 0.75;
    return k;
}

// Digital peaking design with reference gain 0, peak gain 1 and band-edge gain sqrt(0.5): a
// band-pass whose -3 dB edges match those of the analog prototype.
void DesignBandPass(IBiquadSection& s, double f0, double q, double fs, double w0) {
    const double g0 = 0.0;
    const double g = 1.0;
    const double gb2 = 0.5;
    const double dw = 2.0 * std::atan(std::sin(w0 / 2.0) / q) * BandwidthCorrection(f0 / fs);

    // With the gains above this is 0.5; the fallback would only matter for a peak gain close to
    // the band-edge gain, where the divisions by f would blow up.
    double f = std::fabs(g * g - gb2);
    if (f < 0.001)
        f = 1.0;
    const double g00 = std::fabs(g * g - g0 * g0);
    const double f00 = std::fabs(gb2 - g0 * g0);

    const double pi2 = kPi * kPi;
    const double dist = (w0 * w0 - pi2) * (w0 * w0 - pi2);
    const double g1Squared =
        (g * g * f00 * pi2 * dw * dw / f + g0 * g0 * dist) / (f00 * pi2 * dw * dw / f + dist);
    // The gain at half the sample rate. It approaches 1 as w0 nears pi, because dist then shrinks
    // to zero.
    const double g1 = std::sqrt(g1Squared);

    const double g01 = std::fabs(g * g - g0 * g1);
    const double g11 = std::fabs(g * g - g1 * g1);
    const double f01 = std::fabs(gb2 - g0 * g1);
    const double f11 = std::fabs(gb2 - g1 * g1);

    const double t = std::tan(w0 / 2.0);
    const double w2 = std::sqrt(g11 / g00) * t * t;
    const double bigDw = (1.0 + std::sqrt(f00 / f11) * w2) * std::tan(dw / 2.0);

    const double c = f11 * bigDw * bigDw - 2.0 * w2 * (f01 - std::sqrt(f00 * f11));
    const double d = 2.0 * w2 * (g01 - std::sqrt(g00 * g11));
    const double a = std::sqrt((c + d) / f);
    const double b = std::sqrt((g * g * c + gb2 * d) / f);

    const double sum = 1.0 + w2 + a;
    // Since g0 is 0, b0 + b1 + b2 is 0 and a constant input is blocked. At half the sample rate
    // the sums leave exactly g1.
    s.b0 = (g1 + g0 * w2 + b) / sum;
    s.b1 = -2.0 * (g1 - g0 * w2) / sum;
    s.b2 = (g1 - b + g0 * w2) / sum;
    s.a0 = 1.0;
    s.a1 = -2.0 * (1.0 - w2) / sum;
    s.a2 = (1.0 + w2 - a) / sum;
}

} // namespace

void IBiquadSection::Reset(IBiquadSection& s) noexcept {
    s.x1 = 0.0;
    s.x2 = 0.0;
    s.y1 = 0.0;
    s.y2 = 0.0;
}

void IBiquadSection::Design(IBiquadSection& s, int32_t type, double f0, double q, double gainDb,
                            double fs) noexcept {
    // History gathered with the old coefficients must not run into the new ones.
    Reset(s);
    s.type = type;
    // Keeps w0 below pi for such frequencies: at 48000 Hz, 30000 becomes 23999.
    if (f0 > fs * 0.5)
        f0 = fs * 0.5 - 1.0;
    const double w0 = f0 * kTwoPi / fs;

    switch (type) {
    case kHighPass: {
        const double alpha = std::sin(w0) / (2.0 * q);
        const double c = std::cos(w0);
        s.b0 = (1.0 + c) / 2.0;
        s.b1 = -(1.0 + c);
        s.b2 = (1.0 + c) / 2.0;
        s.a0 = 1.0 + alpha;
        s.a1 = -2.0 * c;
        s.a2 = 1.0 - alpha;
        break;
    }
    case kLowPassDoubleRate: {
        // Half the angle, because the section runs at twice the rate: 12000 Hz at 48000 Hz gives
        // pi / 4 instead of pi / 2.
        const double w = w0 * 0.5;
        const double alpha = std::sin(w) / (2.0 * q);
        const double c = std::cos(w);
        s.b0 = (1.0 - c) / 2.0;
        s.b1 = 1.0 - c;
        s.b2 = (1.0 - c) / 2.0;
        s.a0 = 1.0 + alpha;
        s.a1 = -2.0 * c;
        s.a2 = 1.0 - alpha;
        break;
    }
    case kBandPass:
        DesignBandPass(s, f0, q, fs, w0);
        break;
    case kLowShelf: {
        // This is the square root of the shelf's linear gain, which reaches a * a at zero
        // frequency: 6 dB gives a of about 1.41 and a gain of about 2.
        const double a = std::pow(10.0, gainDb / 40.0);
        const double alpha = std::sin(w0) / (2.0 * q);
        const double c = std::cos(w0);
        const double sa = 2.0 * std::sqrt(a) * alpha;
        s.b0 = a * ((a + 1.0) - (a - 1.0) * c + sa);
        s.b1 = 2.0 * a * ((a - 1.0) - (a + 1.0) * c);
        s.b2 = a * ((a + 1.0) - (a - 1.0) * c - sa);
        s.a0 = (a + 1.0) + (a - 1.0) * c + sa;
        s.a1 = -2.0 * ((a - 1.0) + (a + 1.0) * c);
        s.a2 = (a + 1.0) + (a - 1.0) * c - sa;
        break;
    }
    case kHighShelf:
    case kHighShelfAlt: {
        const double a = std::pow(10.0, gainDb / 40.0);
        const double alpha = std::sin(w0) / (2.0 * q);
        const double c = std::cos(w0);
        const double sa = 2.0 * std::sqrt(a) * alpha;
        // The mirror image of the low shelf: gain 1 at zero frequency and a * a at half the sample
        // rate.
        s.b0 = a * ((a + 1.0) + (a - 1.0) * c + sa);
        s.b1 = -2.0 * a * ((a - 1.0) + (a + 1.0) * c);
        s.b2 = a * ((a + 1.0) + (a - 1.0) * c - sa);
        s.a0 = (a + 1.0) - (a - 1.0) * c + sa;
        s.a1 = 2.0 * ((a - 1.0) - (a + 1.0) * c);
        s.a2 = (a + 1.0) - (a - 1.0) * c - sa;
        break;
    }
    default:
        break;
    }
}
