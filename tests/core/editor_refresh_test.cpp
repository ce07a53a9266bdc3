// The idle refresh of the open editor: channel strips, read-outs of the active type, and the
// resize that waits for a drawn popup menu.
#include <climits>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "editor/display_values.h"
#include "open_editor.h"

namespace {

using Audio = std::vector<std::vector<double>>;

// Tenths of a second of a 1 kHz tone, each block followed by the idle tick.
void Play(PlugHarness& h, double amplitude, int tenths, int channels = 2) {
    Audio tone = Sine(channels, 4800, amplitude);
    for (int i = 0; i < tenths; ++i) {
        h.Process(tone, nullptr);
        h.host.OnIdleTick();
    }
}

TEST(EditorRefresh, StripsShowTheHeldPeakTheMaximumAndTheClipLight) {
    PlugHarness h;
    OpenEditor e(h);
    const EditorControlIndices& idx = e.Idx();
    Play(h, 0.5, 5); // -6.0 dBFS on the two channels of "Stereo"
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(e.Text(idx.strips[k].peak), " -6.0") << k;
        EXPECT_NEAR(e.At(idx.strips[k].meterBar)->GetValue(), MeterBarValue(-6.02), 0.01) << k;
        EXPECT_EQ(e.At(idx.strips[k].clipLight)->GetValue(), 0.0) << k;
    }
    for (int k = 2; k < 6; ++k) {
        EXPECT_EQ(e.Text(idx.strips[k].peak), "-inf") << k;
        EXPECT_EQ(e.At(idx.strips[k].meterBar)->GetValue(), 0.0) << k;
    }
    Play(h, 1.5, 1); // +3.5 dB: over full scale
    EXPECT_EQ(e.At(idx.strips[0].clipLight)->GetValue(), 1.0);
    EXPECT_GT(e.At(idx.strips[0].meterBar)->GetValue(), MeterBarValue(0.0));
    EXPECT_LT(e.At(idx.strips[0].meterBar)->GetValue(), 1.0);

    // DIAL fills its own bars and lights.
    e.SetFromEditor(kType, kTypeDIAL);
    Play(h, 1.5, 1);
    EXPECT_GT(e.At(idx.strips[1].dialMeterBar)->GetValue(), 0.0);
    EXPECT_EQ(e.At(idx.strips[1].dialClipLight)->GetValue(), 1.0);
}

TEST(EditorRefresh, ReadoutsWaitForABlockBeforeShowingAValue) {
    PlugHarness h;
    h.plug().SendParameterValueFromUI(kType, h.host.GetParam(kType)->ToNormalized(kTypeEBU));
    OpenEditor e(h);
    h.host.OnIdleTick();
    const EditorControlIndices& idx = e.Idx();
    EXPECT_EQ(e.Text(idx.ebu[0].value), "---");  // integrated: no block yet
    EXPECT_EQ(e.Text(idx.ebu[6].value), "---");  // loudness range: no block yet
    EXPECT_EQ(e.Text(idx.ebu[3].value), "-inf"); // momentary: silence
    Play(h, 0.5, 5);
    EXPECT_NE(e.Text(idx.ebu[0].value), "---");
    EXPECT_NE(e.Text(idx.ebu[3].value), "-inf");
}

// Which output parameter carries the value of each read-out, whether the read-out subtracts
// the reference with the offset on, and its decimals.
struct ReadoutSource {
    int readout;
    int outputParam;
    bool offsettable;
    double limit;
    int decimals;
};

// The speech detector needs real speech; a tone is taken as speech here, so that the DIAL
// read-outs of speech show values: the detector classifies only when its pass counter
// reaches 8, which it then never does, and keeps the decision it has.
void ClassEverythingAsSpeech(Nivolux5nogpu& plug) {
    Nivolux5nogpu::EngineReader engines(plug);
    SpeechDetector& detector = *const_cast<IDIALMeter*>(engines.DIAL())->speech.detector;
    detector.decision = 1;
    detector.passCounter = INT_MIN / 2;
}

struct TypeCase {
    int type;
    int offsetParam;
    int refParam;
    std::vector<ReadoutSource> sources;
};

class ReadoutTest : public ::testing::TestWithParam<TypeCase> {};

