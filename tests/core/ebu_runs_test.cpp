#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "plug_harness.h"

namespace {

struct RunCase {
    const char* name;
    int layout;
    int channels;
    int truePeak;
    int sync;
};
class EbuRunsTest : public ::testing::TestWithParam<RunCase> {};

void Compare(PlugHarness& h, const IEBUMeter& reference, unsigned seed) {
    Nivolux5nogpu::EngineReader engines(h.plug());
    const IEBUMeter& plug = *engines.EBU();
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
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> noise(-0.4, 0.4);

    PlugHarness h;
    h.SetFromHost(kType, 1);
    h.SetFromHost(kEBUChannelConfig, c.layout);
    h.SetFromHost(kTruePeak, c.truePeak);
    h.SetFromHost(kEBUGain, 3.0);
    h.SetFromHost(kSync, c.sync);
    h.Flush();

    auto reference = std::make_unique<IEBUMeter>();
    IEBUMeter::Init(*reference, 48000.0);
    const double gain = std::exp(3.0 * 0.11512925464970228);
    const int selectedCount = c.layout == 0   ? 1
                              : c.layout == 1 ? 2
                              : c.layout == 2 ? 4
                              : c.layout == 3 ? 5
                                              : 6;

    const int blockSizes[] = {1000, 37, 513, 256, 2048, 1, 4800};
    bool running = false;
    for (int b = 0; b < 40; ++b) {
        const int n = blockSizes[b % 7];
        // With sync on, the transport stands for the first blocks and then starts.
        const bool transport = b >= 10;
        iplug::ITimeInfo time;
        time.mTransportIsRunning = transport;
        std::vector<std::vector<double>> audio(static_cast<size_t>(c.channels),
                                               std::vector<double>(static_cast<size_t>(n)));
        for (auto& channel : audio)
            for (double& x : channel)
                x = noise(random);

        int32_t run = 1;
        if (c.sync) {
            if (transport && !running)
                IEBUMeter::Reset(*reference);
            running = transport;
            run = running ? 1 : 0;
        }
        for (int i = 0; i < n; ++i) {
            double s[6] = {};
            for (int k = 0; k < std::min(selectedCount, c.channels); ++k)
                s[k] = audio[static_cast<size_t>(k)][static_cast<size_t>(i)] * gain;
            IEBUMeter::ProcessPeak(*reference, s[0], s[1], s[2], s[3], s[4], s[5], c.layout,
                                   static_cast<uint8_t>(c.truePeak));
            IEBUMeter::Process(*reference, s[0], s[1], s[2], s[3], s[4], s[5], c.layout, run);
        }
        ASSERT_EQ(h.Process(audio, nullptr, time), iplug::HostSide::kOk);
        if (b == 9) // the end of the stopped stretch when sync is on
            Compare(h, *reference, seed);
    }

    Compare(h, *reference, seed);
    Nivolux5nogpu::EngineReader engines(h.plug());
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
