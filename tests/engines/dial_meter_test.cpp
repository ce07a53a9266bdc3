/*
 * Drives the speech-gated loudness meter sample by sample and checks its state from the filters
 * through to the results. Process filters and weights the channels, fills the momentary window,
 * the S-window and a mono frame buffer, and at each frame end lets the speech detector decide
 * whether the loudness from 21 frames earlier joins the speech mean. ProcessPeak feeds peak meters
 * and true-peak detectors separately. Many tests force the detector's decision, because a test
 * tone is not speech. Expected values are mostly worked out in 100 ms frames, 4800 samples at 48
 * kHz.
 */
#include "engines/dial_meter.h"

#include "run_checks.h"
#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>

namespace {

constexpr double kPi = 3.141592653589793;

// The S-window defaults to 10 s. Tests that need it full within a few seconds of signal pass 1000
// ms instead.
std::unique_ptr<IDIALMeter> MakeMeter(double sampleRate, double sWindowMs = 10000.0) {
    auto m = std::make_unique<IDIALMeter>();
    IDIALMeter::Init(*m, sampleRate, sWindowMs);
    return m;
}

// Makes the engine's detector answer `decision` from now on: its classification only runs when
// the pass counter reaches 8, which it then never does.
void ForceDecision(IDIALMeter& m, int32_t decision) {
    // A rate without speech support has a null detector, so this helper works only on a meter
    // whose speech part is enabled. ASSERT leaves just this function, and a failure does not stop
    // the calling test by itself.
    ASSERT_NE(m.speech.detector, nullptr);
    m.speech.detector->decision = decision;
    m.speech.detector->passCounter = INT_MIN / 2;
}

double Sine(int64_t n, double sampleRate, double amplitude = 0.1, double hz = 997.0) {
    return amplitude * std::sin(2.0 * kPi * hz * static_cast<double>(n) / sampleRate);
}

// Feeds `samples` samples of a stereo sine with the given run flag.
void FeedStereo(IDIALMeter& m, int64_t samples, double sampleRate, int32_t run = 1,
                double amplitude = 0.1) {
    // The sine restarts at n = 0 on every call, so two calls in a row do not continue the phase.
    // Layout 1 makes the meter use the first two channels.
    for (int64_t n = 0; n < samples; ++n) {
        const double x = Sine(n, sampleRate, amplitude);
        IDIALMeter::Process(m, x, x, 0.0, 0.0, 0.0, 0.0, 1, run);
    }
}

// Fraction of counted frames that were judged to be speech. It returns 0 before the first frame
// and so avoids dividing by zero.
double Share(const IDIALMeter& m) {
    const int32_t frames = m.speech.frameCount.load();
    return frames > 0 ? static_cast<double>(m.speech.speechFrameCount.load()) / frames : 0.0;
}

} // namespace

class DialMeterRateTest : public ::testing::TestWithParam<double> {};

TEST_P(DialMeterRateTest, SupportedRatesDelayLoudnessBy21Frames) {
    const auto m = MakeMeter(GetParam());
    EXPECT_EQ(m->speech.enabled, 1);
    EXPECT_EQ(m->speech.capacity, 36000);
    EXPECT_EQ(m->speech.frameLength, static_cast<int32_t>(GetParam() * 0.1));
    EXPECT_EQ(m->speech.momentaryDelay.delay, 21);
    EXPECT_EQ(m->speech.sWindowDelay.delay, 21);
    // Equal lengths make a speech frame and a momentary block end on the same sample, which the
    // pairing of decision and loudness relies on.
    EXPECT_EQ(m->frames.frameLength, m->momentary.step);
}
INSTANTIATE_TEST_SUITE_P(SupportedRates, DialMeterRateTest,
                         ::testing::Values(32000.0, 44100.0, 48000.0));

