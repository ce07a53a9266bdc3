/*
 * Tests the complete EBU loudness meter with sines of known level, random runs and non-finite
 * input. For each sample ProcessPeak updates the peak meters and true-peak detectors, and Process
 * filters the channels and fills the momentary and short-term windows that feed the integrated
 * level and the loudness range. ProcessFrames does the work of both calls over a run of samples
 * and must give identical results. The helpers build a meter on the heap and feed it tones, and
 * the tests then read its fields.
 */
#include "engines/ebu_meter.h"

#include "plain_ebu.h"
#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr double kPi = 3.141592653589793;

// The engine holds its rings by value; a heap record keeps test stacks small.
std::unique_ptr<IEBUMeter> MakeMeter(double sampleRate) {
    auto m = std::make_unique<IEBUMeter>();
    IEBUMeter::Init(*m, sampleRate);
    return m;
}

// Feeds a 1 kHz sine of the given peak level to the channels in `mask` (bit c = input c).
void FeedSine(IEBUMeter& m, double sampleRate, double seconds, double peakDbfs, int mask,
              int32_t layout, uint8_t truePeak = 1, int32_t run = 1) {
    const double a = std::pow(10.0, peakDbfs / 20.0);
    const auto frames = static_cast<int>(seconds * sampleRate);
    for (int i = 0; i < frames; ++i) {
        const double s = a * std::sin(2.0 * kPi * 1000.0 * i / sampleRate);
        double x[6];
        for (int c = 0; c < 6; ++c)
            x[c] = (mask >> c) & 1 ? s : 0.0;
        IEBUMeter::ProcessPeak(m, x[0], x[1], x[2], x[3], x[4], x[5], layout, truePeak);
        IEBUMeter::Process(m, x[0], x[1], x[2], x[3], x[4], x[5], layout, run);
    }
}

double Integrated(const IEBUMeter& m) { return m.integrator.integratedLevel.load(); }

struct LevelCase {
    double sampleRate;
    double peakDbfs;
};

class EbuStereoSineTest : public ::testing::TestWithParam<LevelCase> {};

// A sine has half its squared peak as mean power, so two equal channels add up to the squared
// peak. At 1 kHz the filter gain and the loudness offset nearly cancel, so the reading in LUFS
// equals the peak level in dBFS.
TEST_P(EbuStereoSineTest, IntegratedLoudnessMatchesTheSineLevel) {
    const LevelCase& c = GetParam();
    auto m = MakeMeter(c.sampleRate);
    FeedSine(*m, c.sampleRate, 20.0, c.peakDbfs, 0b11, 1);
    // Rounds to one decimal the way a display would: -22.96 becomes -229.6, then -229.1, floor
    // gives -230, and the result is -23.0.
    EXPECT_NEAR(std::floor(Integrated(*m) * 10.0 + 0.5) / 10.0, c.peakDbfs, 0.1);
    EXPECT_NEAR(ILoudnessWindow::GetLoudness(m->shortTerm), c.peakDbfs, 0.1);
    EXPECT_NEAR(ILoudnessWindow::GetMaxLoudness(m->momentary), c.peakDbfs, 0.1);
    EXPECT_EQ(m->range.lra.load(), 0.0);
    // The 4x interpolator reads a 1 kHz sine about 0.12 dB high.
    EXPECT_NEAR(GetTruePeakMax(*m), c.peakDbfs, 0.2);
}

INSTANTIATE_TEST_SUITE_P(Levels, EbuStereoSineTest,
                         ::testing::Values(LevelCase{48000.0, -23.0}, LevelCase{48000.0, -33.0},
                                           LevelCase{44100.0, -23.0}, LevelCase{96000.0, -23.0}));

struct LayoutCase {
    int32_t layout;
    int channel;         // the only input carrying the sine
    double weightDb;     // loudness relative to the same sine on L; NAN: reads -144
    bool peakMeterMoves; // whether that channel's strip shows the peak
};

class EbuLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(EbuLayoutTest, ChannelWeightsAndSelection) {
    const LayoutCase& c = GetParam();
    auto reference = MakeMeter(48000.0);
    // The reference carries the sine on the first channel under the same layout, so level, filter
    // gain and offset drop out of the difference and the channel weight remains.
    FeedSine(*reference, 48000.0, 1.0, -20.0, 1, c.layout);
    auto m = MakeMeter(48000.0);
    FeedSine(*m, 48000.0, 1.0, -20.0, 1 << c.channel, c.layout);
    const double loudness = ILoudnessWindow::GetLoudness(m->momentary);
    // NAN marks a channel that must add no loudness. It has to be tested with isnan, because it
    // compares unequal to everything, itself included.
    if (std::isnan(c.weightDb)) {
        EXPECT_EQ(loudness, -144.0);
    } else {
        EXPECT_NEAR(loudness - ILoudnessWindow::GetLoudness(reference->momentary), c.weightDb,
                    0.11);
    }
    // The sine peaks at 0.1, so 0.09 separates a meter that follows it from one that stays at 0.
    // Loudness and meter are checked apart because an LFE channel moves its meter while weighing
    // nothing.
    EXPECT_EQ(m->ballistics[c.channel].maximum.load() > 0.09, c.peakMeterMoves);
}

// A power weight of 1.41 is about 1.49 dB.
const double kSurroundDb = 10.0 * std::log10(1.41);
INSTANTIATE_TEST_SUITE_P(Layouts, EbuLayoutTest,
                         ::testing::Values(LayoutCase{0, 1, NAN, false}, // "1.0" uses x0 only
                                           LayoutCase{1, 1, 0.0, true},  // "2.0" R
                                           LayoutCase{1, 2, NAN, false}, // "2.0" ignores x2
                                           LayoutCase{2, 2, kSurroundDb, true}, // "4.0" Ls
                                           LayoutCase{3, 3, kSurroundDb, true}, // "4.1" Rs
                                           LayoutCase{3, 4, NAN, true},         // "4.1" LFE
                                           LayoutCase{4, 2, 0.0, true},         // "5.1" C
                                           LayoutCase{4, 3, NAN,
                                                      true}, // "5.1" LFE weighs 0, its meter moves
                                           LayoutCase{4, 4, kSurroundDb, true}, // "5.1" Ls
                                           LayoutCase{4, 5, kSurroundDb, true}  // "5.1" Rs
                                           ));

TEST(EbuMeter, MatchesTheBuildingBlocksSampleForSample) { ExpectEngineMatchesItsParts(); }

