/*
 * Follows parameter changes from the host or the editor to what they cause: mirrored settings,
 * engine restarts, match gains, output parameters and restored state. A host change is queued with
 * SetFromHost and takes effect at the next Flush or Process, while SendParameterValueFromUI acts
 * at once. The match tests read a level first and request the match afterwards, because a match
 * restarts the engines and the measurement is gone. What the plug-in reports to the host is read
 * from the harness's list of edits, some of it only after an idle tick.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "framework/graphics/igraphics.h"
#include "plug_harness.h"

namespace {

using Audio = std::vector<std::vector<double>>;

// Process writes its output into the buffer it gets, so the same tone goes round again in each
// block. At 0 dB it stays as it is; with another gain set, every further block would be scaled
// once more.
void Feed(PlugHarness& h, double amplitude, int blocks, int channels = 2) {
    Audio tone = Sine(channels, 4800, amplitude);
    for (int i = 0; i < blocks; ++i)
        h.Process(tone, nullptr);
}

// The reader ends with this function. The tests also close each reader's scope before the next
// Flush, since engines are reset and replaced under the lock that protects readers.
bool EbuMomentaryHasBlock(Nivolux5nogpu& plug) {
    Nivolux5nogpu::EngineReader engines(plug);
    return engines.EBU()->momentary.hasBlock.load() != 0;
}

} // namespace

TEST(SourceFilter, HostCannotChangeTheEditorOnlySettingsButTheEditorCan) {
    PlugHarness h;
    h.SetFromHost(kGUIScale, 2.0);
    h.Flush();
    EXPECT_DOUBLE_EQ(h.Value(kGUIScale), 2.0); // the value is the framework's
    // The parameter now holds 2.0 but the plug-in's own copy keeps 1.0, so the two differ until
    // the editor sets the scale.
    EXPECT_DOUBLE_EQ(h.plug().GetGUIScale(), 1.0);
    EXPECT_FALSE(h.plug().ResizePending());

    h.plug().OnParamChangeUI(kGUIScale, iplug::kDelegate); // not a source the plug-in serves
    EXPECT_FALSE(h.plug().ResizePending());

    h.plug().SendParameterValueFromUI(kGUIScale, h.host.GetParam(kGUIScale)->ToNormalized(1.5));
    EXPECT_DOUBLE_EQ(h.plug().GetGUIScale(), 1.5);
    EXPECT_TRUE(h.plug().ResizePending());
}

TEST(SourceFilter, TooltipSwitchFollowsTheEditorButNotTheHost) {
    PlugHarness h;
    iplug::igraphics::IGraphics ui(h.plug(), 616, 352);
    ASSERT_EQ(h.host.OpenEditor(&ui, &ui), iplug::HostSide::kOk);
    ASSERT_TRUE(ui.TooltipsEnabled());
    h.SetFromHost(kToggleTooltips, 0);
    h.Flush();
    EXPECT_TRUE(ui.TooltipsEnabled());
    h.plug().SendParameterValueFromUI(kToggleTooltips, 0.0);
    EXPECT_FALSE(ui.TooltipsEnabled());
    h.plug().SendParameterValueFromUI(kToggleTooltips, 1.0);
    EXPECT_TRUE(ui.TooltipsEnabled());
    // The open editor refers to the local graphics object, so it is closed before that object goes
    // out of scope.
    EXPECT_EQ(h.host.CloseEditor(), iplug::HostSide::kOk);
    // With the editor closed only the mirror changes.
    h.plug().SendParameterValueFromUI(kToggleTooltips, 0.0);
    // Still on from the last change made with the editor open; had the closed editor been reached,
    // this would be off.
    EXPECT_TRUE(ui.TooltipsEnabled());
}

// The momentary block flag is the witness: feeding audio sets it and an engine restart clears it.
// The unchanged value is sent first, while the flag is still set, so that a needless restart would
// show.
TEST(EngineReset, TypeOrLayoutChangeRestartsOnlyWhenTheValueChanges) {
    PlugHarness h;
    h.SetFromHost(kType, 1);
    Feed(h, 0.3, 3);
    ASSERT_TRUE(EbuMomentaryHasBlock(h.plug()));
    h.SetFromHost(kEBUChannelConfig, 1); // unchanged "2.0"
    h.Flush();
    EXPECT_TRUE(EbuMomentaryHasBlock(h.plug()));
    h.SetFromHost(kEBUChannelConfig, 4);
    h.Flush();
    EXPECT_FALSE(EbuMomentaryHasBlock(h.plug()));
}

TEST(EngineReset, ResetButtonActsOncePerPress) {
    PlugHarness h;
    h.SetFromHost(kType, 1);
    Feed(h, 0.3, 3);
    h.SetFromHost(kResetMeters, 1);
    h.Flush();
    EXPECT_FALSE(EbuMomentaryHasBlock(h.plug()));
    // Sets the flag again, so that a second reset from the repeated 1, or from the release to 0,
    // would be noticed.
    Feed(h, 0.3, 3);
    h.SetFromHost(kResetMeters, 1); // still pressed: nothing new
    h.Flush();
    EXPECT_TRUE(EbuMomentaryHasBlock(h.plug()));
    h.SetFromHost(kResetMeters, 0);
    h.Flush();
    EXPECT_TRUE(EbuMomentaryHasBlock(h.plug()));
}

TEST(Reinitialisation, Aes17KeepsItsWindowAndOffsetWhateverTheWindowSays) {
    PlugHarness h;
    h.SetFromHost(kRMSMode, 1);
    h.SetFromHost(kRMSWindow, 2000.0);
    h.Flush();
    {
        Nivolux5nogpu::EngineReader engines(h.plug());
        // In mode 1 the window stays at 600 ms, and the offset is 10 * log10(2) = 3.0103 dB, which
        // lifts a sine's RMS level to its peak level. The 2000 ms setting is kept and applies once
        // the mode returns to 0.
        EXPECT_DOUBLE_EQ(engines.RMS()->windowMs, 600.0);
        EXPECT_DOUBLE_EQ(engines.RMS()->rmsOffset.load(), 3.0103);
    }
    h.SetFromHost(kRMSMode, 0);
    h.Flush();
    Nivolux5nogpu::EngineReader engines(h.plug());
    EXPECT_DOUBLE_EQ(engines.RMS()->windowMs, 2000.0);
    EXPECT_DOUBLE_EQ(engines.RMS()->rmsOffset.load(), 0.0);
}

TEST(Reinitialisation, DialSWindowIsRebuiltWithItsOverlap) {
    PlugHarness h;
    h.SetFromHost(kDIALWindow, 3000.0);
    h.Flush();
    {
        Nivolux5nogpu::EngineReader engines(h.plug());
        // 3000 ms at 48 kHz are 144000 samples. The overlap leaves a step of 100 ms whatever the
        // length: 1 - 100/3000 here, and 1 - 100/10000 = 0.99 for the longer window below.
        EXPECT_EQ(engines.DIAL()->sWindow.n, 144000);
        EXPECT_NEAR(engines.DIAL()->sWindow.overlap, 1.0 - 100.0 / 3000.0, 1e-12);
    }
    h.SetFromHost(kDIALWindow, 10000.0);
    h.Flush();
    Nivolux5nogpu::EngineReader engines(h.plug());
    EXPECT_NEAR(engines.DIAL()->sWindow.overlap, 0.99, 1e-12);
}

TEST(MatchActions, EbuIntegratedIsIgnoredBeforeTheFirstBlock) {
    PlugHarness h;
    h.SetFromHost(kMatchEBUI, 1);
    h.Flush();
    EXPECT_DOUBLE_EQ(h.Value(kEBUGain), 0.0);
}

TEST(MatchActions, EbuIntegratedMeetsTheReference) {
    PlugHarness h;
    h.SetFromHost(kType, 1);
    Feed(h, 0.03, 10); // about -33.5 LUFS
    double measured = 0.0;
    {
        Nivolux5nogpu::EngineReader engines(h.plug());
        // The match works with the level rounded to one decimal, halves going up: -33.54 becomes
        // floor(-334.9) / 10 = -33.5, and the gain is then -23 + 33.5 = 10.5 dB. With the
        // unrounded level the tolerance below would not hold.
        measured = std::floor(engines.EBU()->integrator.integratedLevel.load() * 10.0 + 0.5) / 10.0;
    }
    ASSERT_GT(measured, -40.0);
    ASSERT_LT(measured, -30.0);
    h.SetFromHost(kMatchEBUI, 1);
    h.Flush();
    EXPECT_NEAR(h.Value(kEBUGain), -23.0 - measured, 1e-9);
    EXPECT_FALSE(EbuMomentaryHasBlock(h.plug())); // every engine restarts with the new gain
    // The new gain reaches the audio at once.
    Audio probe(2, std::vector<double>(4, 0.01));
    h.Process(probe, nullptr);
    // The very first sample already carries the full gain, so there is no ramp towards the new
    // value.
    EXPECT_NEAR(probe[0][0], 0.01 * std::pow(10.0, (-23.0 - measured) / 20.0), 1e-12);
}

TEST(MatchActions, TruePeakMatchWithoutSignalClampsTheGain) {
    PlugHarness h;
    h.SetFromHost(kMatchEBUTPMax, 1);
    h.Flush();
    // Without signal the peak reads -144 dB, which asks for a gain of 121 dB; the parameter stops
    // at its upper limit. That is why the edit sought below has the normalized value 1.0.
    EXPECT_DOUBLE_EQ(h.Value(kEBUGain), 60.0); // -23 + 144, clamped
    const auto informed = [&h] {
        return std::any_of(h.notices.edits.begin(), h.notices.edits.end(), [](const auto& e) {
            return e.kind == 'p' && e.paramIdx == kEBUGain && e.normalized == 1.0;
        });
    };
    // A host change comes on the audio thread, which does not call the host: the next idle
    // tick tells it.
    EXPECT_FALSE(informed());
    h.host.OnIdleTick();
    EXPECT_TRUE(informed());
}

TEST(MatchActions, RmsTruePeakMatchSetsTheGain) {
    PlugHarness h;
    Feed(h, 0.5, 2); // true peak about -6.0 dB
    double measured = 0.0;
    {
        Nivolux5nogpu::EngineReader engines(h.plug());
        // Unlike the integrated loudness, the peak enters the gain just as this call returns it. A
        // peak of -6.0 dB gives -18 + 6 = -12 dB.
        measured = IRMSMeter::GetPeakMax(*engines.RMS());
    }
    ASSERT_NEAR(measured, -6.0, 0.1);
    h.SetFromHost(kMatchRMSTPMax, 1);
    h.Flush();
    EXPECT_NEAR(h.Value(kRMSGain), -18.0 - measured, 1e-9);
}

TEST(MatchActions, DialIntegratedIsIgnoredWithoutSpeech) {
    PlugHarness h;
    h.SetFromHost(kType, 2);
    Feed(h, 0.1, 5);
    h.SetFromHost(kMatchDIALI, 1);
    h.Flush();
    EXPECT_DOUBLE_EQ(h.Value(kDIALGain), 0.0);
}

namespace {

// Gives the DIAL engine's speech-gated integrator a result as if speech had been measured:
// the speech detector needs real speech, and these tests are about the match action's tests.
void SetSpeechResult(Nivolux5nogpu& plug, int32_t position, double levelLkfs) {
    Nivolux5nogpu::EngineReader engines(plug);
    // The reader hands out the engines as const, so the cast is needed to store a result. The
    // reader stays alive during both stores.
    auto& speech = const_cast<IDIALMeter*>(engines.DIAL())->speech;
    speech.position.store(position);
    // Inverts loudness = 10 * log10(mean) - 0.691. For -30.04 LKFS the mean is 10^-2.9349, about
    // 0.00116.
    speech.speechMean.store(std::pow(10.0, (levelLkfs + 0.691) / 10.0));
}

} // namespace

TEST(MatchActions, DialIntegratedMeetsTheReferenceOnlyWithASpeechResultAbove70) {
    struct Case {
        int32_t position;
        double levelLkfs;
        double expectedGain;
    };
    // Position 0 means no result, so its -30 is ignored, and a level of exactly -70 is ignored
    // too. -30.04 is rounded to -30.0 and gives -24 + 30 = 6 dB; -12 gives -24 + 12 = -12 dB.
    for (const Case& c : {Case{0, -30.0, 0.0}, Case{1, -70.0, 0.0}, Case{1, -75.0, 0.0},
                          Case{1, -30.04, 6.0}, Case{3, -12.0, -12.0}}) {
        PlugHarness h;
        SetSpeechResult(h.plug(), c.position, c.levelLkfs);
        h.SetFromHost(kMatchDIALI, 1);
        h.Flush();
        EXPECT_NEAR(h.Value(kDIALGain), c.expectedGain, 1e-9) << c.position << " " << c.levelLkfs;
        EXPECT_DOUBLE_EQ(h.Value(kRMSGain), 0.0);
        EXPECT_DOUBLE_EQ(h.Value(kEBUGain), 0.0);
    }
}

TEST(MatchActions, DialSWindowMaximumWaitsForTheFirstBlockOfTheDialEngine) {
    PlugHarness h;
    Feed(h, 0.1, 3); // RMS is active: the DIAL engine sees nothing
    h.SetFromHost(kMatchDIALSLMax, 1);
    h.Flush();
    EXPECT_DOUBLE_EQ(h.Value(kDIALGain), 0.0);

    // Back to 0, so that the 1 sent later is again a change of value.
    h.SetFromHost(kMatchDIALSLMax, 0);
    h.SetFromHost(kType, 2);
    Feed(h, 0.1, 3);
    double measured = 0.0;
    {
        Nivolux5nogpu::EngineReader engines(h.plug());
        ASSERT_EQ(engines.DIAL()->sWindow.hasBlock.load(), 1);
        measured = ILoudnessWindow::GetMaxLoudness(engines.DIAL()->sWindow);
    }
    ASSERT_GT(measured, -60.0);
    h.SetFromHost(kMatchDIALSLMax, 1);
    h.Flush();
    EXPECT_NEAR(h.Value(kDIALGain), -24.0 - measured, 1e-9);
    Nivolux5nogpu::EngineReader engines(h.plug());
    EXPECT_EQ(engines.DIAL()->sWindow.hasBlock.load(), 0); // the engines restarted
}

TEST(MatchActions, DialTruePeakMatchHasNoIgnoreTest) {
    PlugHarness h;
    h.SetFromHost(kMatchDIALTPMax, 1);
    h.Flush();
    EXPECT_DOUBLE_EQ(h.Value(kDIALGain), 60.0); // -24 + 144, clamped

    // A second harness, because the first one already has its gain at the limit and its match
    // request set.
    PlugHarness fed;
    fed.SetFromHost(kType, 2);
    Feed(fed, 0.5, 2);
    double measured = 0.0;
    {
        Nivolux5nogpu::EngineReader engines(fed.plug());
        measured = GetTruePeakMax(*engines.DIAL());
    }
    ASSERT_NEAR(measured, -6.0, 0.1);
    fed.SetFromHost(kMatchDIALTPMax, 1);
    fed.Flush();
    EXPECT_NEAR(fed.Value(kDIALGain), -24.0 - measured, 1e-9);
}

TEST(OutputParameters, IdleWritesTheActiveTypesResultsWhenDue) {
    PlugHarness h;
    h.SetFromHost(kType, 1);
    h.SetFromHost(kWriteAutomationData, 1);
    Feed(h, 0.1, 10);
    ASSERT_TRUE(h.plug().OutputParamsDue());
    // Drops the edits recorded during setup and feeding, so that the list holds only what the idle
    // tick writes.
    h.notices.edits.clear();
    h.host.OnIdleTick();
    EXPECT_FALSE(h.plug().OutputParamsDue());
    std::vector<int> written;
    for (const RecordingHost::Edit& e : h.notices.edits) {
        EXPECT_EQ(e.kind, 'p'); // no brackets in this host
        written.push_back(e.paramIdx);
    }
    // One write for each of the seven EBU outputs, in ascending order, and none for the other two
    // types.
    EXPECT_EQ(written, (std::vector<int>{22, 23, 24, 25, 26, 27, 28}));
    EXPECT_GT(h.Value(kOutEBUML), -30.0);
    EXPECT_GT(h.Value(kOutEBUTPMax), -30.0);
}

TEST(OutputParameters, SomeHostsGetEachWriteBracketed) {
    PlugHarness h("Bitwig Studio");
    h.SetFromHost(kWriteAutomationData, 1);
    Feed(h, 0.1, 1);
    h.notices.edits.clear();
    h.host.OnIdleTick();
    // Each output takes three entries, begin, value and end, so six outputs make 18. The assertion
    // stops the test before the indexed reads below if the list is shorter.
    ASSERT_EQ(h.notices.edits.size(), 18u); // six RMS outputs
    EXPECT_EQ(h.notices.edits[0].kind, 'b');
    EXPECT_EQ(h.notices.edits[1].kind, 'p');
    EXPECT_EQ(h.notices.edits[2].kind, 'e');
    EXPECT_EQ(h.notices.edits[2].paramIdx, kOutRMSIL);
}

TEST(OutputParameters, DueFlagWaitsWhileWritingIsOff) {
    PlugHarness h;
    h.SetFromHost(kWriteAutomationData, 1);
    Feed(h, 0.1, 1);
    h.SetFromHost(kWriteAutomationData, 0);
    h.Flush();
    h.notices.edits.clear();
    h.host.OnIdleTick();
    // The tick neither writes nor clears the flag, so the results stay due until writing is on
    // again.
    EXPECT_TRUE(h.plug().OutputParamsDue());
    EXPECT_TRUE(h.notices.edits.empty());
}

TEST(State, RestoredStateReachesTheMirrorsAndJunkIsRefused) {
    PlugHarness h;
    h.SetFromHost(kRMSGain, 6.0);
    h.Flush();
    iplug::IByteChunk state;
    ASSERT_EQ(h.host.GetState(state), iplug::HostSide::kOk);
    // Moves the gain away from the saved 6 dB, otherwise the restore could not be told from doing
    // nothing.
    h.SetFromHost(kRMSGain, 0.0);
    h.Flush();
    EXPECT_EQ(h.host.SetState(state), iplug::HostSide::kOk);
    EXPECT_DOUBLE_EQ(h.Value(kRMSGain), 6.0);
    Audio probe(2, std::vector<double>(4, 0.5));
    h.Process(probe, nullptr);
    // The audio must follow the restored value as well as the parameter: 0.5 * 10^0.3 is about
    // 0.998.
    EXPECT_NEAR(probe[0][0], 0.5 * std::pow(10.0, 6.0 / 20.0), 1e-12);

    iplug::IByteChunk junk;
    junk.PutStr("not a state");
    EXPECT_EQ(h.host.SetState(junk), iplug::HostSide::kErrRefused);
    // A refused chunk leaves the earlier value in place.
    EXPECT_DOUBLE_EQ(h.Value(kRMSGain), 6.0);
}
