/*
 * Designs digital filter sections and checks them against values known from theory. Gains are read
 * in two ways: `ResponseDb` runs a section on an impulse, so guards and state take part, while
 * `Magnitude` evaluates the transfer function from the coefficients alone. Tests that compare
 * coefficients or the step-by-step recursion use exact equality, and measured gains get a small
 * tolerance. The later tests do the same for the K-weighting sections and also watch how both
 * kinds of section behave in long silence.
 */
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "engines/analog_prototype_section.h"
#include "engines/biquad_section.h"
#include "frequency_response.h"

namespace {

// `SectionDb` measures at this rate, so a section passed to it must have been designed at `kFs`
// too.
constexpr double kFs = 48000.0;

IBiquadSection Designed(int32_t type, double f0, double q, double gainDb, double fs) {
    IBiquadSection s;
    IBiquadSection::Design(s, type, f0, q, gainDb, fs);
    return s;
}

double BiquadStep(IBiquadSection& s, double x) { return IBiquadSection::Process(s, x); }

// The 48000 samples are one second at `kFs`. The response has to die away within that time,
// because whatever is left beyond the last sample is missing from the sum that gives the gain.
double SectionDb(const IBiquadSection& s, double f) {
    return testresponse::ResponseDb(s, BiquadStep, kFs, f, 48000);
}

// Compares the six coefficients exactly and leaves the filter state out. Two designs pass only if
// they come out bit for bit alike, not merely close.
void ExpectSameCoefficients(const IBiquadSection& a, const IBiquadSection& b) {
    EXPECT_EQ(a.b0, b.b0);
    EXPECT_EQ(a.b1, b.b1);
    EXPECT_EQ(a.b2, b.b2);
    EXPECT_EQ(a.a0, b.a0);
    EXPECT_EQ(a.a1, b.a1);
    EXPECT_EQ(a.a2, b.a2);
}

// One design and one frequency to measure it at. `gainDb` matters to the shelves only: the
// band-pass row passes 9 dB and still expects 0 dB at its peak.
struct ResponseCase {
    const char* name;
    int32_t type;
    double f0;
    double q;
    double gainDb;
    double probeHz;
    double expectedDb;
};

class BiquadResponseTest : public ::testing::TestWithParam<ResponseCase> {};

// The designs' defining points: corner gain Q of the high-pass, shelf plateaus, unity peak of
// the band-pass, unity passband of the double-rate low-pass.
TEST_P(BiquadResponseTest, HitsDesignPoint) {
    const ResponseCase& c = GetParam();
    const IBiquadSection s = Designed(c.type, c.f0, c.q, c.gainDb, kFs);
    EXPECT_NEAR(SectionDb(s, c.probeHz), c.expectedDb, 1e-6) << c.name;
}

// A high-pass has gain Q at its corner, so Q = 0.5 gives 20 log10(0.5), about -6.02 dB. The probes
// at 0 Hz and 24000 Hz are the two ends of the band at 48 kHz, where a shelf has fully reached its
// plateau.
INSTANTIATE_TEST_SUITE_P(
    Designs, BiquadResponseTest,
    ::testing::Values(ResponseCase{"high-pass corner", 0, 1000.0, 0.5, 0.0, 1000.0,
                                   20.0 * std::log10(0.5)},
                      ResponseCase{"high-pass top", 0, 1000.0, 0.5, 0.0, 24000.0, 0.0},
                      ResponseCase{"low-pass DC", 1, 12400.0, 0.48, 0.0, 0.0, 0.0},
                      ResponseCase{"band-pass peak", 2, 7100.0, 0.5, 9.0, 7100.0, 0.0},
                      ResponseCase{"low shelf DC", 4, 30.0, 0.6, 2.0, 0.0, 2.0},
                      ResponseCase{"low shelf top", 4, 30.0, 0.6, 2.0, 24000.0, 0.0},
                      ResponseCase{"high shelf top", 5, 12300.0, 0.7, -6.0, 24000.0, -6.0},
                      ResponseCase{"high shelf DC", 6, 12300.0, 0.7, -6.0, 0.0, 0.0}));

TEST(BiquadSection, FrequencyAboveHalfRateIsDesignedOneHertzBelow) {
    for (int32_t type : {0, 1, 2, 4, 5, 6}) {
        SCOPED_TRACE(type);
        // Half the rate is 24000 Hz, so a request for 30000 Hz must give the very coefficients of
        // 23999 Hz.
        ExpectSameCoefficients(Designed(type, 30000.0, 0.7, 3.0, kFs),
                               Designed(type, 23999.0, 0.7, 3.0, kFs));
    }
    // Exactly half the rate is not above it, so it is kept.
    for (int32_t type : {0, 1, 5}) {
        SCOPED_TRACE(type);
        // A difference in `a1` alone is enough to show that 24000 Hz was not moved to 23999 Hz.
        EXPECT_NE(Designed(type, 24000.0, 0.7, 3.0, kFs).a1,
                  Designed(type, 23999.0, 0.7, 3.0, kFs).a1);
    }
}

TEST(BiquadSection, DesignClearsStateAndUnknownTypeKeepsCoefficients) {
    IBiquadSection s = Designed(5, 12000.0, 0.7, 6.0, kFs);
    // Two samples are needed to fill both delays of input and output. After one, `x2` and `y2`
    // would still be zero and the checks below would prove nothing about them.
    IBiquadSection::Process(s, 0.7);
    IBiquadSection::Process(s, -0.2);
    const IBiquadSection before = s;
    // Type 3 has no design. The other arguments differ from the first call, so coefficients
    // computed from them would show up in the comparison.
    IBiquadSection::Design(s, 3, 500.0, 2.0, 1.0, kFs);
    ExpectSameCoefficients(s, before);
    EXPECT_EQ(s.x1, 0.0);
    EXPECT_EQ(s.x2, 0.0);
    EXPECT_EQ(s.y1, 0.0);
    EXPECT_EQ(s.y2, 0.0);
}

// A correction of 1 leaves the width given by the formula, a value above 1 widens the band and one
// below 1 narrows it.
struct BandPassCase {
    double relativeFrequency; // f0 / fs
    double correction;        // expected widening of the -3 dB band
};

class BandPassTest : public ::testing::TestWithParam<BandPassCase> {};

// Evaluates the transfer function at `w` radians per sample from the coefficients alone. It
// divides by the full denominator including `a0`, so the coefficients need not be normalised.
double Magnitude(const IBiquadSection& s, double w) {
    const std::complex<double> z1 = std::polar(1.0, -w);
    const std::complex<double> z2 = z1 * z1;
    return std::abs((s.b0 + s.b1 * z1 + s.b2 * z2) / (s.a0 + s.a1 * z1 + s.a2 * z2));
}

// Finds the frequency in (lo, hi) where the magnitude crosses the -3 dB edge.
double EdgeBetween(const IBiquadSection& s, double lo, double hi) {
    // Bisection that works for rising and falling edges alike, because it remembers on which side
    // of the edge `lo` started and keeps `lo` on that side. The interval must hold exactly one
    // crossing. The 200 halvings go beyond the resolution of a double, so the result is as exact
    // as the magnitude allows.
    const double edge = std::sqrt(0.5);
    const bool loInside = Magnitude(s, lo) > edge;
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        if ((Magnitude(s, mid) > edge) == loInside)
            lo = mid;
        else
            hi = mid;
    }
    return 0.5 * (lo + hi);
}