TEST(EbuMeter, RunsOfFramesMatchThePerSampleCalls) {
    const uint32_t seed = 99;
    std::mt19937 rng(seed);
    // The range goes beyond full scale so that the clip indicators are exercised as well as the
    // peak meters.
    std::uniform_real_distribution<double> dist(-1.2, 1.2);
    std::vector<double> buffers[6];
    for (auto& b : buffers) {
        b.resize(1000);
        for (double& v : b)
            v = dist(rng);
    }
    for (double fs : {48000.0, 96000.0}) {
        auto perSample = MakeMeter(fs);
        auto perRun = MakeMeter(fs);
        const int32_t layouts[] = {4, 0, 2, 1, 3, -1, 4};
        // The counter runs on through all layouts, and both meters keep their state, so layout
        // changes are tested in the middle of a measurement. The three switches below use periods
        // 3, 5 and 4, and a combination repeats after 60 rounds.
        int round = 0;
        for (int32_t layout : layouts) {
            for (int repeat = 0; repeat < 12; ++repeat, ++round) {
                const uint8_t truePeak = round % 3 != 0 ? 1 : 0;
                const int32_t run = round % 5 != 4 ? 1 : 0;
                const double* in[6];
                // A null channel pointer must count as silence, so the per-sample meter gets 0.0
                // in its place. This happens for the third channel in rounds 1, 5, 9 and so on.
                for (int c = 0; c < 6; ++c)
                    in[c] = c == 2 && round % 4 == 1 ? nullptr : buffers[c].data();
                for (int i = 0; i < 1000; ++i) {
                    double x[6];
                    for (int c = 0; c < 6; ++c)
                        x[c] = in[c] ? in[c][i] : 0.0;
                    IEBUMeter::ProcessPeak(*perSample, x[0], x[1], x[2], x[3], x[4], x[5], layout,
                                           truePeak);
                    IEBUMeter::Process(*perSample, x[0], x[1], x[2], x[3], x[4], x[5], layout, run);
                }
                // A run of 1000 frames does not divide the 4800 samples of a block, so blocks end
                // inside runs. At 48 kHz, rounds 0 to 3 bring 4000 samples, round 4 is not
                // measured, and the first block ends after 800 frames of round 5.
                IEBUMeter::ProcessFrames(*perRun, in, 1000, layout, truePeak, run);
                // Exact equality is intended: floating-point sums depend on order, so the run
                // version must add the same values in the same sequence. Checking after every
                // round shows where the two first differ.
                ASSERT_EQ(perRun->momentary.runningSum, perSample->momentary.runningSum)
                    << "seed " << seed << " fs " << fs << " round " << round;
                for (int c = 0; c < 6; ++c) {
                    ASSERT_EQ(perRun->truePeak[c].output, perSample->truePeak[c].output) << c;
                    ASSERT_EQ(perRun->ballistics[c].heldPeak.load(),
                              perSample->ballistics[c].heldPeak.load())
                        << c;
                    ASSERT_EQ(perRun->clip[c].envelope.load(), perSample->clip[c].envelope.load())
                        << c;
                }
            }
        }
        EXPECT_EQ(Integrated(*perRun), Integrated(*perSample));
        EXPECT_EQ(perRun->range.lra.load(), perSample->range.lra.load());
        EXPECT_EQ(GetTruePeakMax(*perRun), GetTruePeakMax(*perSample));
    }
}

TEST(EbuMeter, ResetStartsEveryResultAfresh) {
    auto m = MakeMeter(48000.0);
    // Four seconds fill the 3 s short-term window, so the range has a value that Reset must clear.
    FeedSine(*m, 48000.0, 4.0, -20.0, 0b11, 1);
    ASSERT_GT(Integrated(*m), -21.0);
    ASSERT_EQ(m->range.lra.load(), 0.0);
    testsupport::AllocationCounter allocations;
    IEBUMeter::Reset(*m);
    // The empty integrated level is -141, unlike the -144 used for the range, the windows and the
    // true peak.
    EXPECT_EQ(Integrated(*m), -141.0);
    EXPECT_EQ(m->range.lra.load(), -144.0);
    EXPECT_EQ(ILoudnessWindow::GetMaxLoudness(m->momentary), -144.0);
    EXPECT_EQ(GetTruePeakMax(*m), -144.0);
    // The integrated value arrives with the first 100 ms block, the range after 3 s.
    FeedSine(*m, 48000.0, 0.099, -30.0, 0b11, 1);
    EXPECT_EQ(Integrated(*m), -141.0);
    FeedSine(*m, 48000.0, 0.002, -30.0, 0b11, 1);
    EXPECT_GT(Integrated(*m), -141.0);
    // The total is now 2.951 s, about 141648 samples. Thirty short-term steps of 4799 make 143970,
    // still less than the 144000 of the window, so the block that counts is the 31st at 148769.
    FeedSine(*m, 48000.0, 2.85, -30.0, 0b11, 1);
    EXPECT_EQ(m->range.lra.load(), -144.0);
    // The first short-term block after the window filled ends at 31 x 4799 samples.
    FeedSine(*m, 48000.0, 0.2, -30.0, 0b11, 1);
    EXPECT_EQ(m->range.lra.load(), 0.0);
    // The counter was created before Reset, so this covers Reset and all feeding after it.
    EXPECT_EQ(allocations.Count(), 0u);
}