// At 96 kHz the detector is not created and speech results keep their empty values. Two seconds of
// signal against a 1 s S-window leave time for the ordinary loudness range to collect blocks.
TEST(DialMeter, At96kHzSpeechResultsStayEmptyWhileTheRestMeasures) {
    constexpr double kRate = 96000.0;
    const auto m = MakeMeter(kRate, 1000.0);
    EXPECT_EQ(m->speech.enabled, 0);
    EXPECT_EQ(m->speech.detector, nullptr);
    FeedStereo(*m, 2 * static_cast<int64_t>(kRate), kRate);
    EXPECT_EQ(IDIALMeter::GetIntegrated(*m), -144.0);
    EXPECT_EQ(m->speech.frameCount, 0);
    EXPECT_EQ(m->speech.speechFrameCount, 0);
    EXPECT_EQ(Share(*m), 0.0);
    EXPECT_EQ(m->speechRange.position, 0);
    EXPECT_EQ(m->speechRange.full, 0);
    // Stereo 997 Hz at amplitude 0.1 reads about -20 LKFS in the S-window and its range.
    EXPECT_NEAR(ILoudnessWindow::GetLoudness(m->sWindow), -20.0, 0.15);
    EXPECT_GT(m->loudnessRange.position, 0);
    // A steady tone gives blocks of equal loudness, so the range between them is 0.
    EXPECT_EQ(m->loudnessRange.lra, 0.0);
}

// The result is -0.691 + 10 log10(mean), rounded to one decimal and held at -144 or above. A mean
// of 1.0 gives -0.691 and so -0.7. A mean of 4.6e-15 gives about -144.06, which would round to
// -144.1, but the floor makes it -144.0.
TEST(DialMeter, GetIntegratedTurnsSpeechMeanIntoRoundedLkfs) {
    const auto m = MakeMeter(48000.0);
    EXPECT_EQ(IDIALMeter::GetIntegrated(*m), -144.0);
    m->speech.speechMean = 1.0;
    EXPECT_EQ(IDIALMeter::GetIntegrated(*m), -0.7);
    m->speech.speechMean = 0.01; // -20 - 0.691
    EXPECT_EQ(IDIALMeter::GetIntegrated(*m), -20.7);
    m->speech.speechMean = 4.6e-15;
    EXPECT_EQ(IDIALMeter::GetIntegrated(*m), -144.0);
}