// The -3 dB band of the band-pass is 2 atan(sin(w0 / 2) / Q) wide, times the correction for the
// relative frequency; the peak at f0 has unity gain.
TEST_P(BandPassTest, BandwidthCarriesCorrection) {
    const double x = GetParam().relativeFrequency;
    const double q = 4.0;
    const IBiquadSection s = Designed(2, x * kFs, q, 0.0, kFs);
    const double w0 = 2.0 * 3.141592653589793 * x;
    EXPECT_NEAR(Magnitude(s, w0), 1.0, 1e-12);
    // The peak at `w0` parts the two edges: the upper one lies between `w0` and just under pi, the
    // lower one between almost zero and `w0`. For x = 0.1, `w0` is 0.628 and the formula gives 2
    // atan(0.309 / 4) = 0.154 radians per sample, with a correction of 1.
    const double width = EdgeBetween(s, w0, 3.14159) - EdgeBetween(s, 1e-6, w0);
    EXPECT_NEAR(width / (2.0 * std::atan(std::sin(w0 / 2.0) / q)), GetParam().correction, 1e-9)
        << "x = " << x;
}

// The correction climbs to 1.19 at 0.3 and then falls, to 0.79 at 0.46. The rows lie on both sides
// of that turn, including 0.31 just after it.
INSTANTIATE_TEST_SUITE_P(Corrections, BandPassTest,
                         ::testing::Values(BandPassCase{0.1, 1.0}, BandPassCase{0.2, 1.06},
                                           BandPassCase{0.27, 1.1545454545454545},
                                           BandPassCase{0.3, 1.19},
                                           BandPassCase{0.31, 1.1466666666666667},
                                           BandPassCase{0.35, 0.9952380952380952},
                                           BandPassCase{0.4, 0.8666666666666667},
                                           BandPassCase{0.46, 0.79}));