// The second tone is 20 dB louder, so any leak into the loudness would show. Both loudness values
// must stay exactly equal, while the peaks rise to -10 dBFS, an amplitude of 0.316.
TEST(EbuMeter, RunFlagZeroFreezesLoudnessButNotPeaks) {
    auto m = MakeMeter(48000.0);
    FeedSine(*m, 48000.0, 1.0, -30.0, 0b11, 1);
    const double integrated = Integrated(*m);
    const double momentary = ILoudnessWindow::GetLoudness(m->momentary);
    FeedSine(*m, 48000.0, 1.0, -10.0, 0b11, 1, 1, 0);
    EXPECT_EQ(Integrated(*m), integrated);
    EXPECT_EQ(ILoudnessWindow::GetLoudness(m->momentary), momentary);
    EXPECT_NEAR(GetTruePeakMax(*m), -10.0, 0.2);
    EXPECT_NEAR(m->ballistics[0].maximum.load(), std::pow(10.0, -0.5), 0.01);
}

TEST(EbuMeter, TruePeakOffKeepsTheLastTruePeakAndUsesSamplePeaks) {
    auto m = MakeMeter(48000.0);
    FeedSine(*m, 48000.0, 0.1, -6.0, 0b11, 1, 0);
    EXPECT_EQ(GetTruePeakMax(*m), -144.0);
    EXPECT_GT(m->ballistics[0].maximum.load(), 0.4);
    FeedSine(*m, 48000.0, 0.1, -12.0, 0b11, 1, 1);
    const double truePeak = GetTruePeakMax(*m);
    EXPECT_NEAR(truePeak, -12.0, 0.2);
    FeedSine(*m, 48000.0, 0.1, -3.0, 0b11, 1, 0);
    EXPECT_EQ(GetTruePeakMax(*m), truePeak);
}

TEST(EbuMeter, OversamplingFollowsTheSampleRate) {
    // Pairs of sample rate and expected oversampling factor. The factor falls as the rate rises,
    // so detection runs at 176.4 kHz for the first pair and 192 kHz for the others.
    const double rates[][2] = {{44100, 4}, {48000, 4}, {96000, 2}, {192000, 1}};
    for (const auto& r : rates) {
        auto m = MakeMeter(r[0]);
        for (const ITruePeakDetector& d : m->truePeak)
            EXPECT_EQ(d.factor, static_cast<int32_t>(r[1])) << r[0];
        EXPECT_EQ(m->integrator.capacity, 36000);
        EXPECT_EQ(m->range.capacity, 36000);
    }
}

TEST(EbuMeter, NonFiniteInputNeverCrashesAndResetBringsMeasuringBack) {
    auto m = MakeMeter(48000.0);
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), 1e300};
    for (int i = 0; i < 48000 * 4; ++i) {
        // Each bad value lasts seven samples: 0 to 6 are NaN, 7 to 13 infinity, 14 to 20 minus
        // infinity and 21 to 27 1e300, then the pattern starts over.
        const double x = bad[(i / 7) % 4];
        IEBUMeter::ProcessPeak(*m, x, x, x, x, x, x, 4, 1);
        IEBUMeter::Process(*m, x, x, x, x, x, x, 4, 1);
    }
    IEBUMeter::Reset(*m);
    FeedSine(*m, 48000.0, 20.0, -23.0, 0b11, 1);
    // One NaN left in a filter or a running sum would spread to every later value, so a correct
    // level after Reset shows that both were cleared.
    EXPECT_NEAR(Integrated(*m), -23.0, 0.1);
    EXPECT_EQ(m->range.lra.load(), 0.0);
    EXPECT_NEAR(GetTruePeakMax(*m), -23.0, 0.2);
}

TEST(EbuMeter, ProcessingNeverAllocates) {
    auto m = MakeMeter(48000.0);
    testsupport::AllocationCounter allocations;
    // All six channels run for 3.5 s, long enough for the short-term window to fill and for the
    // loudness range to take blocks too.
    FeedSine(*m, 48000.0, 3.5, -23.0, 0b111111, 4);
    EXPECT_EQ(allocations.Count(), 0u);
}

} // namespace
