/*
 * Tests a true-peak detector against settled values, a plainly written reference and its own block
 * form. Init picks the factor, taps and gain from the sample rate; Process then takes one sample,
 * leaves its result in output and keeps the largest so far in runningMax. The reference takes its
 * settings from a detector that Init has already set up, so both run the same filter and their
 * results can be compared exactly. After Reset a detector has to behave like a freshly initialised
 * one, even when it was fed NaN or infinities.
 */
#include "engines/true_peak_detector.h"

#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

// The detector written the plain way: one 48-entry ring that receives every scaled input once
// per phase, and each phase sum read straight from it.
struct PlainDetector {
    // Borrowed from the configured detector, so the tap storage has to outlive this struct.
    const double* taps = nullptr;
    int factor = 1;
    double gain = 1.0;
    double ring[48] = {};
    int position = 0;
    double runningMax = 0.0;

    explicit PlainDetector(const ITruePeakDetector& configured)
        : taps(configured.taps), factor(configured.factor), gain(configured.gain) {}

    // Each input fills factor neighbouring slots, so ring[position - p] is the newest input in
    // phase p, and factor slots further back lies the input before it. Phase p pairs those inputs
    // with taps 47 - p, 47 - p - factor and so on: at factor 4, phase 1 uses taps 46, 42, ..., 2,
    // twelve products. The result is the larger of the strongest phase and the raw sample, times
    // gain; at factor 1 the filter is skipped.
    double Process(double x) {
        double out = 0.0;
        double v = std::fabs(x);
        if (factor > 1) {
            const double s = x * factor;
            for (int p = 0; p < factor; ++p) {
                ring[position] = s;
                double y = 0.0;
                // The ring index can go below zero, and % keeps the sign in C++: position 0, phase
                // 0, j 1 at factor 4 gives -4, which the added 48 turns into slot 44.
                for (int j = 0; 47 - p - j * factor >= 0; ++j)
                    y += taps[47 - p - j * factor] *
                         ring[((position - p - j * factor) % 48 + 48) % 48];
                position = (position + 1) % 48;
                out = std::max(out, std::fabs(y));
            }
            v = out;
        }
        const double output = std::max(v, std::fabs(x)) * gain;
        runningMax = std::max(runningMax, output);
        return output;
    }
};

struct RateCase {
    double sampleRate;
    int32_t factor;
    double tapSum;
    // The output follows the strongest phase, and at factor 4 the phases' tap sums differ, so a
    // constant 1.0 settles at 1.0145 and not at 1.0.
    double constantOutput;  // output for a long constant input of 1.0
    double quarterRateSine; // a sine at fs / 4 with 45 degrees of phase
};

class TruePeakRateTest : public ::testing::TestWithParam<RateCase> {};