// At 0 dB numerator and denominator cancel, so the output equals the input up to rounding and the
// tiny guards, hence a tolerance instead of equality. Negative zero is tried as well because it
// compares equal to zero yet has a different sign bit.
TEST(BiquadSection, ZeroDbShelvesPassSignalUnchanged) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> sample(-1.0, 1.0);
    for (int32_t type : {4, 5, 6}) {
        for (double gainDb : {0.0, -0.0}) {
            SCOPED_TRACE(testing::Message() << "type " << type << " gain " << gainDb);
            IBiquadSection s = Designed(type, 12300.0, 0.7, gainDb, kFs);
            for (int i = 0; i < 1000; ++i) {
                const double x = sample(rng);
                ASSERT_NEAR(IBiquadSection::Process(s, x), x, 1e-14) << "seed 7, sample " << i;
            }
        }
    }
    // With a gain other than zero, types 5 and 6 still give identical coefficients.
    ExpectSameCoefficients(Designed(5, 19000.0, 0.64, 8.0, kFs),
                           Designed(6, 19000.0, 0.64, 8.0, kFs));
}

// A zero after every sample halves the mean level: an input of 1 becomes 1, 0, 1, 0 with mean 0.5.
// Doubling the output brings a steady input back to 1, and 2000 samples let the transient pass.
TEST(BiquadSection, DoubleRateLowPassSettlesAtInputLevel) {
    IBiquadSection s = Designed(1, 12400.0, 0.48, 0.0, kFs);
    double y = 0.0;
    for (int i = 0; i < 2000; ++i)
        y = IBiquadSection::Process(s, 1.0);
    EXPECT_NEAR(y, 1.0, 1e-12);
}

// The double-rate low-pass is the same section run at 2 fs on the input with a zero after every
// sample (each step with its guards), and it returns twice the output of the zero's step.
TEST(BiquadSection, DoubleRateLowPassRunsZeroStuffedInputAtTwiceTheRate) {
    IBiquadSection s = Designed(1, 12400.0, 0.48, 0.0, kFs);
    const double g = IBiquadSection::kGuard;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    // Reads the coefficients from `s` but keeps its own delays, so the two recursions share no
    // state. The guard goes into the stored input and output, not just the returned value. The
    // order of the terms matters, as the results are compared exactly.
    auto plainStep = [&](double x) {
        const double in = x + g;
        const double y = (s.b0 * in + s.b1 * x1 + s.b2 * x2 - s.a1 * y1 - s.a2 * y2) / s.a0 + g;
        x2 = x1;
        x1 = in;
        y2 = y1;
        y1 = y;
        return y;
    };
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> sample(-1.0, 1.0);
    for (int i = 0; i < 500; ++i) {
        const double x = sample(rng);
        // The sample must go in before the zero. Its own output is dropped, yet the call is needed
        // to advance the delays.
        plainStep(x);
        const double expected = 2.0 * plainStep(0.0);
        ASSERT_EQ(IBiquadSection::Process(s, x), expected) << "seed 9, sample " << i;
    }
    // The last step took in a zero, so the newest stored input is exactly the guard.
    EXPECT_EQ(s.x1, g);
    EXPECT_EQ(s.y1, y1);
    EXPECT_EQ(s.y2, y2);
}

// Zero does not count as subnormal. A filter that died down to exactly zero would pass this check,
// which is why the tests below also set a lower bound on the output.
bool IsSubnormal(double v) { return std::fpclassify(v) == FP_SUBNORMAL; }

// After a signal dies away, the guards hold every value at a constant of the guard's order
// (scaled by the section's DC feedback) instead of letting it decay through the denormal range.
TEST(FilterSections, SilenceNeverDecaysIntoDenormals) {
    std::vector<IBiquadSection> sections = {
        Designed(0, 30.0, 0.4, 0.0, kFs), Designed(1, 10800.0, 0.82, 0.0, kFs),
        Designed(2, 7100.0, 0.5, 0.0, kFs), Designed(4, 10.0, 0.6, -4.0, kFs),
        Designed(5, 19000.0, 0.64, 8.0, kFs)};
    for (IBiquadSection& s : sections) {
        SCOPED_TRACE(s.type);
        IBiquadSection::Process(s, 0.9);
        double y = 0.0;
        double previous = 0.0;
        // 400000 samples are about 8.3 s at 48 kHz. The delays are checked along with the output,
        // since a subnormal stored there would slow the next steps just as much.
        for (int i = 0; i < 400000; ++i) {
            previous = y;
            y = IBiquadSection::Process(s, 0.0);
            ASSERT_FALSE(IsSubnormal(y) || IsSubnormal(s.y2) || IsSubnormal(s.x2)) << i;
        }
        EXPECT_GT(std::fabs(y), 1e-26);
        EXPECT_LT(std::fabs(y), 1e-18);
        // The last two outputs must agree to one part in a million, so the output has settled and
        // is no longer decaying.
        EXPECT_NEAR(y, previous, std::fabs(y) * 1e-6);
    }
    IAnalogPrototypeSection hp;
    IAnalogPrototypeSection::DesignKHighPass(hp, kFs);
    IAnalogPrototypeSection::Run(hp, 0.9, IAnalogPrototypeSection::kEngineGuard);
    double y = 0.0;
    for (int i = 0; i < 400000; ++i) {
        y = IAnalogPrototypeSection::Run(hp, 0.0, IAnalogPrototypeSection::kEngineGuard);
        ASSERT_FALSE(IsSubnormal(y) || IsSubnormal(hp.y2)) << i;
    }
    EXPECT_GT(std::fabs(y), 1e-27);
    EXPECT_LT(std::fabs(y), 1e-18);
}

