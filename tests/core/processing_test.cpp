/*
 * Runs blocks through the plug-in and checks both what comes out and what gets measured: channel
 * routing and gain, heap use, the output parameter interval, transport sync and non-finite
 * samples. Settings queued with SetFromHost travel with the next Process call, so a test can
 * change a setting and feed audio in one step. Without a separate output array the harness points
 * the outputs at the inputs, and the result is then read from the buffer that was sent in.
 */
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "plug_harness.h"
#include "support/allocation_counter.h"
#include "support/channel_cases.h"

namespace {

using Audio = std::vector<std::vector<double>>;

// Six channels holding 1, 2, ... 6 in every sample, so each output shows where it came from.
Audio Numbered(int channels, int n) {
    Audio audio(static_cast<size_t>(channels));
    for (int k = 0; k < channels; ++k)
        audio[static_cast<size_t>(k)].assign(static_cast<size_t>(n), k + 1.0);
    return audio;
}

// In place, or into separate output arrays holding stale samples; "No link output to chan
// conf" off or on.
using SelectionParam = std::tuple<channelcases::Case, bool, int>;
class ChannelSelectionTest : public ::testing::TestWithParam<SelectionParam> {};

} // namespace

TEST_P(ChannelSelectionTest, SelectedChannelsCarryTheGainAndEveryOtherPassesUnchanged) {
    const auto& [c, inPlace, noLink] = GetParam();
    PlugHarness h;
    h.SetFromHost(kType, c.type);
    h.SetFromHost(channelcases::ConfigParam(c.type), c.config);
    h.SetFromHost(channelcases::GainParam(c.type), c.gainDb);
    h.SetFromHost(kNoOutputLink, noLink);
    channelcases::Buffers<double> b(c.channels);
    ASSERT_EQ(h.Process(b.in, inPlace ? nullptr : &b.out), iplug::HostSide::kOk);
    // The expected gain is read back from the parameter and not taken from the case, because it
    // went through normalized form and may differ in the last digits.
    channelcases::ExpectOutputs(c, inPlace ? b.in : b.out,
                                h.Value(channelcases::GainParam(c.type)));
}

// Each channel case runs four times: in place and separate, each with the option off and on. The
// name joins all three parts to stay unique.
INSTANTIATE_TEST_SUITE_P(Layouts, ChannelSelectionTest,
                         ::testing::Combine(::testing::ValuesIn(channelcases::kCases),
                                            ::testing::Bool(), ::testing::Values(0, 1)),
                         [](const ::testing::TestParamInfo<SelectionParam>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "InPlace" : "Separate") +
                                    (std::get<2>(info.param) ? "NoLink" : "Linked");
                         });

// Output arrays beyond the inputs get silence, not what the host's buffer held.
TEST(Processing, SeparateOutputsWithoutAnInputAreSilent) {
    for (const int noLink : {0, 1}) {
        PlugHarness h;
        h.SetFromHost(kRMSChannelConfig, 1); // Left
        h.SetFromHost(kNoOutputLink, noLink);
        Audio in = Numbered(2, 8);
        // The stale fill tells an output that was written with 0 from one that was left untouched.
        Audio out(6, std::vector<double>(8, channelcases::kStale));
        ASSERT_EQ(h.Process(in, &out), iplug::HostSide::kOk);
        // Gain is left at 0 dB, so channels 0 and 1 return exactly 1 and 2; channels 2 to 5 have
        // no input and must be 0.
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(out[static_cast<size_t>(k)][7], k < 2 ? k + 1.0 : 0.0)
                << "channel " << k << " no link " << noLink;
    }
}

TEST(Processing, GainAppliesOnlyToSelectedChannelsAndNoLinkPassesTheRest) {
    PlugHarness h;
    h.SetFromHost(kRMSChannelConfig, 1); // Left
    h.SetFromHost(kRMSGain, -20.0);
    h.SetFromHost(kNoOutputLink, 1);
    Audio audio = Numbered(6, 8);
    ASSERT_EQ(h.Process(audio, nullptr), iplug::HostSide::kOk);
    // -20 dB is a factor of 0.1, so the 1 on channel 0 becomes 0.1, while channels 1 to 5 keep 2
    // to 6 exactly.
    EXPECT_NEAR(audio[0][3], 0.1, 1e-12);
    for (int k = 1; k < 6; ++k)
        EXPECT_DOUBLE_EQ(audio[static_cast<size_t>(k)][3], k + 1.0);
}

