/*
 * Checks the integrator that averages loudness over the frames judged to be speech. Each push runs
 * the detector on a 100 ms frame and sends two loudness values through delay lines, so that they
 * line up with the detector's late decision. When the decision is speech, the delayed first value
 * enters a ring whose running sum gives the mean; the delayed second value is handed back to the
 * caller. Most tests push silent frames and fix the decision by hand, which makes the averaging
 * independent of what the detector would decide. The rest cover unsupported rates, a missing
 * detector, resets and NaN values.
 */
#include "engines/speech_gated_integrator.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Makes the real detector answer `decision` on every call from now on: its classification only
// runs when the pass counter reaches 8, which it then never does.
void ForceDecision(ISpeechGatedIntegrator& g, int32_t decision) {
    // A failed fatal assertion returns from this helper alone, which is enough to avoid the null
    // access below; the calling test goes on.
    ASSERT_NE(g.detector, nullptr);
    g.detector->decision = decision;
    g.detector->passCounter = INT_MIN / 2;
}

struct Fixture {
    ISpeechGatedIntegrator g;
    std::vector<float> frame;

    explicit Fixture(double rate, int32_t capacity = 36000) {
        // The comparison is false for NaN as well, so neither NaN nor a rate too low for one
        // sample per frame reaches the conversion; the length is then 1. The default capacity of
        // 36000 frames of 0.1 s holds one hour.
        const int32_t length = rate >= 10.0 ? static_cast<int32_t>(rate * 0.1) : 1;
        ISpeechGatedIntegrator::Init(g, capacity, rate, length);
        frame.assign(static_cast<size_t>(length), 0.0f);
    }
    ISpeechGatedIntegrator::FrameResult Push(double m, double v = 0.0) {
        return ISpeechGatedIntegrator::PushFrame(g, frame.data(), m, v);
    }
};

} // namespace

class SpeechGatedIntegratorRateTest : public ::testing::TestWithParam<double> {};

TEST_P(SpeechGatedIntegratorRateTest, PrimingGivesDelayOf21FramesAndFirstDecisionZero) {
    Fixture f(GetParam());
    EXPECT_EQ(f.g.enabled, 1);
    ASSERT_NE(f.g.detector, nullptr);
    // 21 is the number of 100 ms calls a new detector needs for its first decision.
    EXPECT_EQ(f.g.momentaryDelay.delay, 21);
    EXPECT_EQ(f.g.sWindowDelay.delay, 21);
    // A newly built detector answers -1, so the 0 shows that initialisation has already run it up
    // to a decision. The frame count of 30 below shows that those priming frames are not counted.
    EXPECT_EQ(f.g.detector->decision, 0);
    // Digital silence stays "no speech": every frame counts, none enters the mean.
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(f.Push(1.0).speech, 0);
    EXPECT_EQ(f.g.frameCount, 30);
    EXPECT_EQ(f.g.speechFrameCount, 0);
    EXPECT_EQ(f.g.position, 0);
    EXPECT_EQ(f.g.speechMean, 0.0);
}
INSTANTIATE_TEST_SUITE_P(SupportedRates, SpeechGatedIntegratorRateTest,
                         ::testing::Values(32000.0, 44100.0, 48000.0));

class SpeechGatedIntegratorUnsupportedTest : public ::testing::TestWithParam<double> {};

TEST_P(SpeechGatedIntegratorUnsupportedTest, StaysDisabledAndPassesSWindowThrough) {
    Fixture f(GetParam());
    EXPECT_EQ(f.g.enabled, 0);
    EXPECT_EQ(f.g.detector, nullptr);
    EXPECT_TRUE(f.g.ring.empty());
    // 25 frames exceed the 21-frame delay used at supported rates, so a delay wrongly applied here
    // would be seen in the returned values.
    for (int i = 0; i < 25; ++i) {
        const ISpeechGatedIntegrator::FrameResult r = f.Push(1.0, 0.5 + i);
        EXPECT_EQ(r.speech, 0);
        EXPECT_EQ(r.sWindow, 0.5 + i);
    }
    EXPECT_EQ(f.g.frameCount, 0);
    EXPECT_EQ(f.g.speechFrameCount, 0);
    EXPECT_EQ(f.g.speechMean, 0.0);
    ISpeechGatedIntegrator::Reset(f.g);
    EXPECT_EQ(f.g.frameCount, 0);
}
INSTANTIATE_TEST_SUITE_P(OtherRates, SpeechGatedIntegratorUnsupportedTest,
                         ::testing::Values(96000.0, 22050.0, 88200.0, 48000.5 * 2.0, 0.0,
                                           std::numeric_limits<double>::quiet_NaN()));