TEST_P(ReadoutTest, ShowTheMeasuredValuesLessTheReferenceWithTheOffsetOn) {
    const TypeCase& c = GetParam();
    for (int offset : {0, 1}) {
        PlugHarness h;
        OpenEditor e(h);
        e.SetFromEditor(kType, c.type);
        e.SetFromEditor(kWriteAutomationData, 1);
        e.SetFromEditor(c.offsetParam, offset);
        if (c.type == kTypeDIAL)
            ClassEverythingAsSpeech(h.plug());
        Play(h, 0.25, 40, 2);
        const EditorControlIndices& idx = e.Idx();
        const EditorControlIndices::Readout* readouts = c.type == kTypeRMS   ? idx.rms
                                                        : c.type == kTypeEBU ? idx.ebu
                                                                             : idx.dial;
        const double ref = h.Value(c.refParam);
        if (c.type == kTypeDIAL) {
            EXPECT_NE(e.Text(readouts[4].value), "---"); // the speech share
        }
        for (const ReadoutSource& s : c.sources) {
            SCOPED_TRACE("type " + std::to_string(c.type) + " read-out " +
                         std::to_string(s.readout) + " offset " + std::to_string(offset));
            const std::string shown = e.Text(readouts[s.readout].value);
            if (shown == "---")
                continue; // a range that holds no block yet
            const std::string expected = ReadoutText(
                h.Value(s.outputParam), ref, s.offsettable && offset, s.limit, true, s.decimals);
            if (shown == "-inf" || expected == "-inf") {
                EXPECT_EQ(shown, expected);
                continue;
            }
            // Numbers compare as numbers: the stepped output parameter may hold -0.0.
            EXPECT_DOUBLE_EQ(std::stod(shown), std::stod(expected));
            EXPECT_EQ(shown.find('.') == std::string::npos, s.decimals == 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Types, ReadoutTest,
                         ::testing::Values(TypeCase{kTypeRMS,
                                                    kRMSDelta,
                                                    kRMSRefLevel,
                                                    {{0, kOutRMSIL, true, -143, 1},
                                                     {1, kOutRMSML, true, -143, 1},
                                                     {2, kOutRMSMLMax, true, -143, 1},
                                                     {3, kOutRMSPeakMax, false, -143, 1},
                                                     {4, kOutRMSTPMax, false, -143, 1},
                                                     {5, kOutRMSCrest, false, -143, 1}}},
                                           TypeCase{kTypeEBU,
                                                    kEBUDelta,
                                                    kEBURefLevel,
                                                    {{0, kOutEBUIL, true, -70, 1},
                                                     {1, kOutEBUSL, true, -70, 1},
                                                     {2, kOutEBUSLMax, true, -70, 1},
                                                     {3, kOutEBUML, true, -70, 1},
                                                     {4, kOutEBUMLMax, true, -70, 1},
                                                     {5, kOutEBUTPMax, false, -143, 1},
                                                     {6, kOutEBULRA, false, 0, 1}}},
                                           TypeCase{kTypeDIAL,
                                                    kDIALDelta,
                                                    kDIALRefLevel,
                                                    {{0, kOutDIALIL, true, -70, 1},
                                                     {1, kOutDIALSL, true, -70, 1},
                                                     {2, kOutDIALSLMax, true, -70, 1},
                                                     {3, kOutDIALLRA, false, 0, 1},
                                                     {4, kOutDIALPercentage, false, 0, 0},
                                                     {5, kOutDIALTPMax, false, -143, 1},
                                                     {6, kOutDIALLRAD, false, 0, 1}}}));

// A host may change values only through the blocks it processes: the editor's controls then
// show every value the plug-in holds, from the editor's next frame on.
TEST(EditorRefresh, ControlsShowTheValuesAHostSetInItsBlocks) {
    PlugHarness h;
    OpenEditor e(h);
    for (int idx = 0; idx < kNumParams; ++idx) {
        const iplug::IParam* param = h.host.GetParam(idx);
        if (param->GetCanAutomate())
            h.SetFromHost(idx, param->GetMax());
    }
    std::thread audio([&h] { h.Flush(); });
    audio.join();
    e.ui->OnFrame();
    int bound = 0;
    for (int i = 0; i < e.ui->NControls(); ++i) {
        const iplug::igraphics::IControl* control = e.At(i);
        const int idx = control->GetParamIdx();
        if (idx < 0 || idx >= kNumParams)
            continue;
        ++bound;
        EXPECT_DOUBLE_EQ(control->GetValue(), h.host.GetParam(idx)->GetNormalized())
            << h.host.GetParam(idx)->GetName();
    }
    EXPECT_GT(bound, 20);
}

TEST(EditorRefresh, NothingIsRedrawnWhenNothingChanged) {
    PlugHarness h;
    OpenEditor e(h);
    Play(h, 0.5, 5);
    e.ui->DrawDirty();
    Audio tone = Sine(2, 4800, 0.5);
    h.Process(tone, nullptr); // the same steady tone: no shown value changes
    h.host.OnIdleTick();
    for (int k = 2; k < 6; ++k)
        EXPECT_FALSE(e.At(e.Idx().strips[k].meterBar)->IsDirty()) << k;
    EXPECT_FALSE(e.At(e.Idx().rms[5].value)->IsDirty()); // the crest of a steady sine
}

TEST(EditorRefresh, DueFlagsWaitWhileTheEditorIsClosed) {
    PlugHarness h;
    OpenEditor e(h);
    e.Close();
    e.SetFromEditor(kSync, 1); // any reaction raises both due flags
    h.host.OnIdleTick();
    EXPECT_TRUE(h.plug().MetersDue());
    EXPECT_TRUE(h.plug().ValuesDue());
    e.Open();
    h.host.OnIdleTick();
    EXPECT_FALSE(h.plug().MetersDue());
    EXPECT_FALSE(h.plug().ValuesDue());
}

TEST(EditorRefresh, ResizeWaitsUntilTheDrawnPopupMenuIsClosed) {
    PlugHarness h;
    OpenEditor e(h);
    const iplug::igraphics::IRECT typeButton = e.At(36)->GetRECT();
    e.ui->OnMouseDown(typeButton.MW(), typeButton.MH(), iplug::igraphics::IMouseMod(true));
    e.ui->OnMouseUp(typeButton.MW(), typeButton.MH(), iplug::igraphics::IMouseMod(true));
    ASSERT_TRUE(e.ui->IsPopupMenuOpen());
    e.SetFromEditor(kGUIScale, 1.5);
    h.host.OnIdleTick();
    EXPECT_FLOAT_EQ(e.ui->GetDrawScale(), 1.f);
    EXPECT_TRUE(h.plug().ResizePending());
    e.ui->OnKeyDown({iplug::igraphics::IKeyPress::kEscape, ""});
    ASSERT_FALSE(e.ui->IsPopupMenuOpen());
    h.host.OnIdleTick();
    EXPECT_FLOAT_EQ(e.ui->GetDrawScale(), 1.5f);
    EXPECT_FALSE(h.plug().ResizePending());
    EXPECT_DOUBLE_EQ(h.Value(kGUIScale), 1.5); // the resizer reports the scale reached
}

} // namespace