TEST(Processing, InPlaceRightKeepsChannelZeroAndScalesChannelOne) {
    PlugHarness h;
    h.SetFromHost(kRMSChannelConfig, 2);
    h.SetFromHost(kRMSGain, 6.0);
    Audio audio = Numbered(2, 8);
    h.Process(audio, nullptr);
    EXPECT_DOUBLE_EQ(audio[0][5], 1.0);
    // 6 dB is a factor of about 1.995, which takes the 2 on channel 1 to about 3.99.
    EXPECT_NEAR(audio[1][5], 2.0 * std::pow(10.0, 6.0 / 20.0), 1e-12);
}

TEST(Processing, BlockNeverAllocates) {
    PlugHarness h;
    for (int type : {0, 1, 2}) {
        h.SetFromHost(kType, type);
        // Applies the new type before counting starts, so the switch itself is outside the
        // measured loop.
        h.Flush();
        Audio audio = Sine(6, 512, 0.3);
        // The harness's Process builds pointer vectors on each call, and those would be counted.
        // The block is therefore set up once by hand and sent straight to the host side.
        std::vector<double*> chans;
        for (auto& c : audio)
            chans.push_back(c.data());
        iplug::HostSide::ProcessData data;
        data.inputs = chans.data();
        data.outputs = chans.data();
        data.nFrames = 512;
        data.nInChans = 6;
        data.nOutChans = 6;
        testsupport::AllocationCounter allocations;
        for (int i = 0; i < 20; ++i)
            h.host.ProcessBlock(data);
        EXPECT_EQ(allocations.Count(), 0u) << "type " << type;
    }
}

TEST(Processing, OutputParameterFlagComesEvery50msOnlyWithAutomationWriting) {
    PlugHarness h;
    // One sample short of the 2400 that make 50 ms at 48 kHz, so the single-sample block after it
    // lands exactly on the due point.
    Audio audio = Sine(2, 2399, 0.1);
    h.Process(audio, nullptr);
    Audio one = Sine(2, 1, 0.1);
    h.Process(one, nullptr);
    EXPECT_FALSE(h.plug().OutputParamsDue()); // counter ran, flag stays down
    EXPECT_EQ(h.plug().GetIntervalCounter(2), 0);
    h.SetFromHost(kWriteAutomationData, 1);
    h.Process(audio, nullptr);
    EXPECT_FALSE(h.plug().OutputParamsDue());
    h.Process(one, nullptr);
    EXPECT_TRUE(h.plug().OutputParamsDue());
}

TEST(Processing, OutputParameterCounterRestartsAtEachDuePointForEveryType) {
    // Counted sample by sample the counter restarts at 0 on each due point, so after T
    // samples it holds T modulo the 2400-sample interval, whatever the block sizes.
    for (int type : {kTypeRMS, kTypeEBU, kTypeDIAL}) {
        PlugHarness h;
        h.SetFromHost(kType, type);
        h.SetFromHost(kWriteAutomationData, 1);
        int total = 0;
        // The running totals 1000, 2399, 2400, 9700, 12100, 14499 and 19300 leave 1000, 2399, 0,
        // 100, 100, 99 and 100 in the counter. The sizes cover a stop just before a due point, a
        // hit on one, and 7300 samples that pass three at once.
        for (int frames : {1000, 1399, 1, 7300, 2400, 2399, 4801}) {
            Audio audio = Sine(2, frames, 0.1);
            h.Process(audio, nullptr);
            const int before = total;
            total += frames;
            EXPECT_EQ(h.plug().GetIntervalCounter(2), total % 2400) << type << " " << total;
            // Integer division counts the due points passed so far; however many lie in one block,
            // they raise a single flag.
            const bool crossed = total / 2400 > before / 2400;
            EXPECT_EQ(h.plug().OutputParamsDue(), crossed) << type << " " << total;
            h.host.OnIdleTick(); // clears the flag
        }
    }
}

