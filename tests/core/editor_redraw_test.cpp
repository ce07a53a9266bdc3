// What the editor shows after each change, when only what changed is redrawn, is what a full
// redraw of the same state shows, pixel for pixel: no text or bitmap leaves anything behind
// where it reached beyond its control, and none is cut where it now reaches further.
#include <cairo.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "open_editor.h"

namespace {

using iplug::igraphics::IGraphics;

std::vector<uint32_t> Pixels(IGraphics& g) {
    cairo_surface_t* s = g.GetBackBuffer();
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        std::memcpy(&pixels[static_cast<size_t>(y) * static_cast<size_t>(w)],
                    cairo_image_surface_get_data(s) + static_cast<ptrdiff_t>(y) * stride,
                    static_cast<size_t>(w) * 4);
    return pixels;
}

// Equal but for a step of rounding in a channel: cairo's scaling of a bitmap may round a
// pixel of it another way when it is drawn in a smaller area.
bool Alike(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255);
        if (d > 1 || d < -1)
            return false;
    }
    return true;
}

// Draws what is dirty, then everything, and compares; the two images are kept when they differ.
void ExpectSameAsFullRedraw(OpenEditor& e, const std::string& step) {
    e.ui->DrawDirty();
    const std::vector<uint32_t> partial = Pixels(*e.ui);
    const std::string prefix = std::string(NIVOLUX_TEST_OUTPUT_DIR) + "/redraw_" + step;
    e.ui->WritePNG((prefix + "_partial.png").c_str());
    e.ui->SetAllControlsDirty();
    e.ui->DrawDirty();
    const std::vector<uint32_t> full = Pixels(*e.ui);
    const int w = cairo_image_surface_get_width(e.ui->GetBackBuffer());
    int n = 0, l = INT_MAX, t = INT_MAX, r = -1, b = -1;
    for (size_t i = 0; i < full.size(); ++i)
        if (!Alike(full[i], partial[i])) {
            ++n;
            const int x = static_cast<int>(i) % w, y = static_cast<int>(i) / w;
            l = std::min(l, x);
            t = std::min(t, y);
            r = std::max(r, x);
            b = std::max(b, y);
        }
    EXPECT_EQ(n, 0) << step << ": pixels differ in " << l << "," << t << " to " << r << "," << b
                    << " (" << prefix << "_partial.png, _full.png)";
    if (n == 0)
        std::remove((prefix + "_partial.png").c_str());
    else
        e.ui->WritePNG((prefix + "_full.png").c_str());
}

struct Step {
    const char* name;
    std::function<void(PlugHarness&, OpenEditor&)> change;
};

class EditorRedrawTest : public ::testing::TestWithParam<double> {};

// Each change is drawn before the idle tick that refreshes the read-outs and after it, as an
// editor's frames and the plug-in's idle tick come in either order.
TEST_P(EditorRedrawTest, PartialRedrawsLeaveWhatAFullRedrawShows) {
    PlugHarness h;
    OpenEditor e(h);
    e.SetFromEditor(kGUIScale, GetParam());
    h.host.OnIdleTick();
    ASSERT_FLOAT_EQ(e.ui->GetDrawScale(), static_cast<float>(GetParam()));
    const auto type = [](int t) {
        return [t](PlugHarness&, OpenEditor& e) { e.SetFromEditor(kType, t); };
    };
    const auto set = [](int param, double value) {
        return [param, value](PlugHarness&, OpenEditor& e) { e.SetFromEditor(param, value); };
    };
    const auto play = [](double amplitude) {
        return [amplitude](PlugHarness& h, OpenEditor&) {
            auto second = Sine(2, 48000, amplitude);
            h.Process(second, nullptr);
        };
    };
    const Step steps[] = {
        {"dial", type(kTypeDIAL)},
        {"ebu", type(kTypeEBU)},
        {"tone", play(0.5)},
        {"dial_again", type(kTypeDIAL)},
        {"dial_offset", set(kDIALDelta, 1)},
        {"rms", type(kTypeRMS)},
        {"leqm", set(kRMSWFilterMode, 5)},
        {"silence", play(0.0)},
    };
    ExpectSameAsFullRedraw(e, "open");
    const std::string scale = std::to_string(static_cast<int>(GetParam() * 100));
    for (const Step& step : steps) {
        step.change(h, e);
        ExpectSameAsFullRedraw(e, scale + "_" + step.name);
        h.host.OnIdleTick();
        ExpectSameAsFullRedraw(e, scale + "_" + step.name + "_idle");
    }
}

// Redrawing stays local: a read-out whose text grows redraws its own surroundings (the old and
// the new text reach left of its rectangle), not the whole editor with its background.
TEST(EditorRedraw, ChangedReadoutRedrawsOnlyAroundItself) {
    PlugHarness h;
    OpenEditor e(h);
    e.ui->DrawDirty();
    auto* readout = dynamic_cast<iplug::igraphics::ITextControl*>(e.At(e.Idx().rms[0].value));
    ASSERT_NE(readout, nullptr);
    readout->SetStr("-144.0 -144.0");
    const iplug::igraphics::IRECT region = e.ui->DrawDirty();
    const iplug::igraphics::IRECT rect = readout->GetRECT();
    EXPECT_LT(region.L, rect.L - 20.f); // the new text, drawn whole
    EXPECT_GT(region.L, rect.L - 200.f);
    EXPECT_LE(region.R, rect.R + 2.f);
    EXPECT_LT(region.W() * region.H(), 0.25f * e.ui->Width() * e.ui->Height());
    ExpectSameAsFullRedraw(e, "long_text");
}

INSTANTIATE_TEST_SUITE_P(Scales, EditorRedrawTest, ::testing::Values(0.5, 1.0, 3.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return std::to_string(static_cast<int>(info.param * 100));
                         });

} // namespace
