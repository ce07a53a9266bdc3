/*
 * Checks what the plug-in reports about itself and how it behaves when a host creates, configures,
 * activates and destroys it. The PlugHarness constructor names the host, sets rate and block size
 * and activates, in that order; parameter changes queued afterwards reach the plug-in with the
 * next block. The reset tests feed a tone and look into the engines through an EngineReader to see
 * whether the measurement survived. The latency tests set a value by hand and watch which event
 * replaces it with 0.
 */
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "plug_harness.h"

TEST(PluginConfig, DeclaresItselfToTheFramework) {
    Nivolux5nogpu plug{iplug::InstanceInfo{}};
    const iplug::Config& c = plug.GetConfig();
    EXPECT_EQ(plug.NParams(), 57);
    EXPECT_EQ(plug.NPresets(), 1);
    EXPECT_EQ(plug.GetLatency(), 0);
    EXPECT_EQ(c.channelIOStr, "1-1 2-2 4-4 5-5 6-6");
    // One entry for each input-output pair in the string above; 3-3 is not among them, so LegalIO
    // must refuse it.
    EXPECT_EQ(plug.NIOConfigs(), 5);
    EXPECT_TRUE(plug.LegalIO(6, 6));
    EXPECT_FALSE(plug.LegalIO(3, 3));
    // The major version sits in the upper 16 bits, then one byte each for minor and patch: 0x0005,
    // 0x02 and 0x0D read as 5.2.13.
    EXPECT_EQ(plug.GetPluginVersion(), 0x0005020D);
    iplug::String8 version;
    plug.GetPluginVersionStr(version);
    EXPECT_STREQ(version.Get(), "5.2.13");
    EXPECT_STREQ(plug.GetPluginName(), "Nivolux5nogpu");
    EXPECT_STREQ(plug.GetMfrName(), "Velmorra");
    // Four characters packed into an int with the first in the top byte, so 'V', 'x', '7', '6'
    // give 0x56783736.
    EXPECT_EQ(plug.GetUniqueID(), ('V' << 24) | ('x' << 16) | ('7' << 8) | '6');
    EXPECT_EQ(plug.GetMfrID(), ('V' << 24) | ('x' << 16) | ('K' << 8) | 'e');
    EXPECT_EQ(plug.GetEditorWidth(), 616);
    EXPECT_EQ(plug.GetEditorHeight(), 352);
    // The limits are half and twice the 616 by 352 editor size.
    EXPECT_EQ(c.plugMinWidth, 308);
    EXPECT_EQ(c.plugMaxWidth, 1232);
    EXPECT_EQ(c.plugMinHeight, 176);
    EXPECT_EQ(c.plugMaxHeight, 704);
    EXPECT_FALSE(c.plugHostResize);
    EXPECT_TRUE(c.plugDoesChunks);
    EXPECT_TRUE(plug.HasUI());
    EXPECT_EQ(c.aaxEffectId, "com.Velmorra.aax.Nivolux5nogpu");
    ASSERT_EQ(c.aaxNativeTypeIds.size(), 5u);
    EXPECT_EQ(c.aaxAudioSuiteTypeIds[4], ('I' << 24) | ('E' << 16) | ('A' << 8) | '5');
}

TEST(PluginConfig, NewPluginStartsWithEveryFlagCleared) {
    Nivolux5nogpu plug{iplug::InstanceInfo{}};
    EXPECT_FALSE(plug.MetersDue());
    EXPECT_FALSE(plug.ValuesDue());
    EXPECT_FALSE(plug.OutputParamsDue());
    EXPECT_FALSE(plug.ResizePending());
    EXPECT_FALSE(plug.TransportRunning());
    EXPECT_DOUBLE_EQ(plug.GetGUIScale(), 1.0);
    EXPECT_EQ(plug.GetPreset(0)->mInitialized, true);
    EXPECT_STREQ(plug.GetPresetName(0), "Init");
}

struct RateCase {
    double sampleRate;
    int meters;
    int values;
    int outputs;
};
class IntervalTest : public ::testing::TestWithParam<RateCase> {};

// Intervals 0 and 2 last 50 ms, interval 1 lasts 100 ms. At 22050 Hz, 50 ms is 1102.5 samples and
// is cut to 1102; at 10 Hz it is 0.5, which would become 0 and is raised to 1.
TEST_P(IntervalTest, IntervalsAreTruncatedSampleCounts) {
    PlugHarness h("Test Host", GetParam().sampleRate);
    EXPECT_EQ(h.plug().GetIntervalSamples(0), GetParam().meters);
    EXPECT_EQ(h.plug().GetIntervalSamples(1), GetParam().values);
    EXPECT_EQ(h.plug().GetIntervalSamples(2), GetParam().outputs);
}
INSTANTIATE_TEST_SUITE_P(Rates, IntervalTest,
                         ::testing::Values(RateCase{48000.0, 2400, 4800, 2400},
                                           RateCase{44100.0, 2205, 4410, 2205},
                                           RateCase{22050.0, 1102, 2205, 1102},
                                           RateCase{96000.0, 4800, 9600, 4800},
                                           // Below 20 Hz an interval stays at one sample.
                                           RateCase{10.0, 1, 1, 1}));

