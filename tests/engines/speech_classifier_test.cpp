/*
 * Checks the scoring and decision side of the speech detector by writing its state directly
 * instead of feeding it audio. The score tests pass handmade feature arrays to the scoring
 * function and probe the table of weighted threshold votes row by row. The remaining tests take a
 * fresh detector, fill the rings from which features are derived, and call one statistic or the
 * whole classification. A classification derives the features, stores their score in a ring of
 * four and sets the decision from that ring. Several rings are filled relative to their position,
 * which marks the oldest slot.
 */
#include "engines/speech_classifier.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <random>

namespace {

// The block comes from malloc, so it must go back through free; the default deleter would call
// delete, which does not match that allocation.
struct FreeDeleter {
    void operator()(SpeechDetector* p) const { std::free(p); }
};
using DetectorPtr = std::unique_ptr<SpeechDetector, FreeDeleter>;

DetectorPtr MakeDetector() {
    DetectorPtr d(static_cast<SpeechDetector*>(std::malloc(SpeechDetectorBlockSize(48000, 4800))));
    SpeechDetectorInit(d.get(), 48000, 4800);
    return d;
}

using Features = std::array<float, kSpeechFeatureCount>;

TEST(SpeechScore, AllFeaturesZeroScoresAsSilence) {
    const Features zeros{};
    EXPECT_NEAR(SpeechDetectorScore(zeros.data()), -0.878530, 1e-6);
    // Two wrong weights could cancel in the score above, so the plain sum of the weights is pinned
    // as well.
    float weights = 0.0f;
    for (const SpeechStump& stump : kSpeechStumps)
        weights += stump.weight;
    EXPECT_NEAR(weights, 4.97314, 1e-5);
}

class SpeechStumpTest : public ::testing::TestWithParam<int> {};

// Moving one feature from just below a row's threshold onto it flips that row's vote alone,
// which also checks each row's feature, polarity and weight.
TEST_P(SpeechStumpTest, ThresholdItselfCountsAsAbove) {
    const SpeechStump& stump = kSpeechStumps[GetParam()];
    Features below{};
    // Stepping towards minus infinity gives the largest float below the threshold whatever its
    // sign, so the two inputs differ by a single float step.
    below[stump.feature] = std::nextafter(stump.threshold, -std::numeric_limits<float>::infinity());
    Features at{};
    at[stump.feature] = stump.threshold;
    // A vote is minus polarity times weight below the threshold and plus that amount from it
    // upwards, hence the factor 2: a weight of 0.5 with polarity 1 moves the score by 1.0.
    EXPECT_NEAR(SpeechDetectorScore(at.data()) - SpeechDetectorScore(below.data()),
                2.0f * stump.polarity * stump.weight, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Rows, SpeechStumpTest, ::testing::Range(0, kSpeechStumpCount));

TEST(SpeechScore, NotANumberVotesAsAboveEveryThreshold) {
    for (int32_t f = 0; f < kSpeechFeatureCount; ++f) {
        Features nan{};
        nan[f] = std::numeric_limits<float>::quiet_NaN();
        Features huge{};
        // The largest finite float is at or above any finite threshold, so it stands for "above"
        // in all rows of this feature. Equal votes add up to the same bits, which is why the
        // comparison can be exact.
        huge[f] = std::numeric_limits<float>::max();
        EXPECT_EQ(SpeechDetectorScore(nan.data()), SpeechDetectorScore(huge.data())) << "F" << f;
    }
}

TEST(SpeechDecision, FollowsTheSignOfTheLastFourScores) {
    const Features zeros{};
    const float silence = SpeechDetectorScore(zeros.data());
    struct Case {
        float earlier; // a score already in the ring beside the new one
        int32_t decision;
    };
    // The untouched slots hold 0, so the sum is the silence score (about -0.8785) plus the earlier
    // one: 0 leaves it negative, the negated score gives exactly 0, which counts as speech, and
    // 0.001 less gives no speech again. A NaN sum decides for speech.
    for (const Case c : {Case{0.0f, 0}, Case{-silence, 1}, Case{-silence - 1e-3f, 0},
                         Case{std::numeric_limits<float>::quiet_NaN(), 1}}) {
        DetectorPtr d = MakeDetector();
        d->decisions->scores[1] = c.earlier;
        SpeechDetectorClassify(d.get()); // fresh rings: the new score is the silence score
        EXPECT_EQ(d->decisions->scores[0], silence);
        EXPECT_EQ(d->decisions->position, 1);
        EXPECT_EQ(d->decision, c.decision) << "earlier score " << c.earlier;
    }
}

TEST(SpeechDecision, KeepsOnlyTheLastFourScores) {
    DetectorPtr d = MakeDetector();
    d->decisions->scores[0] = 100.0f; // the oldest, overwritten by the first classification
    SpeechDetectorClassify(d.get());
    EXPECT_EQ(d->decision, 0);
    // Five classifications in a ring of four put the position at 5 mod 4 = 1. Had the 100 stayed
    // in the sum, it would have outweighed the silence scores and given decision 1.
    for (int i = 0; i < 4; ++i)
        SpeechDetectorClassify(d.get());
    EXPECT_EQ(d->decisions->position, 1);
    EXPECT_EQ(d->decision, 0);
}

TEST(SpeechCrossingStatistics, MedianRatioAndSkewness) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        float (*count)(int i);
        float medianRatio;
        float skewness;
    };
    // Skewness is the population form without a bias correction. For one 1 among 128 slots it is
    // (1 - 2/128) / sqrt(127/128^2) = 126 / sqrt(127) = 11.18. All-zero counts must give 0 for
    // both values instead of 0 / 0.
    const Case cases[] = {
        {"all equal", [](int) { return 12.0f; }, 1.0f, 0.0f},
        {"all zero", [](int) { return 0.0f; }, 0.0f, 0.0f},
        // Descending copy: slots 63 and 64 hold 64^2 and 63^2; the mean of i^2 is 5397.5.
        {"squares", [](int i) { return static_cast<float>(i * i); }, 4032.5f / 5397.5f, 0.6429803f},
        // One high count among zeros: mean 1/128, strongly right-skewed.
        {"one outlier", [](int i) { return i == 77 ? 1.0f : 0.0f; }, 0.0f, 11.1806920f},
    };
    for (const Case& c : cases) {
        DetectorPtr d = MakeDetector();
        for (int i = 0; i < 128; ++i) {
            d->crossingA->ring[i] = c.count(i);
            // Rotating this copy by 5 slots shows that the skewness does not depend on where
            // values lie in the ring. The other ring stays unrotated because it is compared slot
            // by slot below.
            d->crossingB->ring[(i + 5) % 128] = c.count(i);
        }
        EXPECT_NEAR(SpeechDetectorMedianRatio(d->crossingA), c.medianRatio, 1e-6) << c.name;
        EXPECT_NEAR(SpeechDetectorSkewness(d->crossingB), c.skewness, 1e-4) << c.name;
        for (int i = 0; i < 128; ++i)
            ASSERT_EQ(d->crossingA->ring[i], c.count(i)) << "the ring itself stays unsorted";
    }
}