// One channel carries a sine, the others stay silent; the K-weighted power and the mono downmix
// must show that channel's weight under the layout.
struct LayoutCase {
    int32_t layout;
    int channel;
    double powerWeight; // relative to the same sine alone on x0 of "1.0"
    double monoDivisor; // 0 when the channel does not reach the downmix
};
class DialMeterLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(DialMeterLayoutTest, WeighsPowerAndDownmixByLayout) {
    constexpr double kRate = 48000.0;
    const LayoutCase& c = GetParam();
    const auto ref = MakeMeter(kRate);
    const auto m = MakeMeter(kRate);
    // The count stays below the 4800 samples of one frame, so frames.buffer has not wrapped and
    // sample n sits at index n.
    for (int64_t n = 0; n < 4000; ++n) {
        double x[6] = {};
        x[c.channel] = Sine(n, kRate, 0.5);
        IDIALMeter::Process(*m, x[0], x[1], x[2], x[3], x[4], x[5], c.layout, 1);
        // The reference gets the same sample on the first input under layout 0, where its weight
        // is 1. Both meters thus share filter behaviour, and the ratio of their running sums is
        // the channel weight alone.
        IDIALMeter::Process(*ref, x[c.channel], 0.0, 0.0, 0.0, 0.0, 0.0, 0, 1);
        const float expected =
            c.monoDivisor > 0.0 ? static_cast<float>(x[c.channel] / c.monoDivisor) : 0.0f;
        ASSERT_FLOAT_EQ(m->frames.buffer[static_cast<size_t>(n)], expected) << "sample " << n;
    }
    // The tolerance is relative to the reference sum, since weighting sample by sample rounds
    // differently from scaling the finished sum once.
    EXPECT_NEAR(m->momentary.runningSum, c.powerWeight * ref->momentary.runningSum,
                1e-12 * ref->momentary.runningSum);
    // Channels outside the layout are zeroed before the filters and never run them.
    const int32_t used[] = {1, 2, 4, 5, 6};
    // Layouts outside 0 to 4 get 6 here, which makes the loop below run zero times. For them just
    // the power and the downmix are checked.
    const int32_t usedChannels = c.layout >= 0 && c.layout <= 4 ? used[c.layout] : 6;
    for (int k = usedChannels; k < 6; ++k) {
        EXPECT_EQ(m->highPass[k].x1, 0.0) << "channel " << k;
        EXPECT_EQ(m->shelf[k].x1, 0.0) << "channel " << k;
    }
}
// The downmix divides by the layout's channel count, so channel 4 of layout 3 arrives as a fifth
// of its value although its power weight is 0. Channel 3 of layout 4 behaves likewise with a
// sixth. Layouts 7 and -1 give neither power nor downmix.
INSTANTIATE_TEST_SUITE_P(Layouts, DialMeterLayoutTest,
                         ::testing::Values(LayoutCase{0, 0, 1.0, 1.0}, LayoutCase{0, 1, 0.0, 0.0},
                                           LayoutCase{1, 1, 1.0, 2.0}, LayoutCase{2, 2, 1.41, 4.0},
                                           LayoutCase{2, 3, 1.41, 4.0}, LayoutCase{2, 4, 0.0, 0.0},
                                           LayoutCase{2, 5, 0.0, 0.0}, LayoutCase{3, 4, 0.0, 5.0},
                                           LayoutCase{3, 5, 0.0, 0.0}, LayoutCase{4, 2, 1.0, 6.0},
                                           LayoutCase{4, 3, 0.0, 6.0}, LayoutCase{4, 4, 1.41, 6.0},
                                           LayoutCase{4, 5, 1.41, 6.0}, LayoutCase{7, 0, 0.0, 0.0},
                                           LayoutCase{-1, 0, 0.0, 0.0}));

// Input 4 is silent and input 5 carries the sine, so equal filter outputs would mean that the two
// channels share state or that one was skipped.
TEST(DialMeter, FiveOneRunsTheSixthChannelThroughItsOwnSections) {
    const auto m = MakeMeter(48000.0);
    for (int64_t n = 0; n < 100; ++n)
        IDIALMeter::Process(*m, 0.0, 0.0, 0.0, 0.0, 0.0, Sine(n, 48000.0), 4, 1);
    EXPECT_NE(m->highPass[5].y1, m->highPass[4].y1);
    EXPECT_NE(m->shelf[5].y1, m->shelf[4].y1);
}

// Three frames' worth of samples pass with run 0. The filters move on, while windows, frame buffer
// and speech count stay at their start, so switching run back on finds filters that are already
// settled.
TEST(DialMeter, RunFlagZeroAdvancesFiltersOnly) {
    const auto m = MakeMeter(48000.0);
    FeedStereo(*m, 3 * 4800, 48000.0, 0);
    EXPECT_NE(m->highPass[0].x1, 0.0);
    EXPECT_NE(m->shelf[1].y1, 0.0);
    EXPECT_EQ(m->momentary.position, 0);
    EXPECT_EQ(m->sWindow.position, 0);
    EXPECT_EQ(m->frames.fillPosition, 0);
    EXPECT_EQ(m->speech.frameCount, 0);
    EXPECT_EQ(ILoudnessWindow::GetLoudness(m->sWindow), -144.0);
}