TEST(Processing, WithoutConnectedOutputsNothingIsFedOrCounted) {
    PlugHarness h;
    Audio in = Sine(2, 3000, 0.1);
    // An empty array is not the same as nullptr, which would mean in place. Had the 3000 samples
    // been counted, the counter would read 600.
    Audio out; // no output channels
    EXPECT_EQ(h.Process(in, &out), iplug::HostSide::kOk);
    EXPECT_EQ(h.plug().GetIntervalCounter(2), 0);
}

namespace {

double EbuMomentary(Nivolux5nogpu& plug) {
    Nivolux5nogpu::EngineReader engines(plug);
    return ILoudnessWindow::GetLoudness(engines.EBU()->momentary);
}

iplug::ITimeInfo Transport(bool running, double tempo = 120.0) {
    iplug::ITimeInfo t;
    t.mTransportIsRunning = running;
    t.mTempo = tempo;
    return t;
}

} // namespace

TEST(TransportSync, StoppedTransportHoldsTheMeasurementAndAStartResetsIt) {
    PlugHarness h;
    h.SetFromHost(kType, 1);
    Audio tone = Sine(2, 4800, 0.5);
    for (int i = 0; i < 5; ++i)
        h.Process(tone, nullptr);
    const double free = EbuMomentary(h.plug());
    EXPECT_GT(free, -10.0);

    h.SetFromHost(kSync, 1);
    // About -40 LUFS against -6 for the first tone. The five blocks outlast the 400 ms momentary
    // window, so measuring them would have replaced the reading.
    Audio quiet = Sine(2, 4800, 0.01);
    for (int i = 0; i < 5; ++i)
        h.Process(quiet, nullptr, Transport(false));
    EXPECT_DOUBLE_EQ(EbuMomentary(h.plug()), free); // stands still
    EXPECT_FALSE(h.plug().TransportRunning());

    h.Process(quiet, nullptr, Transport(true)); // start: reset, then measure the quiet tone
    EXPECT_TRUE(h.plug().TransportRunning());
    // One 100 ms block is enough only because of the reset; without it the loud tone would still
    // fill three quarters of the window.
    EXPECT_LT(EbuMomentary(h.plug()), -30.0);
}

TEST(TransportSync, NoResetDuringSyncKeepsTheMeasurementAtAStart) {
    PlugHarness h;
    h.SetFromHost(kType, 1);
    h.SetFromHost(kSync, 1);
    h.SetFromHost(kNoResetOnSync, 1);
    Audio tone = Sine(2, 4800, 0.5);
    for (int i = 0; i < 5; ++i)
        h.Process(tone, nullptr, Transport(true));
    h.Process(tone, nullptr, Transport(false));
    Audio silence(2, std::vector<double>(480, 0.0));
    // Stopped, then started again: the point where a reset would come. These 10 ms of silence
    // cannot produce a maximum above -10, so it has to stem from the tone before.
    h.Process(silence, nullptr, Transport(true));
    Nivolux5nogpu::EngineReader engines(h.plug());
    EXPECT_EQ(engines.EBU()->momentary.hasBlock.load(), 1);
    EXPECT_GT(ILoudnessWindow::GetMaxLoudness(engines.EBU()->momentary), -10.0);
}

TEST(TransportSync, UnknownTempoKeepsTheMeasurementRunning) {
    PlugHarness h;
    h.SetFromHost(kType, 1);
    h.SetFromHost(kSync, 1);
    Audio tone = Sine(2, 4800, 0.5);
    // A tempo of -1 counts as unknown, and the stopped flag is then disregarded: the transport is
    // taken as running even with sync on.
    for (int i = 0; i < 5; ++i)
        h.Process(tone, nullptr, Transport(false, -1.0));
    EXPECT_TRUE(h.plug().TransportRunning());
    EXPECT_GT(EbuMomentary(h.plug()), -10.0);
}

