/*
 * Checks a bank of weighting filters against published curves, recorded design values and its own
 * block form. The curve tests turn a bank into an impulse response, read levels in dB from it and
 * compare each with two things: the number recorded for the design, closely, and the standard's
 * limits, loosely. Further tests rebuild single sections from their design parameters and check
 * output gains. The tests at the end compare banks with each other or with a fresh copy, so they
 * need no reference curve and run at more sample rates.
 */
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "engines/weighting_filter.h"
#include "frequency_response.h"
#include "run_checks.h"
#include "support/allocation_counter.h"

namespace {

// The order is tied to DesignPoint::db: CheckCurve uses one index for both.
constexpr double kRates[] = {44100.0, 48000.0, 96000.0};
constexpr double kNotMeasured = std::numeric_limits<double>::quiet_NaN(); // above fs / 2
constexpr double kUnbounded = 1000.0; // a tolerance side that the standard leaves open

// Gives the static Process the plain function shape that ImpulseResponse is handed along with a
// bank.
double Step(IWeightingFilter& f, double x) { return IWeightingFilter::Process(f, x); }

using runchecks::Bank;
using runchecks::Noise;

// One second of impulse response: every section has decayed far below the measuring accuracy.
std::vector<double> Impulse(int32_t type, double fs) {
    return testresponse::ImpulseResponse(Bank(type, fs), Step, static_cast<int32_t>(fs));
}

// Reference curves, normalised to 0 dB at 1 kHz: the IEC 61672-1 pole frequencies for A and C,
// and the classic B curve with its extra pole at 158.5 Hz.
double RawCurveDb(int32_t type, double f) {
    const double f1 = 20.598997, f2 = 107.65265, f3 = 737.86223, f4 = 12194.217, f5 = 158.48932;
    const double ff = f * f;
    // The part that the three curves share: the poles at f1 and f4. A adds poles at f2 and f3, B
    // adds one at f5, and C, which takes the default branch, adds none.
    const double common = f4 * f4 / ((ff + f1 * f1) * (ff + f4 * f4));
    switch (type) {
    case IWeightingFilter::kLeqA:
        return 20.0 * std::log10(common * ff * ff / std::sqrt((ff + f2 * f2) * (ff + f3 * f3)));
    case IWeightingFilter::kLeqB:
        return 20.0 * std::log10(common * ff * f / std::sqrt(ff + f5 * f5));
    default:
        return 20.0 * std::log10(common * ff);
    }
}

// The raw formulas carry an arbitrary offset. Subtracting the value at 1 kHz removes it, so the
// result at 1000.0 is exactly 0 for each type.
double StandardCurveDb(int32_t type, double f) {
    return RawCurveDb(type, f) - RawCurveDb(type, 1000.0);
}

// Both limits are stored as positive distances from the curve; the lower one gets its minus sign
// in CheckCurve.
struct Tolerance {
    double hz;
    double upDb;
    double downDb;
};

// IEC 61672-1 class 1 tolerance limits by nominal third-octave frequency (also applied to B).
constexpr Tolerance kClass1[] = {
    {10, 3.5, kUnbounded}, {12.5, 3.0, kUnbounded}, {16, 2.0, 4.0},    {20, 2.0, 2.0},
    {25, 2.0, 1.5},        {31.5, 1.5, 1.5},        {40, 1.0, 1.0},    {50, 1.0, 1.0},
    {63, 1.0, 1.0},        {80, 1.0, 1.0},          {100, 1.0, 1.0},   {125, 1.0, 1.0},
    {160, 1.0, 1.0},       {200, 1.0, 1.0},         {250, 1.0, 1.0},   {315, 1.0, 1.0},
    {400, 1.0, 1.0},       {500, 1.0, 1.0},         {630, 1.0, 1.0},   {800, 1.0, 1.0},
    {1000, 0.7, 0.7},      {1250, 1.0, 1.0},        {1600, 1.0, 1.0},  {2000, 1.0, 1.0},
    {2500, 1.0, 1.0},      {3150, 1.0, 1.0},        {4000, 1.0, 1.0},  {5000, 1.5, 1.5},
    {6300, 1.5, 2.0},      {8000, 1.5, 2.5},        {10000, 2.0, 3.0}, {12500, 2.0, 5.0},
    {16000, 2.5, 16.0},    {20000, 3.0, kUnbounded}};

struct NoiseWeightingPoint {
    double hz;
    double db; // relative to 1 kHz
    double upDb;
    double downDb;
};

// ITU-R 468 weighting curve with its tolerances. "Leq(M)" refers it to 2 kHz, where the curve
// stands at +5.6 dB. The standard pins 6.3 kHz without tolerance; the table's rounding of
// 0.05 dB is allowed there.
constexpr NoiseWeightingPoint kItu468[] = {
    {31.5, -29.9, 2.0, 2.0},  {63, -23.9, 1.4, 1.4},    {100, -19.8, 1.0, 1.0},
    {200, -13.8, 0.85, 0.85}, {400, -7.8, 0.7, 0.7},    {800, -1.9, 0.55, 0.55},
    {1000, 0.0, 0.5, 0.5},    {2000, 5.6, 0.5, 0.5},    {3150, 9.0, 0.5, 0.5},
    {4000, 10.5, 0.5, 0.5},   {5000, 11.7, 0.5, 0.5},   {6300, 12.2, 0.05, 0.05},
    {7100, 12.0, 0.2, 0.2},   {8000, 11.4, 0.4, 0.4},   {9000, 10.1, 0.6, 0.6},
    {10000, 8.1, 0.8, 0.8},   {12500, 0.0, 1.2, 1.2},   {14000, -5.3, 1.4, 1.4},
    {16000, -11.7, 1.6, 1.6}, {20000, -22.2, 2.0, 2.0}, {31500, -42.7, 2.8, kUnbounded}};
constexpr double kItu468At2kHz = 5.6;

// The rows have to stand in the same order as the tolerance table they are checked with, since the
// two are paired by index.
struct DesignPoint {
    double hz;
    double db[3]; // measured response of the bank at 44.1, 48 and 96 kHz
};

// What the designs give, measured once and kept here so that a changed design shows up. They are
// the banks' own numbers, not the curves: the tests below check them against the standards.
constexpr DesignPoint kDesignLeqA[] = {
    {10, -72.124, -72.124, -72.123},  {12.5, -65.239, -65.238, -65.237},
    {16, -57.984, -57.984, -57.983},  {20, -51.816, -51.816, -51.815},
    {25, -46.056, -46.056, -46.055},  {31.5, -40.516, -40.516, -40.515},
    {40, -35.209, -35.209, -35.208},  {50, -30.621, -30.621, -30.620},
    {63, -26.273, -26.273, -26.272},  {80, -22.245, -22.244, -22.244},
    {100, -18.912, -18.912, -18.911}, {125, -15.960, -15.960, -15.959},
    {160, -13.071, -13.071, -13.071}, {200, -10.739, -10.739, -10.739},
    {250, -8.625, -8.625, -8.625},    {315, -6.639, -6.639, -6.639},
    {400, -4.798, -4.798, -4.799},    {500, -3.286, -3.286, -3.287},
    {630, -1.950, -1.950, -1.952},    {800, -0.832, -0.833, -0.835},
    {1000, -0.030, -0.030, -0.033},   {1250, 0.555, 0.555, 0.552},
    {1600, 0.982, 0.982, 0.980},      {2000, 1.200, 1.201, 1.199},
    {2500, 1.280, 1.281, 1.280},      {3150, 1.225, 1.226, 1.226},
    {4000, 1.006, 1.010, 1.011},      {5000, 0.623, 0.629, 0.630},
    {6300, -0.012, -0.000, -0.001},   {8000, -1.001, -0.980, -0.985},
    {10000, -2.317, -2.282, -2.285},  {12500, -4.097, -4.045, -4.014},
    {16000, -6.646, -6.606, -6.468},  {20000, -9.251, -9.284, -9.179},
};

constexpr DesignPoint kDesignLeqB[] = {
    {10, -34.919, -34.919, -34.919}, {12.5, -31.229, -31.229, -31.229},
    {16, -27.254, -27.254, -27.254}, {20, -23.798, -23.798, -23.798},
    {25, -20.513, -20.513, -20.513}, {31.5, -17.336, -17.336, -17.336},
    {40, -14.329, -14.329, -14.329}, {50, -11.792, -11.792, -11.792},
    {63, -9.445, -9.445, -9.445},    {80, -7.318, -7.318, -7.318},
    {100, -5.604, -5.604, -5.604},   {125, -4.156, -4.156, -4.156},
    {160, -2.864, -2.864, -2.864},   {200, -1.964, -1.964, -1.964},
    {250, -1.291, -1.291, -1.291},   {315, -0.793, -0.793, -0.794},
    {400, -0.445, -0.445, -0.445},   {500, -0.230, -0.230, -0.230},
    {630, -0.088, -0.088, -0.088},   {800, -0.002, -0.002, -0.002},
    {1000, 0.038, 0.038, 0.038},     {1250, 0.045, 0.046, 0.047},
    {1600, 0.018, 0.018, 0.020},     {2000, -0.045, -0.044, -0.042},
    {2500, -0.155, -0.154, -0.150},  {3150, -0.342, -0.339, -0.334},
    {4000, -0.646, -0.642, -0.636},  {5000, -1.082, -1.074, -1.068},
    {6300, -1.751, -1.737, -1.734},  {8000, -2.762, -2.739, -2.740},
    {10000, -4.091, -4.055, -4.053}, {12500, -5.879, -5.826, -5.790},
    {16000, -8.433, -8.392, -8.251}, {20000, -11.040, -11.073, -10.964},
};

constexpr DesignPoint kDesignLeqC[] = {
    {10, -13.646, -13.646, -13.646}, {12.5, -10.711, -10.711, -10.711},
    {16, -7.939, -7.939, -7.939},    {20, -5.901, -5.901, -5.901},
    {25, -4.276, -4.276, -4.277},    {31.5, -2.977, -2.977, -2.977},
    {40, -1.982, -1.982, -1.982},    {50, -1.314, -1.314, -1.314},
    {63, -0.830, -0.830, -0.830},    {80, -0.495, -0.495, -0.495},
    {100, -0.288, -0.288, -0.288},   {125, -0.152, -0.152, -0.152},
    {160, -0.056, -0.056, -0.056},   {200, -0.002, -0.002, -0.002},
    {250, 0.033, 0.033, 0.033},      {315, 0.054, 0.054, 0.054},
    {400, 0.066, 0.066, 0.066},      {500, 0.070, 0.070, 0.070},
    {630, 0.068, 0.068, 0.068},      {800, 0.058, 0.059, 0.059},
    {1000, 0.041, 0.041, 0.042},     {1250, 0.011, 0.012, 0.013},
    {1600, -0.042, -0.041, -0.039},  {2000, -0.119, -0.118, -0.115},
    {2500, -0.239, -0.237, -0.234},  {3150, -0.431, -0.428, -0.423},
    {4000, -0.740, -0.735, -0.729},  {5000, -1.178, -1.170, -1.164},
    {6300, -1.848, -1.835, -1.831},  {8000, -2.861, -2.838, -2.839},
    {10000, -4.190, -4.154, -4.152}, {12500, -5.979, -5.925, -5.890},
    {16000, -8.533, -8.492, -8.350}, {20000, -11.140, -11.173, -11.064},
};

// The 31.5 kHz row can be measured at 96 kHz alone, because the other two rates end at 22.05 and
// 24 kHz. There the target is -42.7 - 5.6 = -48.3 dB, and -50.568 passes because the lower side is
// open.
constexpr DesignPoint kDesignLeqM[] = {
    {31.5, -35.679, -35.679, -35.846},
    {63, -29.659, -29.659, -29.826},
    {100, -25.646, -25.646, -25.813},
    {200, -19.628, -19.628, -19.794},
    {400, -13.617, -13.617, -13.783},
    {800, -7.636, -7.635, -7.797},
    {1000, -5.727, -5.726, -5.885},
    {2000, 0.044, 0.048, -0.087},
    {3150, 3.485, 3.488, 3.399},
    {4000, 5.023, 5.020, 4.972},
    {5000, 6.124, 6.106, 6.100},
    {6300, 6.629, 6.580, 6.585},
    {7100, 6.443, 6.370, 6.346},
    {8000, 5.753, 5.657, 5.576},
    {9000, 4.344, 4.243, 4.096},
    {10000, 2.237, 2.173, 2.008},
    {12500, -5.634, -5.291, -5.109},
    {14000, -11.295, -10.515, -9.991},
    {16000, -18.589, -17.200, -16.478},
    {20000, -26.858, -27.125, -28.039},
    {31500, kNotMeasured, kNotMeasured, -50.568},
};

// One row of a standard in the form CheckCurve needs, so that the IEC curves, computed from a
// formula, and the ITU curve, read from a table, go through the same check.
struct Limit {
    double standardDb;
    double upDb;
    double downDb;
};

// Measured to the documented design within 0.005 dB, and within the standard's tolerance.
void CheckCurve(int32_t type, const DesignPoint* design, const std::vector<Limit>& limits) {
    // The design pointer carries no length, and limits.size() rows are read through it. Callers
    // compare the two counts with ASSERT_EQ first, which ends the test before a short table could
    // be overrun.
    for (size_t r = 0; r < 3; ++r) {
        const double fs = kRates[r];
        // One response per rate serves the whole table; running the bank again for each frequency
        // would give the same samples.
        const std::vector<double> h = Impulse(type, fs);
        for (size_t i = 0; i < limits.size(); ++i) {
            const double hz = design[i].hz;
            // NaN marks a point above half the sample rate. It compares unequal even to itself, so
            // it needs isnan, and without the skip the checks below would fail on it.
            if (std::isnan(design[i].db[r]))
                continue;
            const double measured = testresponse::DbAt(h, fs, hz);
            const double deviation = measured - limits[i].standardDb;
            // The narrow check catches a changed design even where the standard is generous: at 16
            // kHz the class 1 limits would let the response fall by 16 dB.
            EXPECT_NEAR(measured, design[i].db[r], 0.005) << hz << " Hz at " << fs;
            EXPECT_LE(deviation, limits[i].upDb) << hz << " Hz at " << fs;
            EXPECT_GE(deviation, -limits[i].downDb) << hz << " Hz at " << fs;
        }
    }
}

// One weighting with its recorded table. The count travels with the pointer because the array's
// size is lost when it becomes a pointer.
struct CurveCase {
    const char* name;
    int32_t type;
    const DesignPoint* design;
    size_t count;
};

class IecCurveTest : public ::testing::TestWithParam<CurveCase> {};

TEST_P(IecCurveTest, MeetsClass1TolerancesAt44k48k96k) {
    const CurveCase& c = GetParam();
    ASSERT_EQ(c.count, std::size(kClass1));
    std::vector<Limit> limits;
    for (size_t i = 0; i < c.count; ++i) {
        // Exact comparison works because both tables spell the frequency with the same literal. It
        // guards the pairing by index: a row added to or moved in one table stops the test here.
        ASSERT_EQ(kClass1[i].hz, c.design[i].hz);
        limits.push_back(
            {StandardCurveDb(c.type, kClass1[i].hz), kClass1[i].upDb, kClass1[i].downDb});
    }
    CheckCurve(c.type, c.design, limits);
}

// The lambda makes the test names end in A, B or C where gtest would otherwise use an index. Such
// names have to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Weightings, IecCurveTest,
    ::testing::Values(CurveCase{"A", IWeightingFilter::kLeqA, kDesignLeqA, std::size(kDesignLeqA)},
                      CurveCase{"B", IWeightingFilter::kLeqB, kDesignLeqB, std::size(kDesignLeqB)},
                      CurveCase{"C", IWeightingFilter::kLeqC, kDesignLeqC, std::size(kDesignLeqC)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WeightingFilter, LeqMFollowsItu468ReferredTo2kHz) {
    ASSERT_EQ(std::size(kDesignLeqM), std::size(kItu468));
    std::vector<Limit> limits;
    for (size_t i = 0; i < std::size(kItu468); ++i) {
        // Same guard as for the IEC tables: a frequency that differs would pair a design value
        // with the wrong tolerance.
        ASSERT_EQ(kItu468[i].hz, kDesignLeqM[i].hz);
        limits.push_back({kItu468[i].db - kItu468At2kHz, kItu468[i].upDb, kItu468[i].downDb});
    }
    CheckCurve(IWeightingFilter::kLeqM, kDesignLeqM, limits);
}

// The published BS.1770 K-weighting at 48 kHz, evaluated directly from its coefficients.
double PublishedKWeightingDb(double f) {
    // z1 is one sample of delay at frequency f, a unit vector turned by -2 pi f / 48000, and z2 is
    // two samples. The 48000 stays fixed whatever rate the tested bank runs at, because the
    // coefficients hold for that rate only.
    const std::complex<double> z1 = std::polar(1.0, -2.0 * 3.141592653589793 * f / 48000.0);
    const std::complex<double> z2 = z1 * z1;
    const std::complex<double> shelf =
        (1.53512485958697 - 2.69169618940638 * z1 + 1.19839281085285 * z2) /
        (1.0 - 1.69065929318241 * z1 + 0.73248077421585 * z2);
    // The numerator is (1 - z1) squared, which is zero at 0 Hz. The logarithm would then be minus
    // infinity, so f has to be above 0.
    const std::complex<double> hp =
        (1.0 - 2.0 * z1 + z2) / (1.0 - 1.99004745483398 * z1 + 0.99007225036621 * z2);
    return 20.0 * std::log10(std::abs(shelf * hp));
}

// "BS1770" is the K-weighting lowered by 0.671 dB, and it keeps that curve at every rate.
TEST(WeightingFilter, Bs1770IsKWeightingAtEveryRate) {
    // The reference does not change with fs, so a bank that merely reused the 48 kHz coefficients
    // at 44.1 or 96 kHz would shift its curve along the frequency axis and miss it.
    for (double fs : kRates) {
        const std::vector<double> h = Impulse(IWeightingFilter::kBs1770, fs);
        for (double hz : {20.0, 50.0, 100.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 16000.0})
            EXPECT_NEAR(testresponse::DbAt(h, fs, hz), PublishedKWeightingDb(hz) - 0.671, 0.01)
                << hz << " Hz at " << fs;
    }
}

struct GainCase {
    int32_t type;
    double fs;
    double gain;
};

class GainTest : public ::testing::TestWithParam<GainCase> {};

// The gains are decibel values turned into factors: 0.92566 is -0.671 dB, the offset in the
// K-weighting test above. Type 6 is type 2 raised by 3 dB: 1.257477 * 1.412538 = 1.776233. Type 5
// depends on the rate, with 6.2 dB at 48 kHz and 6.3 dB at 88.2 and 384 kHz.
TEST_P(GainTest, OutputGainByType) {
    EXPECT_NEAR(Bank(GetParam().type, GetParam().fs).gain, GetParam().gain, 1e-15);
}

INSTANTIATE_TEST_SUITE_P(Types, GainTest,
                         ::testing::Values(GainCase{0, 48000.0, 1.0},
                                           GainCase{1, 48000.0, 0.9256568088074579},
                                           GainCase{2, 48000.0, 1.257476854367659},
                                           GainCase{3, 48000.0, 1.023292992280754},
                                           GainCase{4, 48000.0, 1.0115794542598986},
                                           GainCase{5, 48000.0, 2.0417379446695296},
                                           GainCase{5, 88200.0, 2.065380155810529},
                                           GainCase{5, 384000.0, 2.065380155810529},
                                           GainCase{6, 48000.0, 1.7762332682884383}));

// One section of a bank and the parameters it should have been designed from. slot is its index in
// the bank, and designType is the kind of section handed to IBiquadSection::Design, unrelated to
// the weighting in type.
struct SlotCase {
    int32_t type;
    double fs;
    int32_t slot;
    int32_t designType;
    double f0;
    double q;
    double gainDb;
};

class SlotTest : public ::testing::TestWithParam<SlotCase> {};

// The chain changes with the sample-rate band: where the top shelves sit and what they lift,
// where the low-pass corner lies, and for "Leq(M)" a third low-pass above 48 kHz.
TEST_P(SlotTest, DesignedForBand) {
    const SlotCase& c = GetParam();
    const IBiquadSection& got = Bank(c.type, c.fs).slots[c.slot];
    IBiquadSection want;
    // The expected section comes from the same Design function, so this test pins the parameters
    // chosen for each band and not the coefficient formulas. An error in Design itself would have
    // to show in the curve tests.
    IBiquadSection::Design(want, c.designType, c.f0, c.q, c.gainDb, c.fs);
    EXPECT_EQ(got.type, want.type);
    // Pointers to members let one check cover the six coefficients. The tolerance is relative for
    // large values and levels off at 1e-12 near zero, where a purely relative one would demand an
    // exact match.
    for (auto field : {&IBiquadSection::b0, &IBiquadSection::b1, &IBiquadSection::b2,
                       &IBiquadSection::a0, &IBiquadSection::a1, &IBiquadSection::a2})
        EXPECT_NEAR(got.*field, want.*field, 1e-12 * (1.0 + std::fabs(want.*field)));
}

// For types 2, 3, 4 and 6 the corners of slots 3 and 4 move with the rate: 0.416667 * fs and
// 0.4583335 * fs, so 48000 gives 20000.016 and 22000.008. The other corners are fixed frequencies
// within a band.
INSTANTIATE_TEST_SUITE_P(
    Bands, SlotTest,
    ::testing::Values(SlotCase{3, 44100.0, 3, 5, 18375.0147, 0.5, 0.0},
                      SlotCase{3, 44100.0, 4, 5, 20212.50735, 0.5, -1.2},
                      SlotCase{3, 44100.0, 5, 1, 12400.0, 0.48, 0.0},
                      SlotCase{3, 48000.0, 3, 5, 20000.016, 0.5, 0.5},
                      SlotCase{3, 48000.0, 4, 5, 22000.008, 0.5, -1.0},
                      SlotCase{3, 48000.0, 5, 1, 12600.0, 0.48, 0.0},
                      SlotCase{2, 96000.0, 3, 5, 40000.032, 0.5, 8.0},
                      SlotCase{2, 96000.0, 4, 5, 44000.016, 0.5, -3.0},
                      SlotCase{2, 96000.0, 5, 1, 12400.0, 0.5, 0.0},
                      SlotCase{4, 192000.0, 3, 5, 80000.064, 0.5, 10.0},
                      SlotCase{4, 192000.0, 4, 5, 88000.032, 0.5, 2.0},
                      SlotCase{4, 192000.0, 1, 0, 15.0, 0.41, 0.0},
                      SlotCase{6, 384000.0, 3, 5, 160000.128, 0.5, 0.0},
                      SlotCase{6, 384000.0, 4, 5, 176000.064, 0.5, 0.0},
                      SlotCase{6, 384000.0, 5, 1, 12400.0, 0.48, 0.0},
                      SlotCase{6, 384000.0, 0, 4, 30.0, 0.6, 2.0},
                      SlotCase{5, 48000.0, 1, 2, 7100.0, 0.5, 0.0},
                      SlotCase{5, 48000.0, 3, 1, 10800.0, 0.82, 0.0},
                      SlotCase{5, 48000.0, 4, 6, 12300.0, 0.7, -6.0},
                      SlotCase{5, 48000.0, 5, 5, 19000.0, 0.64, 8.0},
                      SlotCase{5, 48000.0, 6, 6, 16000.0, 0.7, 0.4},
                      SlotCase{5, 88200.0, 1, 2, 7700.0, 0.5, 0.0},
                      SlotCase{5, 88200.0, 4, 1, 10700.0, 0.8, 0.0},
                      SlotCase{5, 88200.0, 5, 5, 30000.0, 0.7, 24.0},
                      SlotCase{5, 88200.0, 6, 6, 15500.0, 0.7, 0.0},
                      SlotCase{5, 192000.0, 5, 5, 30000.0, 0.7, 12.0},
                      SlotCase{5, 192000.0, 6, 6, 15500.0, 0.7, 1.0},
                      // No design of its own above 192 kHz: the 96-192 kHz design serves there.
                      SlotCase{5, 384000.0, 4, 1, 10700.0, 0.8, 0.0},
                      SlotCase{5, 384000.0, 5, 5, 30000.0, 0.7, 12.0},
                      SlotCase{5, 384000.0, 6, 6, 15500.0, 0.7, 1.0}));

// Above 192 kHz "Leq(M)" keeps the curve it has at 192 kHz through the audio band.
TEST(WeightingFilter, LeqMAbove192kHzKeeps192kHzCurve) {
    // Each response is taken and read at its own rate. The two share their design frequencies but
    // not their coefficients, so they agree closely and not exactly, hence the 0.4 dB.
    const std::vector<double> h192 = Impulse(IWeightingFilter::kLeqM, 192000.0);
    const std::vector<double> h384 = Impulse(IWeightingFilter::kLeqM, 384000.0);
    for (const NoiseWeightingPoint& p : kItu468) {
        // Leaves out the 20 and 31.5 kHz rows; the comparison ends at 16 kHz.
        if (p.hz > 16000.0)
            continue;
        EXPECT_NEAR(testresponse::DbAt(h384, 384000.0, p.hz),
                    testresponse::DbAt(h192, 192000.0, p.hz), 0.4)
            << p.hz;
    }
}

TEST(WeightingFilter, NonePassesSamplesBitExactly) {
    std::vector<double> in = Noise(11, 1000);
    // Values that arithmetic tends to disturb: the sign of zero, subnormals that a flush to zero
    // would erase, and magnitudes whose squares overflow.
    in.insert(in.end(), {0.0, -0.0, 1e-310, -1e-310, 1e300, -1e300});
    for (double fs : {44100.0, 384000.0}) {
        IWeightingFilter f = Bank(IWeightingFilter::kNone, fs);
        for (double x : in) {
            const double y = IWeightingFilter::Process(f, x);
            // Compares the bits, because == would accept 0.0 in place of -0.0.
            ASSERT_EQ(std::memcmp(&x, &y, sizeof x), 0) << "seed 11, value " << x;
        }
        // Samples that are not finite are filtered as silence.
        for (double x :
             {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
              std::numeric_limits<double>::quiet_NaN()})
            EXPECT_EQ(IWeightingFilter::Process(f, x), 0.0) << x;
    }
}

// Mean square in dB. The input must not be empty, which would divide 0 by 0, and an all-zero
// signal gives minus infinity.
double LevelDb(const std::vector<double>& v) {
    double sum = 0.0;
    for (double x : v)
        sum += x * x;
    return 10.0 * std::log10(sum / static_cast<double>(v.size()));
}

class RateTest : public ::testing::TestWithParam<double> {};

TEST_P(RateTest, LeqAPlus3IsExactly3dBAboveLeqA) {
    const double fs = GetParam();
    IWeightingFilter a = Bank(IWeightingFilter::kLeqA, fs);
    IWeightingFilter a3 = Bank(IWeightingFilter::kLeqAPlus3, fs);
    std::vector<double> ya, ya3;
    // Both banks hear the same samples, so the noise's own level cancels in the difference and
    // what remains is the gain between them.
    for (double x : Noise(5, 20000)) {
        ya.push_back(IWeightingFilter::Process(a, x));
        ya3.push_back(IWeightingFilter::Process(a3, x));
    }
    EXPECT_NEAR(LevelDb(ya3) - LevelDb(ya), 3.0, 1e-9) << "seed 5";
}

// NaN input poisons the sections' state but nothing else; Reset brings back exactly what a
// fresh bank gives.
TEST_P(RateTest, ResetAfterNanRestoresFreshOutput) {
    const double fs = GetParam();
    const std::vector<double> in = Noise(3, 500);
    for (int32_t type = 0; type <= 6; ++type) {
        SCOPED_TRACE(type);
        IWeightingFilter fresh = Bank(type, fs);
        // A copy made before either bank has processed anything, so the two start with the same
        // settings and state.
        IWeightingFilter used = fresh;
        // Puts a finite, non-zero sample into the filter's past, so that a Reset that did nothing
        // would show in the comparison below.
        IWeightingFilter::Process(used, 0.3);
        const double filtered =
            IWeightingFilter::Process(used, std::numeric_limits<double>::quiet_NaN());
        EXPECT_TRUE(std::isfinite(filtered)); // the NaN is filtered as 0
        IWeightingFilter::Reset(used);
        // fresh has not been run until now, so it stands for a new bank. Equality is exact, as the
        // same operations on the same state have to give the same doubles.
        for (double x : in)
            ASSERT_EQ(IWeightingFilter::Process(used, x), IWeightingFilter::Process(fresh, x));
    }
}

TEST_P(RateTest, ProcessNeverAllocates) {
    // The banks, and the vector that holds them, are built before the counter exists, since
    // building them may allocate.
    std::vector<IWeightingFilter> banks;
    for (int32_t type = 0; type <= 6; ++type)
        banks.push_back(Bank(type, GetParam()));
    testsupport::AllocationCounter allocations;
    // Collects the outputs so that the calls have a use, and shows at the end that no bank ran off
    // to infinity or NaN.
    double sink = 0.0;
    for (int i = 0; i < 1000; ++i)
        for (IWeightingFilter& f : banks)
            sink += IWeightingFilter::Process(f, 0.25);
    EXPECT_EQ(allocations.Count(), 0u);
    EXPECT_TRUE(std::isfinite(sink));
}

TEST_P(RateTest, RunsOfFramesMatchProcessSampleBySample) {
    ExpectWeightingRunsMatchSamples(GetParam());
}

// The wider set of rates includes one below and several above those with recorded curves, 384 kHz
// among them, where "Leq(M)" has no design of its own.
INSTANTIATE_TEST_SUITE_P(Rates, RateTest,
                         ::testing::Values(22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0,
                                           384000.0));

} // namespace
