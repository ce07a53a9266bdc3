/*
 * Checks the bundled bitmaps and fonts, the colour parser and the text styles against fixed
 * tables, then draws bitmaps and styles together at several scales and saves the pictures as PNG
 * files. BuildPanel lays out the controls for those pictures. Tests that load or draw make their
 * own Harness, so no graphics state passes from one to the next. The last test reads single pixels
 * to show that a bitmap's left edge stays sharp at fractional scales.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "editor/ib_bitmap_control_vx.h"
#include "editor/iv_text_control_vx.h"
#include "editor_harness.h"

using namespace testeditor;

namespace {

TEST(EditorResources, EveryBitmapHasItsFramesAndFrameSize) {
    Harness h;
    for (const EditorBitmapSpec& b : kEditorBitmaps) {
        const IBitmap bitmap = h.g.LoadBitmap(b.fileName, b.frames);
        ASSERT_TRUE(bitmap.IsValid()) << b.fileName;
        EXPECT_EQ(bitmap.N(), b.frames) << b.fileName;
        EXPECT_FLOAT_EQ(bitmap.FW(), static_cast<float>(b.frameWidth)) << b.fileName;
        EXPECT_FLOAT_EQ(bitmap.FH(), static_cast<float>(b.frameHeight)) << b.fileName;
        EXPECT_FLOAT_EQ(bitmap.GetResourceScale(), 2.f) << b.fileName; // only 2x is stored
    }
}

TEST(EditorResources, FontsAreFoundByFileNameAndRegisteredByName) {
    Harness h;
    for (const EditorFontSpec& f : kEditorFonts)
        EXPECT_TRUE(h.g.HasFont(f.fontName)) << f.fontName;
    EXPECT_NE(NivoluxResources().Find("REPETITION-SCROLLING.TTF"), nullptr);
    EXPECT_NE(NivoluxResources().Find("BACKGROUND0@2X.PNG"), nullptr);
    EXPECT_EQ(NivoluxResources().Find("background0.png"), nullptr); // no 1x resource
}

TEST(EditorColours, HexTextsGiveOpaqueColours) {
    // The digits are read as one hexadecimal number whose low byte is blue: "#89857b" gives 0x89 =
    // 137, 0x85 = 133 and 0x7b = 123, while the short "#12zz" leaves red and green at 0 and puts
    // 0x12 in blue.
    const struct {
        const char* text;
        IColor colour;
    } cases[] = {{"#89857b", IColor(255, 137, 133, 123)},
                 {"#07daf8", IColor(255, 7, 218, 248)},
                 {"#ffffe4", IColor(255, 255, 255, 228)},
                 {"#12zz", IColor(255, 0, 0, 0x12)}, // reading stops at the first non-hex digit
                 {"#", IColor(255, 0, 0, 0)}};
    for (const auto& c : cases)
        EXPECT_EQ(ColorFromHexText(c.text), c.colour) << c.text;
    EXPECT_THROW(ColorFromHexText(""), std::out_of_range);
}

TEST(EditorTextStyles, MatchTheStyleTable) {
    const EditorTextStyles s = MakeEditorTextStyles();
    EXPECT_EQ(s.presetName.mFont, "Verdana Bold");
    EXPECT_FLOAT_EQ(s.presetName.mSize, 16.f);
    EXPECT_EQ(s.largeDialReadout.mFont, "Repet Normal");
    EXPECT_EQ(s.largeDialReadout.mAlign, EAlign::Far);
    EXPECT_EQ(s.largeDialReadout.mFGColor, IColor(255, 7, 218, 248));
    EXPECT_EQ(s.channelPeak.mFont, "Verdana Normal");
    EXPECT_FLOAT_EQ(s.channelPeak.mSize, 10.f);
    EXPECT_EQ(s.channelLabel.mAlign, EAlign::Center);
    EXPECT_EQ(s.dialUnit.mFGColor, IColor(255, 0xdb, 0xd4, 0x99));
    EXPECT_EQ(s.unit.mVAlign, EVAlign::Middle);
}

// The panel: the four backgrounds in a 2 x 2 grid, below them every other bitmap with each
// of its frames, then a line in each text style.
constexpr int kPanelW = 1236, kPanelH = 1200;
constexpr int kBitmapAreaW = 940; // text styles to the right of it

void BuildPanel(Harness& h) {
    int x = 0, y = 0;
    for (int i = 0; i < 4; ++i) {
        const EditorBitmapSpec& b = kEditorBitmaps[i];
        h.Attach(
            new IBBitmapControlVx((i % 2) * 620, (i / 2) * 356, h.g.LoadBitmap(b.fileName, 1)));
    }
    // Two rows of backgrounds, 356 apart, end at 712, so the smaller bitmaps start just below
    // them.
    x = 4;
    y = 716;
    int rowH = 0;
    for (size_t i = 4; i < std::size(kEditorBitmaps); ++i) {
        const EditorBitmapSpec& b = kEditorBitmaps[i];
        const IBitmap bitmap = h.g.LoadBitmap(b.fileName, b.frames);
        for (int f = 0; f < b.frames; ++f) {
            // The wrap is tested before a frame is placed, so a frame 48 wide at x = 900 would
            // reach 948 and goes to the next row instead. Clearing rowH makes each row as high as
            // its own tallest frame.
            if (x + b.frameWidth > kBitmapAreaW) {
                x = 4;
                y += rowH + 6;
                rowH = 0;
            }
            auto* c = h.Attach(new IBBitmapControlVx(x, y, bitmap));
            // The value picks the frame: with four frames the values are 0, 1/3, 2/3 and 1. A
            // single frame gets 0, which avoids dividing by zero.
            c->SetValue(b.frames > 1 ? static_cast<double>(f) / (b.frames - 1) : 0.0);
            x += b.frameWidth + 4;
            rowH = std::max(rowH, b.frameHeight);
        }
        x += 8;
    }
    const EditorTextStyles s = MakeEditorTextStyles();
    // The rows point into s, so s must stay alive until the loop below has attached the last
    // control.
    const struct {
        const IText* style;
        const char* text;
        float w, hgt;
    } lines[] = {{&s.presetName, "Factory: EBU R128", 240, 24},
                 {&s.valueBox, "-18.0 dBFS", 80, 18},
                 {&s.largeReadout, "-144.0", 100, 35},
                 {&s.smallReadout, "-23.4", 69, 35},
                 {&s.largeDialReadout, "-144.0", 100, 35},
                 {&s.smallDialReadout, "88.8", 69, 35},
                 {&s.unit, "LUFS", 42, 13},
                 {&s.dialUnit, "LKFS", 42, 13},
                 {&s.channelLabel, "LFE", 20, 12},
                 {&s.channelPeak, "-144.0", 30, 12}};
    float tx = 960, ty = 716;
    for (const auto& l : lines) {
        h.Attach(new IVTextControlVx(IRECT::MakeXYWH(tx, ty, l.w, l.hgt), *l.style, l.text));
        ty += l.hgt + 2;
    }
}

class PanelRenderTest : public ::testing::TestWithParam<int> {};

TEST_P(PanelRenderTest, RendersEveryBitmapAndTextStyleAtTheScale) {
    const float scale = GetParam() / 100.f;
    Harness h(1.f, kPanelW, kPanelH);
    // Resize keeps the scale within these limits, so they have to be set before it for 0.5 and 3
    // to take effect.
    h.g.SetScaleConstraints(0.5f, 3.f);
    h.g.Resize(kPanelW, kPanelH, scale);
    BuildPanel(h);
    ASSERT_FALSE(h.g.DrawDirty().Empty());
    const std::string path = OutputPath("panel_" + std::to_string(GetParam()) + ".png");
    ASSERT_TRUE(h.g.WritePNG(path.c_str())) << path;
    // The back buffer is measured in device pixels: 1236 becomes 618 at 50 % and 3708 at 300 %.
    EXPECT_EQ(cairo_image_surface_get_width(h.g.GetBackBuffer()),
              static_cast<int>(std::ceil(kPanelW * scale)));
}

INSTANTIATE_TEST_SUITE_P(Scales, PanelRenderTest, ::testing::Values(50, 100, 300));

// Bitmap edges land on whole device pixels at every scale: the column at a control's left
// edge is fully the bitmap's colour and the one before it fully the background.
TEST(Crispness, BitmapEdgesAreSnappedToPixels) {
    for (float scale : {0.5f, 0.75f, 1.f, 1.25f, 1.5f, 3.f}) {
        Harness h(scale);
        h.g.SetScaleConstraints(0.5f, 3.f);
        h.Attach(new IBBitmapControlVx(13, 69, FramesBitmap(32, 18, {0xffffff})));
        h.g.DrawDirty();
        // The expected edge is the rounded position: 13 * 1.25 = 16.25 gives column 16, and 13 *
        // 0.5 = 6.5 gives 7. The row is taken at 69 + 18 / 2 = 78, the middle of the bitmap, well
        // away from its upper and lower edges.
        const int edge = static_cast<int>(std::round(13 * scale));
        const int row = static_cast<int>(std::round(78 * scale));
        EXPECT_EQ(Rgb(h.Pixel(edge - 1, row)), 0x000000u) << scale;
        EXPECT_EQ(Rgb(h.Pixel(edge, row)), 0xffffffu) << scale;
    }
}

} // namespace
