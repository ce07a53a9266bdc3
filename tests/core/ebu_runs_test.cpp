/*
 * Runs a plug-in instance and a directly driven IEBUMeter side by side on the same samples and
 * compares their readings. FeedRuns gives the plug-in its input and hands the samples to the first
 * callback for the reference meter; the other two callbacks reset that meter and compare the pair.
 * The plug-in's settings and the feed description must agree on layout, gain and sync, or the two
 * sides measure different signals.
 */
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "runs_feed.h"

namespace {

struct RunCase {
    const char* name;
    // Serves twice: as the value of kEBUChannelConfig and as the index into kLoudnessLayouts for
    // the channel mask.
    int layout;
    int channels;
    int truePeak;
    int sync;
};
class EbuRunsTest : public ::testing::TestWithParam<RunCase> {};

void Compare(PlugHarness& h, const IEBUMeter& reference, unsigned seed) {
    Nivolux5nogpu::EngineReader engines(h.plug());
    const IEBUMeter& plug = *engines.EBU();
    // The values are compared for exact equality, not within a tolerance, so a different order of
    // floating-point additions in one engine can already fail here.
    EXPECT_EQ(plug.integrator.integratedLevel.load(), reference.integrator.integratedLevel.load())
        << "seed " << seed;
    EXPECT_EQ(plug.momentary.currentMean.load(), reference.momentary.currentMean.load());
    EXPECT_EQ(plug.momentary.hasBlock.load(), reference.momentary.hasBlock.load());
    EXPECT_EQ(plug.shortTerm.maximumMean.load(), reference.shortTerm.maximumMean.load());
    EXPECT_EQ(plug.range.lra.load(), reference.range.lra.load());
    EXPECT_EQ(GetTruePeakMax(plug), GetTruePeakMax(reference));
}

} // namespace

// The plug-in feeds the EBU engine a run of samples at a time; every result must equal an
// engine fed sample by sample with the same gained, selected samples, whatever the block sizes.
TEST_P(EbuRunsTest, MatchesAnEngineFedSampleBySample) {
    const RunCase& c = GetParam();
    const unsigned seed = 1234;

    PlugHarness h;
    h.SetFromHost(kType, 1);
    h.SetFromHost(kEBUChannelConfig, c.layout);
    h.SetFromHost(kTruePeak, c.truePeak);
    h.SetFromHost(kEBUGain, 3.0);
    h.SetFromHost(kSync, c.sync);
    h.Flush();

    auto reference = std::make_unique<IEBUMeter>();
    IEBUMeter::Init(*reference, 48000.0);
    // The gain of 3.0 repeats the kEBUGain value set above; change both together.
    const RunsFeed feed{c.channels, ChannelMask(kLoudnessLayouts[c.layout]), 3.0, c.sync != 0, seed,
                        0.4};
    FeedRuns(
        h, feed,
        [&](const double(&s)[6], bool run) {
            IEBUMeter::ProcessPeak(*reference, s[0], s[1], s[2], s[3], s[4], s[5], c.layout,
                                   static_cast<uint8_t>(c.truePeak));
            IEBUMeter::Process(*reference, s[0], s[1], s[2], s[3], s[4], s[5], c.layout,
                               run ? 1 : 0);
        },
        [&] { IEBUMeter::Reset(*reference); }, [&] { Compare(h, *reference, seed); });

    Nivolux5nogpu::EngineReader engines(h.plug());
    // Two meters that had measured nothing could agree as well, so the momentary loudness must
    // also lie above -30.
    EXPECT_GT(ILoudnessWindow::GetLoudness(engines.EBU()->momentary), -30.0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, EbuRunsTest,
                         ::testing::Values(RunCase{"StereoTruePeak", 1, 2, 1, 0},
                                           RunCase{"FiveOneSamplePeak", 4, 6, 0, 0},
                                           RunCase{"FourOneOnSixWithSync", 3, 6, 1, 1},
                                           RunCase{"MonoOnStereo", 0, 2, 1, 0}),
                         [](const ::testing::TestParamInfo<RunCase>& info) {
                             return info.param.name;
                         });