class ExtremeRateTest : public ::testing::TestWithParam<double> {};

TEST_P(ExtremeRateTest, EveryTypeStillProcesses) {
    PlugHarness h("Test Host", GetParam(), 64);
    ASSERT_DOUBLE_EQ(h.plug().GetSampleRate(), GetParam());
    // Turns automation writing on so that each type also runs with its output parameters in use.
    // At 1 Hz their interval is a single sample, at 768000 Hz it is 38400, which these short
    // blocks do not reach.
    h.SetFromHost(kWriteAutomationData, 1);
    for (int type : {0, 1, 2}) {
        h.SetFromHost(kType, type);
        std::vector<std::vector<double>> audio(2, std::vector<double>(64, 0.5));
        EXPECT_EQ(h.Process(audio, nullptr), iplug::HostSide::kOk);
        h.host.OnIdleTick();
    }
}
INSTANTIATE_TEST_SUITE_P(Rates, ExtremeRateTest, ::testing::Values(1.0, 10.0, 768000.0));

TEST(PluginLifecycle, ConcurrentCreationAndDestruction) {
    constexpr int kThreads = 4;
    constexpr int kEach = 3;
    std::atomic<int> built{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                // The instance dies at the end of each pass, so construction in one thread can
                // overlap destruction in another.
                auto plug = std::make_unique<Nivolux5nogpu>(iplug::InstanceInfo{});
                if (plug->NParams() == 57 && plug->GetPreset(0)->mInitialized)
                    built.fetch_add(1);
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    // Read only after the threads have joined: 4 threads with 3 instances each must give 12.
    EXPECT_EQ(built.load(), kThreads * kEach);
}

namespace {

// One second of a stereo tone through the EBU type.
void MeasureEbuTone(PlugHarness& h) {
    // Goes out with the first block below. Each block holds 100 whole cycles of the 1 kHz tone at
    // 48 kHz, so the ten join without a jump that would disturb the level.
    h.SetFromHost(kType, 1);
    auto audio = Sine(2, 4800, 0.25);
    for (int i = 0; i < 10; ++i)
        h.Process(audio, nullptr);
}

} // namespace

TEST(PluginLifecycle, ResetKeepsMeasurementsUnlessRateOrBlockChanges) {
    PlugHarness h("Test Host", 48000.0, 512);
    MeasureEbuTone(h);
    auto momentary = [&h] {
        Nivolux5nogpu::EngineReader engines(h.plug());
        return ILoudnessWindow::GetLoudness(engines.EBU()->momentary);
    };
    const double level = momentary();
    // Two channels of a sine at 0.25 amplitude come to about -12 LUFS; the bound only proves that
    // there is a reading to keep.
    EXPECT_GT(level, -20.0);
    h.host.SetActive(false);
    h.host.SetupProcessing(48000.0, 512);
    EXPECT_DOUBLE_EQ(momentary(), level);
}

TEST(PluginLifecycle, ResetWithANewRateStartsAfresh) {
    PlugHarness h("Test Host", 48000.0, 512);
    MeasureEbuTone(h);
    h.host.SetActive(false);
    h.host.SetupProcessing(44100.0, 512);
    {
        Nivolux5nogpu::EngineReader after(h.plug());
        EXPECT_EQ(after.EBU()->momentary.hasBlock.load(), 0);
    }
    EXPECT_EQ(h.plug().GetIntervalSamples(0), 2205);
}

TEST(PluginLifecycle, ResetWithANewBlockSizeStartsAfreshAndKeepsAes17) {
    PlugHarness h("Test Host", 48000.0, 512);
    // The window is set to something other than 600 ms, so the check at the end can tell AES17's
    // own window from the parameter.
    h.SetFromHost(kRMSWindow, 2000.0);
    h.SetFromHost(kRMSMode, 1); // AES17
    MeasureEbuTone(h);
    h.host.SetActive(false);
    h.host.SetupProcessing(48000.0, 1024);
    Nivolux5nogpu::EngineReader after(h.plug());
    EXPECT_EQ(after.EBU()->momentary.hasBlock.load(), 0);
    // The new RMS engine measures as AES17 asks, whatever "RMS Window" holds.
    EXPECT_DOUBLE_EQ(after.RMS()->windowMs, 600.0);
    // A sine's RMS lies 3.0103 dB below its peak; adding this back makes a full-scale sine read 0
    // dBFS, as AES17 defines it.
    EXPECT_DOUBLE_EQ(after.RMS()->rmsOffset.load(), 3.0103);
}

struct ActivationCase {
    const char* host;
    int sync;
    int noResetOnSync;
    bool resets;
};
class ActivationTest : public ::testing::TestWithParam<ActivationCase> {};

TEST_P(ActivationTest, OnlyRxWithSyncResetsOnActivation) {
    PlugHarness h(GetParam().host);
    h.SetFromHost(kType, 1);
    h.SetFromHost(kSync, GetParam().sync);
    h.SetFromHost(kNoResetOnSync, GetParam().noResetOnSync);
    auto audio = Sine(2, 4800, 0.3);
    iplug::ITimeInfo running;
    // With sync on, a stopped transport would hold the measurement and there would be nothing to
    // lose.
    running.mTransportIsRunning = true;
    for (int i = 0; i < 3; ++i)
        h.Process(audio, nullptr, running);
    // No SetupProcessing comes in between, so a lost measurement can only stem from the activation
    // itself.
    h.host.SetActive(false);
    h.host.SetActive(true);
    Nivolux5nogpu::EngineReader engines(h.plug());
    EXPECT_EQ(engines.EBU()->momentary.hasBlock.load() == 0, GetParam().resets);
}
// A reset takes all three conditions: an RX host, sync on and noResetOnSync at 0. Each row after
// the first changes just one of them and must keep the measurement.
INSTANTIATE_TEST_SUITE_P(Hosts, ActivationTest,
                         ::testing::Values(ActivationCase{"iZotope RX 10", 1, 0, true},
                                           ActivationCase{"iZotope RX 10", 0, 0, false},
                                           ActivationCase{"iZotope RX 10", 1, 1, false},
                                           ActivationCase{"REAPER", 1, 0, false}));

TEST(PluginLifecycle, WithoutAnEditorTheDisplayCountersStandStill) {
    PlugHarness h;
    auto audio = Sine(2, 4800, 0.1);
    h.Process(audio, nullptr);
    EXPECT_EQ(h.plug().GetIntervalCounter(0), 0);
    EXPECT_EQ(h.plug().GetIntervalCounter(1), 0);
}

TEST(Latency, HandOverWaitsForTheHostAndGoesThroughTheRightCall) {
    Nivolux5nogpu unknown{iplug::InstanceInfo{}};
    IExtPDCHandler::SetLatencyChecked(unknown, 5);
    EXPECT_EQ(unknown.GetLatency(), 0); // host not yet identified

    PlugHarness h;
    IExtPDCHandler::SetLatencyChecked(h.plug(), 5);
    EXPECT_EQ(h.plug().GetLatency(), 5);
    EXPECT_EQ(h.notices.latencies, (std::vector<int>{5}));
    auto audio = Sine(2, 64, 0.1);
    h.Process(audio, nullptr); // only Pro Tools gets it in the block
    EXPECT_EQ(h.plug().GetLatency(), 5);
    h.host.OnIdleTick(); // the requested latency (0) goes back to the host
    EXPECT_EQ(h.plug().GetLatency(), 0);

    // The reverse of the case above: here the idle tick must leave the value alone, and the block
    // hands over the requested 0.
    PlugHarness protools("ProTools");
    IExtPDCHandler::SetLatencyChecked(protools.plug(), 7);
    protools.host.OnIdleTick();
    EXPECT_EQ(protools.plug().GetLatency(), 7);
    protools.Process(audio, nullptr);
    EXPECT_EQ(protools.plug().GetLatency(), 0);
}

struct HandOverCase {
    const char* host;
    bool atOnce;
};
class CommonEndLatencyTest : public ::testing::TestWithParam<HandOverCase> {};

TEST_P(CommonEndLatencyTest, SomeHostsGetTheLatencyAtTheEndOfEveryParameterChange) {
    PlugHarness h(GetParam().host);
    IExtPDCHandler::SetLatencyChecked(h.plug(), 5);
    ASSERT_EQ(h.plug().GetLatency(), 5);
    // No block and no idle tick runs in this test, so a change to 0 can only come from this call.
    h.plug().SendParameterValueFromUI(kRMSGain, 0.6);
    EXPECT_EQ(h.plug().GetLatency(), GetParam().atOnce ? 0 : 5) << GetParam().host;
}
// In this (VST3) library Ableton Live waits for the idle tick like every other host.
INSTANTIATE_TEST_SUITE_P(
    Hosts, CommonEndLatencyTest,
    ::testing::Values(HandOverCase{"Fruity Loops", true}, HandOverCase{"Logic Pro X", true},
                      HandOverCase{"GarageBand", true}, HandOverCase{"PreSonus Studio One", true},
                      HandOverCase{"Waveform 12", true}, HandOverCase{"SADiE 6", true},
                      HandOverCase{"Ableton Live 11", false}, HandOverCase{"REAPER", false},
                      HandOverCase{"Cakewalk", false}));