TEST(SpeechGatedIntegrator, SpeechMeanTakesValuesFrom21FramesEarlierZerosFirst) {
    Fixture f(48000.0);
    ForceDecision(f.g, 1);
    for (int i = 1; i <= 30; ++i) {
        const ISpeechGatedIntegrator::FrameResult r = f.Push(i, 100.0 + i);
        EXPECT_EQ(r.speech, 1);
        // The first 21 results are the zeros the delay line starts with; frame 22 returns 101, the
        // value pushed with frame 1.
        EXPECT_EQ(r.sWindow, i <= 21 ? 0.0 : 100.0 + i - 21) << "frame " << i;
    }
    // 21 zeros, then the values of frames 1 .. 9.
    EXPECT_EQ(f.g.position, 30);
    EXPECT_EQ(f.g.speechFrameCount, 30);
    EXPECT_EQ(f.g.frameCount, 30);
    EXPECT_DOUBLE_EQ(f.g.sum, 45.0);
    EXPECT_DOUBLE_EQ(f.g.speechMean, 45.0 / 30.0);
}

TEST(SpeechGatedIntegrator, NonSpeechFramesAreCountedButLeaveTheMean) {
    Fixture f(44100.0);
    ForceDecision(f.g, 1);
    for (int i = 0; i < 25; ++i)
        f.Push(2.0);
    // 21 zeros and four values of 2.0 make this 8 / 25 = 0.32. It must stay bit-identical
    // afterwards, as non-speech frames neither add to the sum nor change the divisor.
    const double mean = f.g.speechMean;
    ForceDecision(f.g, 0);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(f.Push(7.0).speech, 0);
    EXPECT_EQ(f.g.frameCount, 35);
    EXPECT_EQ(f.g.speechFrameCount, 25);
    EXPECT_EQ(f.g.position, 25);
    EXPECT_EQ(f.g.speechMean, mean);
}

TEST(SpeechGatedIntegrator, ResetEmptiesMeasurementButKeepsDelayedValues) {
    Fixture f(32000.0);
    ForceDecision(f.g, 1);
    for (int i = 1; i <= 40; ++i)
        f.Push(i, -i);
    ISpeechGatedIntegrator::Reset(f.g);
    EXPECT_EQ(f.g.position, 0);
    EXPECT_EQ(f.g.frameCount, 0);
    EXPECT_EQ(f.g.speechFrameCount, 0);
    EXPECT_EQ(f.g.sum, 0.0);
    EXPECT_EQ(f.g.speechMean, 0.0);
    // The reset clears the measurement but not the detector, which would otherwise need another 21
    // frames before deciding.
    EXPECT_EQ(f.g.detector->decision, 1);
    // The first frame after the reset meets the value pushed 21 frames before it: frame 20.
    const ISpeechGatedIntegrator::FrameResult r = f.Push(41.0, -41.0);
    EXPECT_EQ(r.sWindow, -20.0);
    EXPECT_EQ(f.g.speechMean, 20.0);
}

TEST(SpeechGatedIntegrator, FullRingDropsOldestAndDividesByCapacity) {
    // A small capacity keeps the run short; the engine's hour of frames works the same way.
    constexpr int32_t kCapacity = 120;
    Fixture f(48000.0, kCapacity);
    ForceDecision(f.g, 1);
    IDelayLine::SetDelay(f.g.momentaryDelay, 0); // values enter undelayed, to see which stay
    for (int i = 0; i < kCapacity; ++i)
        f.Push(1.0);
    // The 120th value fills the last slot, and the position wraps to 0, where the oldest value
    // lies.
    EXPECT_EQ(f.g.full, 1);
    EXPECT_EQ(f.g.position, 0);
    EXPECT_DOUBLE_EQ(f.g.speechMean, 1.0);
    for (int i = 0; i < 30; ++i)
        f.Push(5.0);
    EXPECT_EQ(f.g.position, 30);
    // The count of speech frames goes on past the capacity, so it cannot serve as the divisor once
    // the ring is full: 90 ones and 30 fives give 240 / 120 = 2.
    EXPECT_EQ(f.g.speechFrameCount, kCapacity + 30);
    EXPECT_DOUBLE_EQ(f.g.speechMean, (90.0 * 1.0 + 30.0 * 5.0) / kCapacity);
}

