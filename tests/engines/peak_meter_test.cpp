/*
 * Checks how one channel's sample turns into a held peak, a maximum and a clip light.
 * ProcessChannelPeak takes either the sample or the true-peak detector's output, updates the
 * ballistics with it and drives the envelope follower that serves as the light. Each stage keeps
 * state between samples, so every test starts from freshly initialised objects.
 */
#include "engines/channel_peak.h"
#include "engines/envelope_follower.h"
#include "engines/peak_ballistics.h"

#include <gtest/gtest.h>

namespace {

constexpr double kRate = 48000.0;

TEST(PeakBallistics, HeldPeakFallsTwentyDbPerHalfSecond) {
    IPeakBallistics b;
    IPeakBallistics::Init(b, 0.5, 1.0, kRate);
    IPeakBallistics::Update(b, 1.5);
    EXPECT_EQ(b.maximum.load(), 1.5);
    EXPECT_EQ(b.heldPeak.load(), 1.5);
    for (int i = 0; i < 24000; ++i)
        IPeakBallistics::Update(b, 0.0);
    // 20 dB is a factor of ten, and 24000 samples are half a second at 48 kHz: 1.5 falls to 0.15,
    // then to 0.015. The maximum does not decay.
    EXPECT_NEAR(b.heldPeak.load(), 0.15, 1e-9);
    for (int i = 0; i < 24000; ++i)
        IPeakBallistics::Update(b, 0.0);
    EXPECT_NEAR(b.heldPeak.load(), 0.015, 1e-10);
    EXPECT_EQ(b.maximum.load(), 1.5);

    IPeakBallistics::Reset(b);
    EXPECT_EQ(b.maximum.load(), 0.0);
    EXPECT_EQ(b.heldPeak.load(), 0.0);
    IPeakBallistics::Update(b, 0.25);
    EXPECT_EQ(b.heldPeak.load(), 0.25);
}

// Runs the clip light of one channel for `overloadSamples` samples of 1.5 followed by silence
// and returns the envelope per sample.
std::vector<double> ClipLight(int overloadSamples, int totalSamples, double level = 1.5) {
    ITruePeakDetector detector;
    ITruePeakDetector::Init(detector, kRate);
    IPeakBallistics b;
    IPeakBallistics::Init(b, 0.5, 1.0, kRate);
    IEnvelopeFollower e;
    IEnvelopeFollower::Init(e, kRate);
    std::vector<double> env;
    for (int i = 0; i < totalSamples; ++i) {
        ProcessChannelPeak(detector, b, e, i < overloadSamples ? level : 0.0, false);
        env.push_back(e.envelope.load());
    }
    return env;
}

TEST(ClipLight, HoldsOneSecondFromTheRiseThenReleases) {
    const int hold = static_cast<int>(kRate);
    // The release loses a factor of ten per 0.3 s, so reaching 1e-8 takes 2.4 s; the three seconds
    // after the hold leave room for the final cut to zero.
    const std::vector<double> env = ClipLight(100, hold + 3 * 48000);
    EXPECT_EQ(env[0], 1.0);
    EXPECT_EQ(env[hold], 1.0); // the hold counts from the rise, not from the end of the overload
    IEnvelopeFollower e;
    IEnvelopeFollower::Init(e, kRate);
    // Index 48000 is the last held sample, and each one after it multiplies the envelope by the
    // release factor once more.
    EXPECT_EQ(env[hold + 1], e.releaseFactor);
    const int releaseSamples = static_cast<int>(0.3 * kRate);
    EXPECT_NEAR(env[hold + releaseSamples], 0.1, 1e-4);
    // Above 0.5 (lit) for about 0.09 s of the release.
    int lit = 0;
    for (double v : env)
        lit += v > 0.5 ? 1 : 0;
    // The envelope passes 0.5 after 0.3 * log10(2) = 0.0903 s of release.
    EXPECT_NEAR((lit - hold) / kRate, 0.09, 0.001);
    EXPECT_EQ(env.back(), 0.0); // cut to zero below 1e-8
}

TEST(ClipLight, LongOverloadKeepsTheLightOnThroughTheRelease) {
    const int hold = static_cast<int>(kRate);
    const std::vector<double> env = ClipLight(hold + 20000, hold + 20000);
    // A release begun at the end of the hold would already read about 0.9984 here, so the exact
    // 1.0 shows that a lasting overload keeps it from falling.
    EXPECT_EQ(env[hold + 10], 1.0);
    EXPECT_EQ(env.back(), 1.0);
}

// Only levels above 1.0 light the clip light; exactly 1.0 leaves the envelope at zero throughout.
TEST(ClipLight, FullScaleIsNoOverload) {
    const std::vector<double> env = ClipLight(1000, 2000, 1.0);
    for (double v : env)
        ASSERT_EQ(v, 0.0);
}

TEST(ClipLight, ResetClearsTheLight) {
    IEnvelopeFollower e;
    IEnvelopeFollower::Init(e, kRate);
    // Fed directly, the follower rises on 1.0; the comparison with full scale is made before it,
    // in ProcessChannelPeak.
    IEnvelopeFollower::Process(e, 1.0);
    EXPECT_EQ(e.envelope.load(), 1.0);
    IEnvelopeFollower::Reset(e);
    EXPECT_EQ(e.envelope.load(), 0.0);
    EXPECT_EQ(e.state, IEnvelopeFollower::kIdle);
    // Without the return to idle, this silent sample would still fall inside the one-second hold
    // and read 1.0.
    EXPECT_EQ(IEnvelopeFollower::Process(e, 0.0), 0.0);
}

TEST(ChannelPeak, TruePeakSwitchChoosesTheDetectorOutput) {
    ITruePeakDetector detector;
    ITruePeakDetector::Init(detector, kRate);
    IPeakBallistics b;
    IPeakBallistics::Init(b, 0.5, 1.0, kRate);
    IEnvelopeFollower e;
    IEnvelopeFollower::Init(e, kRate);
    // A lone 1.0 reads about 0.253 through the detector. This call has to come first: the maximum
    // only rises, so the 0.75 below would hide it.
    ProcessChannelPeak(detector, b, e, 1.0, true);
    EXPECT_DOUBLE_EQ(b.maximum.load(), 1.0 / 3.94921875);
    ProcessChannelPeak(detector, b, e, -0.75, false);
    EXPECT_EQ(b.maximum.load(), 0.75);
}

} // namespace