namespace {

// The field outputs counts consecutive parameters from firstOutput on, and liveOutput has to be
// one of them because it is turned into an offset.
struct NonFiniteCase {
    const char* name;
    int type;
    int weighting; // "RMS Weighting Filer Mode"
    int firstOutput;
    int outputs;
    int liveOutput; // a running level that the bad samples would stop
};

// GoogleTest finds this by argument type and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const NonFiniteCase& c, std::ostream* os) { *os << c.name; }

class NonFiniteInputTest : public ::testing::TestWithParam<NonFiniteCase> {};

// Runs 20 s of a stereo 1 kHz sine through the plug-in in place, with a NaN at 1 s on the left
// and +Inf at 10 s on the right when `spoiled`; gives the type's output parameters.
std::vector<double> MeasureTwentySeconds(const NonFiniteCase& c, bool spoiled, Audio& kept) {
    PlugHarness h;
    h.SetFromHost(kType, c.type);
    h.SetFromHost(kRMSWFilterMode, c.weighting);
    h.SetFromHost(kRMSChannelConfig, 0); // Stereo
    h.SetFromHost(kEBUChannelConfig, 1); // 2.0
    h.SetFromHost(kDIALChannelConfig, 1);
    h.SetFromHost(kTruePeak, 1);
    h.SetFromHost(kWriteAutomationData, 1);
    // 480 samples are ten whole cycles at 48 kHz: blocks join smoothly, sample 0 is a zero
    // crossing, and both 48000 and 480000 are block starts, which the comparisons below rely on.
    constexpr int kBlock = 480;
    Audio block = Sine(2, kBlock, 0.3);
    kept.assign(2, std::vector<double>(2, 0.0));
    for (int start = 0; start < 20 * 48000; start += kBlock) {
        Audio audio = block;
        if (spoiled && start == 48000)
            audio[0][0] = std::numeric_limits<double>::quiet_NaN();
        if (spoiled && start == 480000)
            audio[1][0] = std::numeric_limits<double>::infinity();
        h.Process(audio, nullptr);
        if (start == 48000)
            kept[0][0] = audio[0][0];
        if (start == 480000)
            kept[1][0] = audio[1][0];
    }
    // The 960000 samples are 400 whole output intervals, so the last block raises the output flag;
    // the values are read only after this tick.
    h.host.OnIdleTick();
    std::vector<double> values;
    for (int i = 0; i < c.outputs; ++i)
        values.push_back(h.Value(c.firstOutput + i));
    return values;
}

} // namespace

// The bad samples sit on zero crossings of the sine, so measured as 0 they leave even the
// peak read-outs where the clean sine puts them; the outputs still carry them unchanged.
TEST_P(NonFiniteInputTest, OneBadSampleIsMeasuredAsSilenceAndPassedOn) {
    const NonFiniteCase& c = GetParam();
    Audio cleanOut;
    Audio spoiledOut;
    const std::vector<double> clean = MeasureTwentySeconds(c, false, cleanOut);
    const std::vector<double> spoiled = MeasureTwentySeconds(c, true, spoiledOut);
    // Guards against two idle read-outs agreeing with each other at the bottom of their range.
    EXPECT_GT(clean[static_cast<size_t>(c.liveOutput - c.firstOutput)], -60.0);
    // The tolerance is one step of the output parameters.
    for (int i = 0; i < c.outputs; ++i)
        EXPECT_NEAR(spoiled[static_cast<size_t>(i)], clean[static_cast<size_t>(i)], 0.1)
            << "output " << c.firstOutput + i;
    EXPECT_TRUE(std::isnan(spoiledOut[0][0]));
    EXPECT_TRUE(std::isinf(spoiledOut[1][0]));
}

INSTANTIATE_TEST_SUITE_P(
    Types, NonFiniteInputTest,
    ::testing::Values(NonFiniteCase{"RmsUnweighted", kTypeRMS, 0, kOutRMSIL, 6, kOutRMSML},
                      NonFiniteCase{"RmsBs1770", kTypeRMS, 1, kOutRMSIL, 6, kOutRMSML},
                      NonFiniteCase{"RmsLeqA", kTypeRMS, 2, kOutRMSIL, 6, kOutRMSML},
                      NonFiniteCase{"RmsLeqM", kTypeRMS, 5, kOutRMSIL, 6, kOutRMSML},
                      NonFiniteCase{"Ebu", kTypeEBU, 0, kOutEBUIL, 7, kOutEBUML},
                      NonFiniteCase{"Dial", kTypeDIAL, 0, kOutDIALIL, 7, kOutDIALSL}),
    [](const ::testing::TestParamInfo<NonFiniteCase>& info) { return info.param.name; });