TEST(SpeechVariancePeriodicity, SilentRingKeepsTheSmoothingHistory) {
    DetectorPtr d = MakeDetector();
    SpeechVariancePart& v = *d->variance;
    for (int k = 0; k < 128; ++k) {
        // The two histories differ at every lag, so moving one into the other, as a call on a
        // non-silent ring does, would show up in the check below.
        v.previous[k] = 1.0f + k;
        v.before[k] = 2.0f + k;
    }
    EXPECT_EQ(SpeechDetectorVariancePeriodicity(&v), 0.0f);
    for (int k = 0; k < 128; ++k)
        ASSERT_TRUE(v.previous[k] == 1.0f + k && v.before[k] == 2.0f + k) << "lag " << k;
}

TEST(SpeechVariancePeriodicity, PeriodicVarianceScoresHighAndNoiseLow) {
    DetectorPtr d = MakeDetector();
    SpeechVariancePart& v = *d->variance;
    // With the position at 40 the sequence starts in slot 40 and wraps: value 88 goes to slot 0.
    // The 128 values cover 8 full periods of 16.
    v.position = 40;
    for (int i = 0; i < 128; ++i)
        v.ring[(40 + i) % 128] = 1000.0f + 900.0f * std::cos(2.0f * 3.14159265f * i / 16.0f);
    const float periodic = SpeechDetectorVariancePeriodicity(&v);
    EXPECT_GT(periodic, 0.8f);
    EXPECT_LT(periodic, 1.0f);
    // The kept autocorrelations move on: the new one in front, the old front behind it.
    EXPECT_GT(v.previous[0], 0.0f);
    EXPECT_EQ(v.before[0], 0.0f);

    std::mt19937 rng(11);
    std::exponential_distribution<float> dist(1.0f);
    for (float& x : v.ring)
        x = dist(rng);
    // The call above already moved the initial zeros into the older history, so clearing the newer
    // one is enough.
    for (float& x : v.previous) // start the smoothing afresh
        x = 0.0f;
    EXPECT_LT(SpeechDetectorVariancePeriodicity(&v), 0.35f) << "seed 11";
}