// The detector is left to decide for itself here. The frame flag is 1 just on the completing
// sample, so summing it over 48000 samples counts 10 frames.
TEST(DialMeter, FrameCompletesWithTheMomentaryBlockAndCountsEach100ms) {
    const auto m = MakeMeter(48000.0);
    int frames = 0;
    for (int64_t n = 0; n < 10 * 4800; ++n) {
        const double x = Sine(n, 48000.0);
        IDIALMeter::Process(*m, x, x, 0.0, 0.0, 0.0, 0.0, 1, 1);
        EXPECT_EQ(m->frames.frameComplete, m->momentary.blockComplete) << "sample " << n;
        frames += m->frames.frameComplete;
    }
    EXPECT_EQ(frames, 10);
    EXPECT_EQ(m->speech.frameCount, 10);
    // A tone is no speech: nothing enters the speech mean.
    EXPECT_EQ(m->speech.speechFrameCount, 0);
    EXPECT_EQ(IDIALMeter::GetIntegrated(*m), -144.0);
}

struct SWindowCase {
    double ms;
    int32_t samples;
    int32_t step;
};
class DialMeterSWindowTest : public ::testing::TestWithParam<SWindowCase> {};

TEST_P(DialMeterSWindowTest, CompletesABlockAboutEvery100ms) {
    const auto m = MakeMeter(48000.0, GetParam().ms);
    EXPECT_EQ(m->sWindow.n, GetParam().samples);
    EXPECT_EQ(m->sWindow.step, GetParam().step);
}
// Window lengths below 10 ms are raised to it: 0 ms gives 480 samples, as 10 ms does. The step
// stays near 100 ms even when it is longer than the window. A 3 s window steps by 4799 samples,
// about 99.98 ms, so code that counts blocks must not assume exactly 4800.
INSTANTIATE_TEST_SUITE_P(Lengths, DialMeterSWindowTest,
                         ::testing::Values(SWindowCase{3000.0, 144000, 4799},
                                           SWindowCase{10000.0, 480000, 4800},
                                           SWindowCase{10.0, 480, 4800},
                                           SWindowCase{0.0, 480, 4800}));

TEST(DialMeter, SpeechFramesAverageMomentaryLoudnessFrom21FramesEarlier) {
    constexpr double kRate = 48000.0;
    const auto m = MakeMeter(kRate, 1000.0);
    ForceDecision(*m, 1);
    FeedStereo(*m, 30 * 4800, kRate);
    // The first 21 speech frames met the empty delay lines: 21 zeros, then the blocks of frames
    // 1 to 9, the first three from a window still filling (1/4, 2/4, 3/4): 7.5 of 30.
    const double power = m->momentary.currentMean.load();
    // The expected sum is 21 zeros, then 0.25 + 0.5 + 0.75, then six full blocks, 7.5 in all. The
    // tolerance covers filter settling and a window that holds 398.8 cycles rather than a whole
    // number.
    EXPECT_NEAR(m->speech.speechMean.load(), 7.5 / 30.0 * power, 2e-3 * power);
    EXPECT_EQ(m->speech.speechFrameCount, 30);
    EXPECT_EQ(Share(*m), 1.0);
    // Only the delayed S-window means after the empty start pass the range's -70 gate.
    EXPECT_EQ(m->speechRange.position, 9);
    EXPECT_NEAR(ILoudnessWindow::GetLoudness(m->sWindow), -20.0, 0.15);
}