TEST_P(TruePeakRateTest, FactorTableAndSettledValues) {
    const RateCase& c = GetParam();
    ITruePeakDetector d;
    ITruePeakDetector::Init(d, c.sampleRate);
    EXPECT_EQ(d.factor, c.factor);
    EXPECT_NEAR(d.tapSum, c.tapSum, 1e-15);

    // A hundred samples go well past the filter's length: 48 taps span 12 inputs at factor 4 and
    // 24 at factor 2.
    for (int i = 0; i < 100; ++i)
        ITruePeakDetector::Process(d, 1.0);
    EXPECT_NEAR(d.output, c.constantOutput, 1e-13);

    // The constant input left at least 1.0 in runningMax, which would hide the 0.94 expected at
    // factor 2.
    ITruePeakDetector::Reset(d);
    const double a = 0.7071;
    const double pattern[4] = {a, a, -a, -a};
    for (int i = 0; i < 400; ++i)
        ITruePeakDetector::Process(d, pattern[i % 4]);
    EXPECT_NEAR(d.runningMax.load(), c.quarterRateSine, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Rates, TruePeakRateTest,
                         ::testing::Values(RateCase{44100.0, 4, 3.94921875, 1.01446587537092, 1.02},
                                           RateCase{48000.0, 4, 3.94921875, 1.01446587537092, 1.02},
                                           RateCase{88200.0, 2, 3.958600850717981, 1.0, 0.94},
                                           RateCase{96000.0, 2, 3.958600850717981, 1.0, 0.94},
                                           RateCase{96000.9, 2, 3.958600850717981, 1.0, 0.94},
                                           RateCase{176400.0, 1, 1.0, 1.0, 0.7071},
                                           RateCase{192000.0, 1, 1.0, 1.0, 0.7071}));

TEST(TruePeakDetector, ImpulseShowsRawSampleFirstThenInterpolatedPeak) {
    ITruePeakDetector d;
    ITruePeakDetector::Init(d, 48000.0);
    ITruePeakDetector::Process(d, 1.0);
    // So far the impulse has met just taps 47 to 44, too small to beat the raw sample. The raw
    // sample is scaled by the gain as well, so 1.0 reads about 0.253.
    EXPECT_DOUBLE_EQ(d.output, 1.0 / 3.94921875);
    double later = 0.0;
    for (int i = 0; i < 20; ++i) {
        ITruePeakDetector::Process(d, 0.0);
        later = std::max(later, d.output);
    }
    EXPECT_NEAR(later, 4.0 * 0.97216796875 / 3.94921875, 1e-15); // about 0.985
}

TEST(TruePeakDetector, MatchesThePlainRingSampleForSample) {
    for (double rate : {48000.0, 96000.0, 192000.0}) {
        const uint32_t seed = 1234;
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> dist(-1.0, 1.0);
        ITruePeakDetector d;
        ITruePeakDetector::Init(d, rate);
        // Built after Init, because the constructor copies factor and gain as they stand at that
        // moment.
        PlainDetector plain(d);
        for (int i = 0; i < 5000; ++i) {
            const double x = dist(rng);
            ITruePeakDetector::Process(d, x);
            const double expected = plain.Process(x);
            ASSERT_EQ(d.output, expected) << "rate " << rate << " sample " << i << " seed " << seed;
        }
        EXPECT_EQ(d.runningMax.load(), plain.runningMax);
    }
}

// Runs of every length around the history's and the vectors' sizes, a loud stretch whose
// scaled sums overflow, and the largest finite samples, against Process sample by sample.
TEST(TruePeakDetector, RunsOfSamplesMatchProcessSampleBySample) {
    const uint32_t seed = 99;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> in(3000);
    for (double& x : in)
        x = dist(rng);
    // With the run lengths below, this stretch crosses run boundaries: samples 1000 to 1007 end a
    // run of 129, 1008 is a run of its own and 1009 opens a run of 3.
    for (int i = 1000; i < 1010; ++i)
        in[static_cast<size_t>(i)] = (i % 2 ? 1.0 : -1.0) * std::numeric_limits<double>::max();
    for (double rate : {44100.0, 48000.0}) {
        ITruePeakDetector runs;
        ITruePeakDetector::Init(runs, rate);
        ITruePeakDetector plain;
        ITruePeakDetector::Init(plain, rate);
        // An output is a scaled magnitude, so a slot still at -1.0 shows a sample that the run did
        // not write.
        std::vector<double> out(in.size(), -1.0);
        // One round of lengths covers 504 samples, and the last run is cut to the 105 that remain.
        // 11, 12 and 13 straddle the 12 inputs that the filter spans at factor 4.
        const int lengths[] = {1, 3, 4, 11, 12, 13, 64, 65, 200, 2, 129};
        for (size_t start = 0, k = 0; start < in.size(); ++k) {
            const int n = std::min<int>(lengths[k % 11], static_cast<int>(in.size() - start));
            ITruePeakDetector::ProcessFourTimesRun(runs, in.data() + start, n, out.data() + start);
            for (int i = 0; i < n; ++i) {
                ITruePeakDetector::Process(plain, in[start + static_cast<size_t>(i)]);
                ASSERT_EQ(out[start + static_cast<size_t>(i)], plain.output)
                    << "rate " << rate << ", sample " << start + static_cast<size_t>(i) << ", seed "
                    << seed;
            }
            start += static_cast<size_t>(n);
            // The state left behind has to match too, since the next run continues from it.
            ASSERT_EQ(runs.output, plain.output);
            ASSERT_EQ(runs.runningMax.load(), plain.runningMax.load());
            ASSERT_EQ(runs.position, plain.position);
            for (int j = 0; j < ITruePeakDetector::kTapCount; ++j)
                ASSERT_EQ(runs.history[j], plain.history[j]) << "slot " << j;
        }
    }
}

TEST(TruePeakDetector, ResetClearsMaximumAndGetTruePeakMaxReadsSilence) {
    ITruePeakDetector d[6];
    for (ITruePeakDetector& x : d)
        ITruePeakDetector::Init(x, 48000.0);
    EXPECT_EQ(GetTruePeakMax(d), -144.0);
    ITruePeakDetector::Process(d[3], 0.5);
    ITruePeakDetector::Process(d[3], 0.5);
    EXPECT_GT(GetTruePeakMax(d), -144.0);
    ITruePeakDetector::Reset(d[3]);
    EXPECT_EQ(d[3].runningMax.load(), 0.0);
    EXPECT_EQ(GetTruePeakMax(d), -144.0);
}

TEST(TruePeakDetector, NonFiniteInputDoesNotStickAfterReset) {
    ITruePeakDetector d;
    ITruePeakDetector::Init(d, 44100.0);
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
    for (double x : bad)
        for (int i = 0; i < 30; ++i)
            ITruePeakDetector::Process(d, x);
    ITruePeakDetector::Reset(d);
    ITruePeakDetector fresh;
    ITruePeakDetector::Init(fresh, 44100.0);
    for (int i = 0; i < 100; ++i) {
        ITruePeakDetector::Process(d, 0.5);
        ITruePeakDetector::Process(fresh, 0.5);
        ASSERT_EQ(d.output, fresh.output) << "sample " << i;
    }
    EXPECT_EQ(d.runningMax.load(), fresh.runningMax.load());
}

TEST(TruePeakDetector, ProcessNeverAllocates) {
    ITruePeakDetector d;
    ITruePeakDetector::Init(d, 48000.0);
    // Created after Init, so that setup stays outside the counted stretch.
    testsupport::AllocationCounter allocations;
    for (int i = 0; i < 4800; ++i)
        ITruePeakDetector::Process(d, 0.25);
    EXPECT_EQ(allocations.Count(), 0u);
}

} // namespace