TEST(SpeechGatedIntegrator, SumThatRoundsBelowZeroRestartsFromZero) {
    Fixture f(48000.0, 2);
    ForceDecision(f.g, 1);
    IDelayLine::SetDelay(f.g.momentaryDelay, 0);
    f.Push(1.0);  // ring 1
    f.Push(1e20); // sum 1e20: the 1.0 is lost to rounding
    f.Push(0.0);  // drops 1e20: sum 0 exactly
    f.Push(0.0);  // drops 1.0: 0 - 1 would be negative
    EXPECT_EQ(f.g.sum, 0.0);
    EXPECT_EQ(f.g.speechMean, 0.0);
    // Both slots hold 0 at this point, so the 3.0 is the whole sum, and dividing by the capacity
    // of 2 gives 1.5.
    f.Push(3.0);
    EXPECT_EQ(f.g.sum, 3.0);
    EXPECT_EQ(f.g.speechMean, 1.5);
}

TEST(SpeechGatedIntegrator, MissingDetectorBlockMeasuresNothing) {
    Fixture f(48000.0);
    f.g.detector.reset(); // as if its allocation had failed
    // Without a detector the frames are not even counted, unlike frames judged as non-speech.
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(f.Push(1.0, 2.0).speech, 0);
    EXPECT_EQ(f.g.frameCount, 0);
    EXPECT_EQ(f.g.speechMean, 0.0);
    ISpeechGatedIntegrator::Reset(f.g);
    EXPECT_EQ(f.g.frameCount, 0);
}

TEST(SpeechGatedIntegrator, NaNLoudnessIsForgottenAfterReset) {
    Fixture f(48000.0);
    ForceDecision(f.g, 1);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int i = 0; i < 40; ++i)
        f.Push(nan, nan);
    EXPECT_TRUE(std::isnan(f.g.speechMean));
    // Delayed values normally survive a reset, but a kept NaN would enter the new sum and stay
    // there, so NaN entries become 0.0 in the delay lines.
    ISpeechGatedIntegrator::Reset(f.g);
    for (int i = 0; i < 30; ++i) {
        const ISpeechGatedIntegrator::FrameResult r = f.Push(2.0, 2.0);
        EXPECT_FALSE(std::isnan(r.sWindow)) << "frame " << i;
    }
    // 21 frames meet the dropped values (0.0), the last 9 the new ones.
    EXPECT_DOUBLE_EQ(f.g.speechMean, 9.0 * 2.0 / 30.0);
}

TEST(SpeechGatedIntegrator, TellsWhenSpeechIsStoredAndItsShareOfAllFrames) {
    Fixture f(48000.0);
    EXPECT_FALSE(ISpeechGatedIntegrator::HasSpeechFrame(f.g));
    // With no frames counted the share is 0, not the NaN that 0 / 0 would give.
    EXPECT_EQ(ISpeechGatedIntegrator::GetSpeechShare(f.g), 0.0); // no frame yet
    ForceDecision(f.g, 0);
    for (int i = 0; i < 3; ++i)
        f.Push(1.0);
    EXPECT_FALSE(ISpeechGatedIntegrator::HasSpeechFrame(f.g));
    EXPECT_EQ(ISpeechGatedIntegrator::GetSpeechShare(f.g), 0.0);
    ForceDecision(f.g, 1);
    f.Push(1.0);
    EXPECT_TRUE(ISpeechGatedIntegrator::HasSpeechFrame(f.g));
    // One speech frame out of four; the share is a percentage.
    EXPECT_EQ(ISpeechGatedIntegrator::GetSpeechShare(f.g), 25.0);
    ISpeechGatedIntegrator::Reset(f.g);
    EXPECT_FALSE(ISpeechGatedIntegrator::HasSpeechFrame(f.g));
}