TEST(SpeechEnergyPeriodicity, MovesTheOldestEnergiesIntoTheHistory) {
    DetectorPtr d = MakeDetector();
    SpeechEnergyPeriodicityPart& e = *d->energyPeriodicity;
    e.position = 100;
    // A period of 40 sub-frames through history and ring, which form one sequence.
    auto energy = [](int t) { return 10.0f + 9.0f * std::sin(2.0f * 3.14159265f * t / 40.0f); };
    // The history holds times 0 to 127 and the ring continues with 128 to 255, its oldest value in
    // slot 100.
    for (int j = 0; j < 128; ++j) {
        e.history[j] = energy(j);
        e.energyRing[(100 + j) % 128] = energy(128 + j);
    }
    const float periodicity = SpeechDetectorEnergyPeriodicity(&e);
    EXPECT_GT(periodicity, 0.6f);
    EXPECT_LT(periodicity, 1.0f);
    // The window moves on by 32 sub-frames: history slot 0 now holds time 32, and slots 96 to 127
    // hold times 128 to 159, taken from ring slots 100 to 127 and 0 to 3.
    for (int j = 0; j < 128; ++j)
        ASSERT_EQ(e.history[j], energy(32 + j)) << "history slot " << j;

    DetectorPtr silent = MakeDetector();
    EXPECT_EQ(SpeechDetectorEnergyPeriodicity(silent->energyPeriodicity), 0.0f);
}

TEST(SpeechClassify, ComputesTheFeaturesFromTheRings) {
    DetectorPtr d = MakeDetector();
    // With all slots at e^6 the average is e^6 too, so the logarithm in the first feature must
    // return 6.
    for (float& f : d->flux->ring)
        f = std::exp(6.0f);
    // Energies alternating around the mean give a dip at every odd slot.
    for (int i = 0; i < 128; ++i)
        d->energy->ring[i] = (i % 2 == 0) ? 10.0f : 0.1f;
    for (int i = 0; i < 64; ++i)
        d->slope->slopeRing[i] = (i == 0) ? 64.0f : 0.0f;
    SpeechDetectorClassify(d.get());
    EXPECT_NEAR(d->features[0], 6.0f, 1e-5);
    EXPECT_EQ(d->features[2], 64.0f);
    // One slope of 64 among zeros: m = 1, m3 = (63^3 - 63) / 64.
    EXPECT_NEAR(d->features[1], std::log((63.0 * 63.0 * 63.0 - 63.0) / 64.0), 1e-4);
}

} // namespace
