/*
 * Runs the plug-in and a separately driven IRMSMeter over the same noise and demands exactly equal
 * readings. FeedRuns makes the blocks, hands each gained and masked frame to
 * SampleBySample::Process and then gives the whole block to the plug-in; Compare is called after
 * the tenth block and after the last. The two sides share no settings, so whatever the test sets
 * on the plug-in has to be repeated by hand for the reference and the feed.
 */
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "runs_feed.h"

namespace {

// channels is the width of the bus, not the number of channels measured; those follow from
// kRmsChannelConfigs[config]. The second case, for example, gives configuration 2 a stereo bus,
// and the last gives configuration 1 a bus of six.
struct RunCase {
    const char* name;
    int config;
    int channels;
    int weighting;
    int truePeak;
    int sync;
};
class RmsRunsTest : public ::testing::TestWithParam<RunCase> {};

// The plug-in's RMS type as it once ran sample by sample: every weighting bank fed, the
// unselected ones with silence.
struct SampleBySample {
    std::unique_ptr<IRMSMeter> meter = std::make_unique<IRMSMeter>();
    IWeightingFilter banks[6];

    SampleBySample(int weighting, double fs) {
        IRMSMeter::Init(*meter, 10.0, 10000.0, fs);
        IRMSMeter::ApplySettings(*meter, IRMSMeter::kSum, 600.0);
        for (IWeightingFilter& b : banks)
            IWeightingFilter::Init(b, weighting, fs);
    }

    void Reset() {
        IRMSMeter::Reset(*meter);
        for (IWeightingFilter& b : banks)
            IWeightingFilter::Reset(b);
    }

    void Process(const double (&s)[6], const RunCase& c, bool measures) {
        IRMSMeter& m = *meter;
        IRMSMeter::ProcessBallistics(m, s[0], s[1], s[2], s[3], s[4], s[5], c.config);
        // The ballistics have already taken the frame, so they follow the signal while the
        // transport stands. Peaks, weighting filters and means stop here, which also keeps the
        // filter states from advancing over frames that are not measured.
        if (!measures)
            return;
        IRMSMeter::ProcessPeak(m, s[0], s[1], s[2], s[3], s[4], s[5], c.truePeak != 0 ? 1.0 : 0.0,
                               c.config);
        double w[6];
        for (int k = 0; k < 6; ++k)
            w[k] = IWeightingFilter::Process(banks[k], s[k]);
        IRMSMeter::Process(m, w[0], w[1], w[2], w[3], w[4], w[5], c.config,
                           RmsWeightingClass(c.weighting), c.weighting == 5 ? 1 : 0);
    }
};

// The doubles are compared with EXPECT_EQ, without tolerance, so even a different order of
// additions in the run processing can show up as a failure.
void Compare(PlugHarness& h, const IRMSMeter& reference, unsigned seed) {
    Nivolux5nogpu::EngineReader engines(h.plug());
    const IRMSMeter& plug = *engines.RMS();
    EXPECT_EQ(IRMSMeter::GetRMS(plug), IRMSMeter::GetRMS(reference)) << "seed " << seed;
    EXPECT_EQ(IRMSMeter::GetRMSMax(plug), IRMSMeter::GetRMSMax(reference));
    EXPECT_EQ(IRMSMeter::GetIntegrated(plug, 0), IRMSMeter::GetIntegrated(reference, 0));
    EXPECT_EQ(IRMSMeter::GetPeakMax(plug), IRMSMeter::GetPeakMax(reference));
    EXPECT_EQ(IRMSMeter::GetSamplePeakMax(plug), IRMSMeter::GetSamplePeakMax(reference));
    EXPECT_EQ(IRMSMeter::GetCrest(plug), IRMSMeter::GetCrest(reference));
    EXPECT_EQ(plug.longTermMean.load(), reference.longTermMean.load());
    EXPECT_EQ(plug.longWindow.currentMean.load(), reference.longWindow.currentMean.load());
    EXPECT_EQ(plug.integrator.integratedLevel.load(), reference.integrator.integratedLevel.load());
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(plug.ballistics[k].heldPeak.load(), reference.ballistics[k].heldPeak.load())
            << "channel " << k;
        EXPECT_EQ(plug.truePeak[k].runningMax.load(), reference.truePeak[k].runningMax.load())
            << "channel " << k;
    }
}

} // namespace

// The plug-in feeds the RMS engine and the selected channels' weighting banks a run of samples
// at a time; every result must equal the sample-by-sample processing, whatever the block sizes.
TEST_P(RmsRunsTest, MatchesTheEngineFedSampleBySample) {
    const RunCase& c = GetParam();
    const unsigned seed = 5678;

    PlugHarness h;
    h.SetFromHost(kType, 0);
    h.SetFromHost(kRMSChannelConfig, c.config);
    h.SetFromHost(kRMSWFilterMode, c.weighting);
    h.SetFromHost(kTruePeak, c.truePeak);
    h.SetFromHost(kRMSGain, 3.0);
    h.SetFromHost(kSync, c.sync);
    h.Flush();

    SampleBySample reference(c.weighting, 48000.0);
    // The gain of 3.0 dB must equal the kRMSGain set above: FeedRuns applies it to the reference's
    // samples itself, as a factor of about 1.41. Noise of 0.6 thus reaches about 0.85.
    const RunsFeed feed{
        c.channels, ChannelMask(kRmsChannelConfigs[c.config]), 3.0, c.sync != 0, seed, 0.6};
    // The reset callback fires only with sync on, before the first frame of the eleventh block.
    // With sync off, run is true for every frame and the reference is never reset.
    FeedRuns(
        h, feed, [&](const double(&s)[6], bool run) { reference.Process(s, c, run); },
        [&] { reference.Reset(); }, [&] { Compare(h, *reference.meter, seed); });
}

INSTANTIATE_TEST_SUITE_P(Configs, RmsRunsTest,
                         ::testing::Values(RunCase{"StereoNoWeighting", 0, 2, 0, 1, 0},
                                           RunCase{"RightLeqA", 2, 2, 2, 1, 0},
                                           RunCase{"FourChannelsBs1770WithSync", 3, 4, 1, 0, 1},
                                           RunCase{"SixChannelsLeqM", 4, 6, 5, 1, 0},
                                           RunCase{"LeftLeqCOnSix", 1, 6, 4, 1, 1}),
                         [](const ::testing::TestParamInfo<RunCase>& info) {
                             return info.param.name;
                         });