// At 48 kHz the K-weighting sections reproduce the published BS.1770 coefficients (the
// high-pass gain above 1 exactly offsets its normalisation, so its b0 comes out at 1).
TEST(KWeighting, At48kHzMatchesPublishedCoefficients) {
    IAnalogPrototypeSection shelf;
    IAnalogPrototypeSection hp;
    IAnalogPrototypeSection::DesignKShelf(shelf, 48000.0);
    IAnalogPrototypeSection::DesignKHighPass(hp, 48000.0);
    EXPECT_NEAR(shelf.b0, 1.53512485958697, 1e-9);
    EXPECT_NEAR(shelf.b1, -2.69169618940638, 1e-9);
    EXPECT_NEAR(shelf.b2, 1.19839281085285, 1e-9);
    EXPECT_NEAR(shelf.a1, -1.69065929318241, 1e-9);
    EXPECT_NEAR(shelf.a2, 0.73248077421585, 1e-9);
    // The numerator 1, -2, 1 adds up to zero, so the high-pass blocks DC.
    // `PrototypeGainsHoldAtBandEdges` relies on this for its limit at 0 Hz.
    EXPECT_NEAR(hp.b0, 1.0, 1e-9);
    EXPECT_NEAR(hp.b1, -2.0, 1e-9);
    EXPECT_NEAR(hp.b2, 1.0, 1e-9);
    EXPECT_NEAR(hp.a1, -1.99004745483398, 1e-9);
    EXPECT_NEAR(hp.a2, 0.99007225036621, 1e-9);
    EXPECT_EQ(shelf.a0, 1.0);
    EXPECT_EQ(hp.a0, 1.0);
    EXPECT_DOUBLE_EQ(hp.k2, hp.k * hp.k);
    EXPECT_DOUBLE_EQ(hp.d, 1.0 + hp.k / hp.q + hp.k2);
}

class KWeightingRateTest : public ::testing::TestWithParam<double> {};

// `Run` takes the guard as a third argument, while `ResponseDb` calls its step with only the
// section and the sample. This binds the guard.
double RunEngineGuard(IAnalogPrototypeSection& s, double x) {
    return IAnalogPrototypeSection::Run(s, x, IAnalogPrototypeSection::kEngineGuard);
}

// The analog prototype's low and high gains hold at DC and half the rate at every rate.
TEST_P(KWeightingRateTest, PrototypeGainsHoldAtBandEdges) {
    const double fs = GetParam();
    IAnalogPrototypeSection shelf;
    IAnalogPrototypeSection hp;
    IAnalogPrototypeSection::DesignKShelf(shelf, fs);
    IAnalogPrototypeSection::DesignKHighPass(hp, fs);
    // One second of response at each rate. The rates listed are whole numbers, so the cast drops
    // nothing.
    const int32_t n = static_cast<int32_t>(fs);
    EXPECT_NEAR(testresponse::ResponseDb(shelf, RunEngineGuard, fs, 0.0, n), 0.0, 1e-9);
    EXPECT_NEAR(testresponse::ResponseDb(shelf, RunEngineGuard, fs, fs / 2.0, n),
                20.0 * std::log10(IAnalogPrototypeSection::kShelfVh), 1e-9);
    EXPECT_NEAR(testresponse::ResponseDb(hp, RunEngineGuard, fs, fs / 2.0, n),
                20.0 * std::log10(IAnalogPrototypeSection::kHighPassVh), 1e-9);
    // Only an upper limit makes sense here: the sum is a rounding residue, and if it came out as
    // exactly zero the logarithm would give minus infinity, which still passes.
    EXPECT_LT(testresponse::ResponseDb(hp, RunEngineGuard, fs, 0.0, n), -100.0);
    EXPECT_EQ(shelf.fs, fs);
    EXPECT_EQ(shelf.f0, IAnalogPrototypeSection::kShelfF0);
}

INSTANTIATE_TEST_SUITE_P(Rates, KWeightingRateTest,
                         ::testing::Values(22050.0, 44100.0, 48000.0, 96000.0, 192000.0));

} // namespace
