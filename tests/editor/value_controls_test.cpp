/*
 * Feeds mouse, wheel and key input to value boxes through the test harness and checks the result
 * in three places: the box's normalized value, the parameter behind it and the messages collected
 * in delegate.sent. The fixture gives each test a fresh harness with four parameters, and Box
 * attaches a control whose start value matches its parameter, so sent fills only from the input
 * that follows. Drag and wheel rules run as tables of cases, while typed entry and shown text have
 * single tests. The readout and the hidden control are tested on a bare harness.
 */
#include <gtest/gtest.h>

#include "editor/iv_parameter_control_hidden_vx.h"
#include "editor/iv_parameter_control_vx.h"
#include "editor/iv_text_control_vx.h"
#include "editor_harness.h"

using namespace testeditor;

namespace {

// The height matters to the drag tests: 18 times the gearing of 16 makes 288 units of travel for
// the full range.
const IRECT kBox = IRECT::MakeXYWH(185, 69, 80, 18);

// A value box over "RMS Gain" (parameter 0), a stepped whole-number parameter (1) and an
// enumeration (2), as the layout binds them.
struct ValueBoxFixture : ::testing::Test {
    // The order of the AddParam calls gives the indices that the tests use as plain numbers, so a
    // further parameter belongs at the end. With a range of -60 to 60, the normalized 0.5 of
    // parameter 0 is 0.0 dB.
    ValueBoxFixture() {
        h.delegate.AddParam().InitDouble("RMS Gain", 0.0, -60.0, 60.0, 0.1, "dB");
        h.delegate.AddParam().InitInt("Steps", 5, 0, 10);
        iplug::IParam& e = h.delegate.AddParam();
        e.InitEnum("RMS Channel Config", 0, 5);
        const char* texts[] = {"Stereo", "Left", "Right", "4 Ch.", "6 Ch."};
        for (int i = 0; i < 5; ++i)
            e.SetDisplayText(i, texts[i]);
        h.delegate.AddParam().InitDouble("RMS RefLevel", -18.0, -120.0, 120.0, 0.1, "dBFS");
    }
    // Sets the control and its parameter to the same normalized value, so neither starts out of
    // step with the other. This must leave delegate.sent empty, because callers check that list
    // for being empty or holding exactly one entry.
    IVParameterControlVx* Box(int paramIdx, double normalized) {
        auto* box = h.Attach(
            new IVParameterControlVx(kBox, paramIdx, MakeEditorTextStyles().valueBox, 16.0));
        box->SetValue(normalized);
        h.delegate.GetParam(paramIdx)->SetNormalized(normalized);
        return box;
    }
    Harness h;
};

// One drag: the vertical moves in order, negative meaning up, and the normalized value expected at
// the end from a start of 0.5.
struct DragCase {
    bool shift;
    std::vector<float> dYs;
    double expected;
};

class ValueBoxDragTest : public ValueBoxFixture, public ::testing::WithParamInterface<DragCase> {};

TEST_P(ValueBoxDragTest, MovesByHeightTimesGearingPerFullRange) {
    IVParameterControlVx* box = Box(0, 0.5);
    h.g.OnMouseDown(kBox.MW(), kBox.MH(), IMouseMod(true, false, GetParam().shift));
    EXPECT_TRUE(h.g.IsCursorHidden());
    float y = kBox.MH();
    // Each move passes both the absolute position and the distance since the last one, so y has to
    // be summed up along with dY. In the limited case, 0.5 + 200/288 is held at 1, the second move
    // adds nothing, and 50 down gives 1 - 50/288 = 0.8264. Overshoot is therefore not saved up.
    for (float dY : GetParam().dYs) {
        y += dY;
        h.g.OnMouseDrag(kBox.MW(), y, 0.f, dY, IMouseMod(true, false, GetParam().shift));
    }
    h.g.OnMouseUp(kBox.MW(), y, IMouseMod());
    EXPECT_FALSE(h.g.IsCursorHidden());
    EXPECT_NEAR(box->GetValue(), GetParam().expected, 1e-6);
    ASSERT_FALSE(h.delegate.sent.empty());
    EXPECT_NEAR(h.delegate.sent.back().normalized, GetParam().expected, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Gearing16Height18, ValueBoxDragTest,
    ::testing::Values(DragCase{false, {-14.4f, -14.4f}, 0.6}, // 28.8 up: +0.1
                      DragCase{true, {-14.4f, -14.4f}, 0.51}, // shift: ten times finer
                      DragCase{false, {14.4f, 14.4f}, 0.4},   // down lowers
                      DragCase{
                          false, {-200.f, -200.f, 50.f}, 0.8263888888888888}, // limited, then back
                      DragCase{false, {-1000.f}, 1.0})); // beyond the top stays at 1

TEST_F(ValueBoxFixture, ControlDragChangesNothingAndControlClickOpensTextEntry) {
    IVParameterControlVx* box = Box(0, 0.5);
    // Without the control key these 60 units up would raise the value by 60/288, about 0.21.
    h.Drag(kBox.MW(), kBox.MH(), {-30.f, -30.f}, IMouseMod(true, false, false, true));
    EXPECT_DOUBLE_EQ(box->GetValue(), 0.5);
    EXPECT_TRUE(h.delegate.sent.empty());
    ASSERT_TRUE(h.g.IsTextEntryOpen());
    EXPECT_EQ(h.g.GetTextEntryText(), "0.0"); // the number without its unit
}

TEST_F(ValueBoxFixture, SteppedParameterMovesOnlyWhenTheDragCrossesAStep) {
    IVParameterControlVx* box = Box(1, 0.0);
    // 28.8 units per step (10 steps over 288 units); three moves of 10 cross one step.
    h.g.OnMouseDown(kBox.MW(), kBox.MH(), IMouseMod(true));
    h.g.OnMouseDrag(kBox.MW(), kBox.MH() - 10.f, 0.f, -10.f, IMouseMod(true));
    h.g.OnMouseDrag(kBox.MW(), kBox.MH() - 20.f, 0.f, -10.f, IMouseMod(true));
    // 20/288 is 0.069, which rounding to the nearest step would already turn into 0.1. The value
    // therefore goes down to the last step fully crossed, and the travel so far has to be
    // remembered between moves.
    EXPECT_DOUBLE_EQ(box->GetValue(), 0.0);
    h.g.OnMouseDrag(kBox.MW(), kBox.MH() - 30.f, 0.f, -10.f, IMouseMod(true));
    EXPECT_NEAR(box->GetValue(), 0.1, 1e-12);
    h.g.OnMouseUp(kBox.MW(), kBox.MH() - 30.f, IMouseMod());
    EXPECT_DOUBLE_EQ(h.delegate.GetParam(1)->Value(), 1.0);
}

// One wheel event: d is the signed wheel distance, and expected is the normalized value after it.
struct WheelCase {
    int paramIdx;
    double start;
    IMouseMod mod;
    float d;
    double expected;
};

class ValueBoxWheelTest : public ValueBoxFixture,
                          public ::testing::WithParamInterface<WheelCase> {};

TEST_P(ValueBoxWheelTest, StepsByModifierOrOneParameterStep) {
    IVParameterControlVx* box = Box(GetParam().paramIdx, GetParam().start);
    h.g.OnMouseWheel(kBox.MW(), kBox.MH(), GetParam().mod, GetParam().d);
    EXPECT_NEAR(box->GetValue(), GetParam().expected, 1e-12);
    // One message is expected in every case, also where the value is already at the end of its
    // range and stays there.
    ASSERT_EQ(h.delegate.sent.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Increments, ValueBoxWheelTest,
    ::testing::Values(WheelCase{0, 0.5, IMouseMod(), 1.f, 0.51},
                      WheelCase{0, 0.5, IMouseMod(false, false, true), 1.f, 0.501},
                      WheelCase{0, 0.5, IMouseMod(false, false, false, true), 1.f, 0.6},
                      WheelCase{0, 0.5, IMouseMod(false, false, true, true), -1.f, 0.4},
                      WheelCase{0, 1.0, IMouseMod(), 1.f, 1.0},
                      WheelCase{1, 0.5, IMouseMod(), 3.f, 0.6}, // one step, whatever d
                      WheelCase{1, 0.5, IMouseMod(), -0.5f, 0.4},
                      WheelCase{1, 1.0, IMouseMod(), 1.f, 1.0}, // stays within the range
                      WheelCase{1, 0.0, IMouseMod(), -1.f, 0.0}));

TEST_F(ValueBoxFixture, TypedValueIsAppliedOnceAndAnUnchangedOneInformsNobody) {
    IVParameterControlVx* box = Box(0, 0.5);
    h.g.OnMouseDblClick(kBox.MW(), kBox.MH(), IMouseMod(true));
    ASSERT_TRUE(h.g.IsTextEntryOpen());
    EXPECT_EQ(h.g.GetTextEntryText(), "0.0");
    h.Key(IKeyPress::kReturn); // the shown value confirmed as it is
    EXPECT_FALSE(h.g.IsTextEntryOpen());
    EXPECT_TRUE(h.delegate.sent.empty());

    h.g.OnMouseDblClick(kBox.MW(), kBox.MH(), IMouseMod(true));
    h.Retype("12");
    h.Key(IKeyPress::kReturn);
    ASSERT_EQ(h.delegate.sent.size(), 1u);
    EXPECT_DOUBLE_EQ(h.delegate.GetParam(0)->Value(), 12.0);
    // 12 dB in -60 to 60 is (12 + 60) / 120 = 0.6.
    EXPECT_DOUBLE_EQ(box->GetValue(), h.delegate.GetParam(0)->ToNormalized(12.0));
    EXPECT_EQ(box->GetShownText(), "12.0 dB");
}

TEST_F(ValueBoxFixture, EscapeAndUnreadableTextLeaveTheValue) {
    IVParameterControlVx* box = Box(0, 0.5);
    h.g.OnMouseDblClick(kBox.MW(), kBox.MH(), IMouseMod(true));
    // Escape must drop the 7 already typed, where Return would have applied it.
    h.Type("7");
    h.Key(IKeyPress::kEscape);
    h.g.OnMouseDblClick(kBox.MW(), kBox.MH(), IMouseMod(true));
    h.Retype("loud");
    h.Key(IKeyPress::kReturn);
    EXPECT_DOUBLE_EQ(box->GetValue(), 0.5);
    EXPECT_TRUE(h.delegate.sent.empty());
}

TEST_F(ValueBoxFixture, ShownTextIsDisplayTextThenBlankAndUnit) {
    const struct {
        int paramIdx;
        double plain;
        const char* shown;
    } cases[] = {{3, -18.0, "-18.0 dBFS"}, {0, 0.0, "0.0 dB"}, {2, 2.0, "Right"}, {1, 7.0, "7"}};
    for (const auto& c : cases) {
        // The parameter is set before the control exists and SetValue is not called on the
        // control, so the shown text has to come from the parameter itself.
        h.delegate.GetParam(c.paramIdx)->Set(c.plain);
        IVParameterControlVx* attached =
            h.Attach(new IVParameterControlVx(kBox, c.paramIdx, IText(), 16.0));
        EXPECT_EQ(attached->GetShownText(), c.shown) << c.paramIdx;
    }
    // Index -1 stands for no parameter, which must give an empty text.
    IVParameterControlVx* unbound = h.Attach(new IVParameterControlVx(kBox, -1, IText(), 16.0));
    EXPECT_EQ(unbound->GetShownText(), "");
}

TEST(ReadoutControl, SameTextTwiceRedrawsOnce) {
    Harness h;
    auto* readout = h.Attach(new IVTextControlVx(IRECT::MakeXYWH(25, 142, 100, 35),
                                                 MakeEditorTextStyles().largeReadout, "0.0"));
    // Clears the dirty state left by attaching; otherwise the check after the first SetStr would
    // prove nothing.
    h.g.DrawDirty();
    readout->SetStr("-144.0");
    EXPECT_TRUE(readout->IsDirty());
    EXPECT_FALSE(h.g.DrawDirty().Empty());
    readout->SetStr("-144.0");
    EXPECT_FALSE(readout->IsDirty());
    EXPECT_TRUE(h.g.DrawDirty().Empty());
    EXPECT_STREQ(readout->GetStr(), "-144.0");
}

TEST(ReadoutControl, ClicksFallThroughToTheControlBelow) {
    Harness h;
    h.delegate.AddParam().InitDouble("RMS Gain", 0.0, -60.0, 60.0, 0.1, "dB");
    auto* box = h.Attach(new IVParameterControlVx(kBox, 0, IText(), 16.0));
    // Attached later over the same rectangle, so it would be found first if it took part in the
    // hit test.
    h.Attach(new IVTextControlVx(kBox, IText(), "over"));
    EXPECT_EQ(h.g.GetMouseControl(kBox.MW(), kBox.MH()), box);
}

TEST(HiddenParameterControl, IsNeverHitButReceivesItsParameterValue) {
    Harness h;
    h.delegate.AddParam().InitDouble("GUI Scale", 1.0, 0.5, 3.0, 0.01);
    auto* hidden = h.Attach(new IVParameterControlHiddenVx(0));
    EXPECT_TRUE(hidden->GetRECT().Empty());
    EXPECT_EQ(h.g.GetMouseControl(0.f, 0.f), nullptr);
    // Delivery goes by parameter index and not by position, so the empty rectangle does not keep
    // the value away.
    h.g.SetControlValueFromDelegate(0, 0.4);
    EXPECT_DOUBLE_EQ(hidden->GetValue(), 0.4);
}

} // namespace