TEST(DialMeter, ResetEmptiesMeasurementButDelayedValuesCarryOver) {
    constexpr double kRate = 44100.0;
    const auto m = MakeMeter(kRate);
    ForceDecision(*m, 1);
    FeedStereo(*m, 30 * 4410, kRate);
    // Reset clears counts, means, ranges and filter state but leaves the contents of the delay
    // lines. The 21 values still in them, from frames 10 to 30, come out in the first 21 frames of
    // the next measurement.
    IDIALMeter::Reset(*m);
    EXPECT_EQ(m->speech.frameCount, 0);
    EXPECT_EQ(m->speech.position, 0);
    EXPECT_EQ(IDIALMeter::GetIntegrated(*m), -144.0);
    EXPECT_EQ(m->speechRange.position, 0);
    EXPECT_EQ(m->sWindow.hasBlock, 0);
    EXPECT_EQ(m->highPass[0].x1, 0.0);
    EXPECT_EQ(m->speech.momentaryDelay.delay, 21);

    FeedStereo(*m, 50 * 4410, kRate);
    // 21 full blocks from before the reset, then the window refilling (1/4, 2/4, 3/4) and 26
    // full blocks: 48.5 of 50.
    const double power = m->momentary.currentMean.load();
    EXPECT_NEAR(m->speech.speechMean.load(), 48.5 / 50.0 * power, 2e-3 * power);
    EXPECT_EQ(m->speech.frameCount, 50);
    // The 10 s S-window is not yet full: the loudness range waits, the speech range does not.
    EXPECT_EQ(m->loudnessRange.position, 0);
    // All 50 frames pass the gate. Even a block with 100 ms of tone in the 10 s window has a
    // hundredth of the full power, about -40, well above -70.
    EXPECT_EQ(m->speechRange.position, 50);
}

TEST(DialMeter, SWindowChangeRestartsOnlyTheSWindow) {
    constexpr double kRate = 48000.0;
    const auto m = MakeMeter(kRate, 1000.0);
    ForceDecision(*m, 1);
    FeedStereo(*m, 30 * 4800, kRate);
    const int32_t rangeBlocks = m->loudnessRange.position;
    const int32_t speechBlocks = m->speechRange.position;
    const double integrated = IDIALMeter::GetIntegrated(*m);
    ASSERT_GT(rangeBlocks, 0);

    // Changing the window length in mid-measurement discards the S-window and its maximum. Both
    // ranges, the frame count and the integrated value must survive, and the last is compared
    // exactly because no sample was fed in between.
    IDIALMeter::InitSWindow(*m, 3000.0, kRate);
    EXPECT_EQ(m->sWindow.n, 144000);
    EXPECT_EQ(m->sWindow.hasBlock, 0);
    EXPECT_EQ(ILoudnessWindow::GetMaxLoudness(m->sWindow), -144.0);
    EXPECT_EQ(m->loudnessRange.position, rangeBlocks);
    EXPECT_EQ(m->speechRange.position, speechBlocks);
    EXPECT_EQ(m->speech.frameCount, 30);
    EXPECT_EQ(IDIALMeter::GetIntegrated(*m), integrated);

    // The loudness range takes no block until the new 3 s window has filled.
    FeedStereo(*m, 144000 - 1, kRate);
    EXPECT_EQ(m->loudnessRange.position, rangeBlocks);
    FeedStereo(*m, 2 * 4800, kRate);
    EXPECT_GT(m->loudnessRange.position, rangeBlocks);
}

// Layout 2 uses the first four channels, so the 1.5 on the sixth input must leave no trace. A
// reading above 0.5 from a constant 0.5 can only come from the interpolator overshooting the
// initial step, which shows that the oversampled peak reaches the meter.
TEST(DialMeter, PeaksFollowLayoutAndTruePeakSwitch) {
    const auto m = MakeMeter(48000.0);
    for (int i = 0; i < 10; ++i)
        IDIALMeter::ProcessPeak(*m, 0.5, 0.5, 0.5, 0.5, 0.5, 1.5, 2, 1);
    EXPECT_GT(m->ballistics[3].maximum, 0.5);
    EXPECT_EQ(m->ballistics[4].maximum, 0.0);
    EXPECT_EQ(m->ballistics[5].maximum, 0.0);
    EXPECT_GT(GetTruePeakMax(*m), 20.0 * std::log10(0.5));

    IDIALMeter::Reset(*m);
    EXPECT_EQ(GetTruePeakMax(*m), -144.0);
    IDIALMeter::ProcessPeak(*m, 0.0, 0.0, 0.0, 0.0, 0.0, 1.5, 4, 0);
    // With true peak off the meter takes the plain sample peak, exactly 1.5. That is above full
    // scale, so the clip indicator goes to 1.
    EXPECT_EQ(m->ballistics[5].maximum, 1.5);
    EXPECT_EQ(m->clip[5].envelope, 1.0);
    EXPECT_EQ(GetTruePeakMax(*m), -144.0); // detectors only run with true peak on
}

