/*
 * Drives the editor's bitmap controls offscreen and checks them by the pixels drawn, by the
 * control's own value and by what FakeDelegate recorded. Mouse input goes in through the graphics
 * context, which passes it to a control. A new parameter value then lands in the delegate's sent
 * list in normalized form, while the commands of the resizer and the click area land in actions as
 * pairs of index and source. A Harness starts at scale 1, where layout units and device pixels
 * coincide, so positions can be used for both until a test resizes.
 */
#include <gtest/gtest.h>

#include "editor/ib_bitmap_control_vx.h"
#include "editor/ib_corner_resizer_control_vx.h"
#include "editor/ib_meter_control_vx.h"
#include "editor/ib_popup_menu_vx.h"
#include "editor/ib_push_control_vx.h"
#include "editor/ib_switch_control_vx.h"
#include "editor/iv_click_control_hidden_menu_vx.h"
#include "editor_harness.h"

using namespace testeditor;

namespace {

constexpr uint32_t kRed = 0xff0000, kGreen = 0x00ff00, kBlue = 0x0000ff, kWhite = 0xffffff,
                   kYellow = 0xffff00;

// frame counts from 1, and value may lie outside 0 to 1 to exercise the limiting.
struct FrameCase {
    int frames;
    double value;
    int frame;
};

class FrameByValueTest : public ::testing::TestWithParam<FrameCase> {};

// The drawn frame is checked on screen: frame k of the test bitmap has its own colour.
TEST_P(FrameByValueTest, DrawsTheRoundedFrameLimitedToTheBitmap) {
    const std::vector<uint32_t> colours = {kRed, kGreen, kBlue, kWhite, kYellow};
    Harness h;
    const IBitmap bitmap = FramesBitmap(
        32, 18, std::vector<uint32_t>(colours.begin(), colours.begin() + GetParam().frames));
    auto* c = h.Attach(new IBBitmapControlVx(10, 20, bitmap));
    c->SetValue(GetParam().value);
    h.g.DrawDirty();
    // (26, 29) is the middle of the 32 x 18 control placed at (10, 20). The colours are indexed
    // from 0, hence the frame less one.
    EXPECT_EQ(Rgb(h.Pixel(26, 29)), colours[static_cast<size_t>(GetParam().frame - 1)]);
    EXPECT_EQ(IBitmapBase::FrameForValue(GetParam().frames, GetParam().value), GetParam().frame);
}

// The expected frame is 1 + round(value x (frames - 1)), limited to the bitmap. With 5 frames,
// 0.375 gives 1.5, rounded up to 2, so frame 3; 1.3 gives 5.2 and would be frame 6, but stays at
// 5. With 3 frames, 0.74 gives 1.48, so frame 2.
INSTANTIATE_TEST_SUITE_P(Frames, FrameByValueTest,
                         ::testing::Values(FrameCase{1, 0.7, 1}, FrameCase{2, 0.0, 1},
                                           FrameCase{2, 0.49, 1}, FrameCase{2, 0.5, 2},
                                           FrameCase{2, 1.0, 2}, FrameCase{5, 0.25, 2},
                                           FrameCase{5, 0.375, 3}, FrameCase{5, 1.3, 5},
                                           FrameCase{5, -0.2, 1}, FrameCase{3, 0.74, 2}));

TEST(BitmapControl, TakesItsRectangleFromTheFrameAndSwallowsTheMouse) {
    Harness h;
    h.delegate.AddParam().InitEnum("Sync", 0, 2);
    const IBitmap offon = h.g.LoadBitmap("offon.png", 2);
    auto* below = h.Attach(new IBSwitchControlVx(53, 69, 0, offon));
    auto* over = h.Attach(new IBBitmapControlVx(50, 60, h.g.LoadBitmap("value.png", 1)));
    EXPECT_EQ(over->GetRECT(), IRECT(50, 60, 130, 78));
    // The click falls inside the bitmap's rectangle, and the bitmap was attached after the switch
    // and so lies above it. It has to take the click although it has no use for it, or the switch
    // would step and send a value.
    h.Click(60, 75);
    EXPECT_DOUBLE_EQ(below->GetValue(), 0.0);
    EXPECT_TRUE(h.delegate.sent.empty());
}

struct MeterCase {
    double value;
    int firstDrawnRow; // -1: nothing drawn
};

class MeterTest : public ::testing::TestWithParam<MeterCase> {};

// A 240-unit bar, red above its middle and green below: the lower v part is drawn and
// the image stays in place, so row r always shows the bitmap's row r.
TEST_P(MeterTest, DrawsTheLowerPartOfTheBarInPlace) {
    Harness h;
    auto* meter = h.Attach(new IBMeterControlVx(100, 5, BandedBitmap(16, 240, 1, {kRed, kGreen})));
    EXPECT_EQ(meter->GetRECT(), IRECT(100, 112, 116, 352)); // y is always 112
    meter->SetValue(GetParam().value);
    h.g.DrawDirty();
    // Column 108 is the middle of the 16-unit bar. Steps of 7 hit rows 119 and 126, on either side
    // of the colour change at 120; rows that are not drawn keep the black background.
    for (int row = 0; row < 240; row += 7) {
        const uint32_t expected = GetParam().firstDrawnRow < 0 || row < GetParam().firstDrawnRow
                                      ? 0x000000
                                      : (row < 120 ? kRed : kGreen);
        EXPECT_EQ(Rgb(h.Pixel(108, 112 + row)), expected) << "row " << row;
    }
}

// The first drawn row is 240 x (1 - v), with v limited to 0 to 1: 0.75 leaves the top 60 rows
// empty, and 1.3 counts as 1 and fills the bar from row 0. At 0 and below there is no row to draw.
INSTANTIATE_TEST_SUITE_P(Values, MeterTest,
                         ::testing::Values(MeterCase{0.5, 120}, MeterCase{0.75, 60},
                                           MeterCase{0.0, -1}, MeterCase{1.3, 0},
                                           MeterCase{-0.2, -1}, MeterCase{1.0, 0}));

TEST(SwitchControl, StepsThroughItsStatesAndWraps) {
    // With n frames a press adds 1 / (n - 1) and goes from 1 back to 0, so three frames give 0.5,
    // 1, 0. A single frame has no such step and toggles between 1 and 0 like two frames.
    const struct {
        int frames;
        std::vector<double> presses;
    } cases[] = {{2, {1.0, 0.0, 1.0}},
                 {3, {0.5, 1.0, 0.0, 0.5}},
                 {1, {1.0, 0.0}},
                 {7, {1 / 6.0, 2 / 6.0, 3 / 6.0, 4 / 6.0, 5 / 6.0, 1.0, 0.0}}};
    for (const auto& c : cases) {
        Harness h;
        h.delegate.AddParam().InitDouble("Switch", 0.0, 0.0, 1.0, 0.001);
        auto* sw = h.Attach(new IBSwitchControlVx(
            53, 10, 0, FramesBitmap(32, 18, std::vector<uint32_t>(c.frames, kRed))));
        EXPECT_EQ(sw->GetRECT(), IRECT(53, 69, 85, 87)); // y is always 69
        for (size_t i = 0; i < c.presses.size(); ++i) {
            h.Click(60, 75);
            EXPECT_NEAR(sw->GetValue(), c.presses[i], 1e-9) << c.frames << " frames, press " << i;
            // Each press sends exactly one value. An ASSERT is needed because back() on an empty
            // list is undefined.
            ASSERT_EQ(h.delegate.sent.size(), i + 1);
            EXPECT_NEAR(h.delegate.sent.back().normalized, c.presses[i], 1e-9);
        }
    }
}

TEST(PushControl, HoldsOneUntilReleaseThenZero) {
    Harness h;
    h.delegate.AddParam().InitBool("Reset", false);
    auto* push = h.Attach(new IBPushControlVx(19, 185, 0, h.g.LoadBitmap("match.png", 2)));
    h.g.OnMouseDown(24, 190, IMouseMod(true));
    h.g.OnMouseDrag(26, 192, 2, 2, IMouseMod(true));
    EXPECT_DOUBLE_EQ(h.delegate.GetParam(0)->Value(), 1.0);
    EXPECT_DOUBLE_EQ(push->GetValue(), 1.0);
    h.g.OnMouseUp(26, 192, IMouseMod());
    // One value for the press and one for the release; the drag in between must not send a third.
    ASSERT_EQ(h.delegate.sent.size(), 2u);
    EXPECT_DOUBLE_EQ(h.delegate.sent[0].normalized, 1.0);
    EXPECT_DOUBLE_EQ(h.delegate.sent[1].normalized, 0.0);
    EXPECT_DOUBLE_EQ(push->GetValue(), 0.0);
}

struct PopupFixture : ::testing::Test {
    PopupFixture() {
        // The parameter has to exist before the control is attached to index 0, because
        // FakeDelegate looks parameters up with at(), which throws for an index not yet added.
        iplug::IParam& p = h.delegate.AddParam();
        p.InitEnum("RMS Channel Config", 0, 5);
        const char* texts[] = {"Stereo", "Left", "Right", "4 Ch.", "6 Ch."};
        for (int i = 0; i < 5; ++i)
            p.SetDisplayText(i, texts[i]);
        popup = h.Attach(new IBPopupMenuVx(133, 0, 0, h.g.LoadBitmap("rmschmode.png", 5)));
    }
    // idx counts from 0. A failed lookup marks the test as failed but does not stop it, and r is
    // returned as it stands.
    IRECT Item(int idx) {
        IRECT r;
        EXPECT_TRUE(h.g.GetPopupItemBounds(0, idx, r));
        return r;
    }
    Harness h;
    IBPopupMenuVx* popup;
};

TEST_F(PopupFixture, ChoiceArrivesWithTheLaterClickOnAnItem) {
    EXPECT_EQ(popup->GetRECT(), IRECT(133, 69, 181, 87));
    h.Click(150, 75);
    ASSERT_TRUE(h.g.IsPopupMenuOpen());
    EXPECT_TRUE(h.delegate.sent.empty()); // nothing chosen yet
    const IRECT right = Item(2);
    h.Click(right.MW(), right.MH());
    EXPECT_FALSE(h.g.IsPopupMenuOpen());
    ASSERT_EQ(h.delegate.sent.size(), 1u);
    EXPECT_DOUBLE_EQ(h.delegate.GetParam(0)->Value(), 2.0);
    // Item 2 of five choices is normalized to 2 / 4 = 0.5.
    EXPECT_DOUBLE_EQ(popup->GetValue(), 0.5);
}

TEST_F(PopupFixture, ClickOutsideDismissesAndDoubleClickOpensLikeAClick) {
    h.g.OnMouseDblClick(150, 75, IMouseMod(true));
    ASSERT_TRUE(h.g.IsPopupMenuOpen());
    // This point is away from the control and the open list, so the click closes the menu without
    // choosing anything.
    h.Click(600, 20);
    EXPECT_FALSE(h.g.IsPopupMenuOpen());
    EXPECT_TRUE(h.delegate.sent.empty());
}

TEST_F(PopupFixture, WheelChangesNothing) {
    h.g.OnMouseWheel(150, 75, IMouseMod(), 1.f);
    h.g.OnMouseWheel(150, 75, IMouseMod(false, false, false, true), -3.f);
    EXPECT_DOUBLE_EQ(popup->GetValue(), 0.0);
    EXPECT_TRUE(h.delegate.sent.empty());
    EXPECT_FALSE(h.g.IsPopupMenuOpen());
}

TEST_F(PopupFixture, RescaleKeepsFramesAndLayout) {
    h.g.Resize(616, 352, 2.f);
    EXPECT_EQ(popup->GetBitmap().N(), 5);
    // The frame height is in layout units, so it stays 18 at scale 2.
    EXPECT_FLOAT_EQ(popup->GetBitmap().FH(), 18.f);
    EXPECT_EQ(popup->GetBitmapName(), "rmschmode.png");
}

struct ResizerFixture : ::testing::Test {
    ResizerFixture() {
        // Limits the scale to 0.5 to 3, the larger bound first. The drag test relies on both.
        h.g.SetScaleConstraints(3.f, 0.5f);
        resizer = new IBCornerResizerControlVx(IRECT(0, 0, 616, 352),
                                               h.g.LoadBitmap("button_resize.png", 2), 66, 67);
        h.g.AttachCornerResizer(resizer, EUIResizerMode::Scale, false);
    }
    // Counts the actions carrying 66, the first of the two numbers given to the resizer; the
    // second, 67, is the one a double click sends. Attachment already adds one, so tests compare
    // against an earlier count.
    int Rescales() const {
        int n = 0;
        for (const auto& a : h.delegate.actions)
            n += a == std::make_pair(66, 3);
        return n;
    }
    Harness h;
    IBCornerResizerControlVx* resizer;
};

TEST_F(ResizerFixture, SitsFlushInTheCornerAndRescalesAtAttachment) {
    EXPECT_EQ(resizer->GetRECT(), IRECT(600, 336, 616, 352));
    EXPECT_EQ(Rescales(), 1);
    EXPECT_EQ(h.g.GetControlIdx(resizer), -1); // takes no control number
    h.g.Resize(700, 400, 2.f);
    // The 16-unit square keeps its size and moves with the corner: 700 - 16 = 684 and 400 - 16 =
    // 384.
    EXPECT_EQ(resizer->GetRECT(), IRECT(684, 384, 700, 400));
    EXPECT_EQ(h.g.GetMouseControl(699, 399), resizer);
}

TEST_F(ResizerFixture, DragScalesWithinTheLimitsAndReportsTheReachedScale) {
    // 308 is half of the width 616 and 176 half of the height 352, so either alone takes the scale
    // from 1 to 1.5; the axis that stays put does not hold it back. The moves of 5000 run far past
    // the limits and end at 3 and 0.5.
    const struct {
        float dx, dy;
        float scale;
    } cases[] = {
        {308.f, 0.f, 1.5f}, {0.f, 176.f, 1.5f}, {5000.f, 0.f, 3.f}, {-5000.f, -5000.f, 0.5f}};
    for (const auto& c : cases) {
        // Each case must start from scale 1, since the one before left the context at another
        // scale.
        h.g.Resize(616, 352, 1.f);
        const int before = Rescales();
        h.g.OnMouseDown(608, 344, IMouseMod(true));
        EXPECT_TRUE(h.g.GetResizingInProcess());
        EXPECT_EQ(resizer->GetShownFrame(), 2);
        // The pointer moves in pixels; the context gets design units of the current scale.
        const float s = h.g.GetDrawScale();
        h.g.OnMouseDrag((608 + c.dx) / s, (344 + c.dy) / s, c.dx / s, c.dy / s, IMouseMod(true));
        EXPECT_FLOAT_EQ(h.g.GetDrawScale(), c.scale);
        // Taken between the drag and the release, so that a report made by the release can be told
        // from those made while dragging.
        const int duringDrag = Rescales();
        h.g.OnMouseUp(608, 344, IMouseMod());
        EXPECT_FALSE(h.g.GetResizingInProcess());
        EXPECT_GT(Rescales(), duringDrag); // the end of the drag reports the scale
        EXPECT_GT(Rescales(), before);
    }
}

TEST_F(ResizerFixture, DoubleClickSendsTheResetAction) {
    // Starting at 2 instead of the default 1 shows that the double click itself leaves the scale
    // alone.
    h.g.Resize(616, 352, 2.f);
    h.g.OnMouseDblClick(608, 344, IMouseMod(true));
    ASSERT_FALSE(h.delegate.actions.empty());
    EXPECT_EQ(h.delegate.actions.back(), std::make_pair(67, 3));
    EXPECT_EQ(h.g.GetResizeMode(), EUIResizerMode::Scale);
    EXPECT_FALSE(h.g.GetResizingInProcess());
    EXPECT_FLOAT_EQ(h.g.GetDrawScale(), 2.f); // the plug-in resizes on its next idle tick
}

TEST_F(ResizerFixture, HoverShowsTheSecondFrame) {
    EXPECT_EQ(resizer->GetShownFrame(), 1);
    h.g.OnMouseOver(610, 345, IMouseMod());
    EXPECT_EQ(resizer->GetShownFrame(), 2);
    EXPECT_EQ(h.g.GetMouseCursor(), ECursor::Hand);
    h.g.OnMouseOver(300, 100, IMouseMod());
    EXPECT_EQ(resizer->GetShownFrame(), 1);
}

TEST(ClickArea, AnyClickSendsItsActionOnly) {
    Harness h;
    auto* area = h.Attach(new IVClickControlHiddenMenuVx(IRECT::MakeXYWH(485, 7, 130, 25)), 0);
    h.Click(500, 10);
    // A right click must send the same action as the left one before it.
    h.Click(500, 10, IMouseMod(false, true));
    ASSERT_EQ(h.delegate.actions.size(), 2u);
    EXPECT_EQ(h.delegate.actions[0], std::make_pair(60, 3));
    EXPECT_TRUE(h.delegate.sent.empty());
    area->Hide(true);
    h.Click(500, 10);
    // Still two: a hidden area no longer reacts to clicks.
    EXPECT_EQ(h.delegate.actions.size(), 2u);
}

} // namespace