class DialFramesTest : public ::testing::TestWithParam<DialRunCase> {};

TEST_P(DialFramesTest, MatchProcessPeakAndProcessSampleBySample) {
    ExpectDialFramesMatchSamples(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, DialFramesTest,
    ::testing::Values(DialRunCase{1, 1, 48000.0, false}, DialRunCase{0, 1, 48000.0, true},
                      DialRunCase{4, 1, 48000.0, true}, DialRunCase{2, 0, 44100.0, true},
                      DialRunCase{3, 1, 96000.0, false}, DialRunCase{-1, 1, 48000.0, false},
                      DialRunCase{7, 0, 32000.0, true}));

TEST(DialMeter, ProcessNeverAllocates) {
    constexpr double kRate = 48000.0;
    const auto m = MakeMeter(kRate, 1000.0);
    ForceDecision(*m, 1);
    // Counting starts after the meter is built, as Init may allocate. The 25 forced speech frames
    // go past the 21-frame delay, so real values come out of the delay lines too, and Reset is
    // counted as well.
    testsupport::AllocationCounter allocations;
    for (int64_t n = 0; n < 25 * 4800; ++n) {
        const double x = Sine(n, kRate);
        IDIALMeter::ProcessPeak(*m, x, x, 0.0, 0.0, 0.0, 0.0, 1, 1);
        IDIALMeter::Process(*m, x, x, 0.0, 0.0, 0.0, 0.0, 1, 1);
    }
    IDIALMeter::Reset(*m);
    EXPECT_EQ(allocations.Count(), 0u);
}

class DialMeterNaNTest : public ::testing::TestWithParam<double> {};

TEST_P(DialMeterNaNTest, NonFiniteInputNeverCrashesAndResetBringsMeasuringBack) {
    constexpr double kRate = 48000.0;
    const auto m = MakeMeter(kRate, 1000.0);
    ForceDecision(*m, 1);
    const double bad = GetParam();
    for (int64_t n = 0; n < 30 * 4800; ++n) {
        IDIALMeter::ProcessPeak(*m, bad, bad, bad, bad, bad, bad, 4, 1);
        IDIALMeter::Process(*m, bad, bad, bad, bad, bad, bad, 4, 1);
    }
    // The two getters are called just to show that they cope with this state. Their results are
    // not checked, since bad input has no meaningful loudness.
    IDIALMeter::GetIntegrated(*m);
    GetTruePeakMax(*m);

    IDIALMeter::Reset(*m);
    FeedStereo(*m, 30 * 4800, kRate);
    // The delay lines outlive Reset, so the first 21 speech frames read values measured from the
    // bad input. A finite result therefore needs such values to be kept out of the mean, and not
    // merely a cleared meter.
    EXPECT_TRUE(std::isfinite(IDIALMeter::GetIntegrated(*m)));
    EXPECT_NEAR(ILoudnessWindow::GetLoudness(m->sWindow), -20.0, 0.15);
    EXPECT_TRUE(std::isfinite(m->loudnessRange.lra.load()));
    EXPECT_TRUE(std::isfinite(m->speechRange.lra.load()));
    EXPECT_EQ(m->speech.frameCount, 30);
}
INSTANTIATE_TEST_SUITE_P(Inputs, DialMeterNaNTest,
                         ::testing::Values(std::numeric_limits<double>::quiet_NaN(),
                                           std::numeric_limits<double>::infinity(), 1e300));
