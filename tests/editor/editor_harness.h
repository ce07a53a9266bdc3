#pragma once

// A graphics context rendering offscreen, with the editor's resources and fonts and a small
// fake editor delegate, plus helpers that send mouse input as a user would.

#include <cairo.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "editor/editor_styles.h"
#include "framework/editor_delegate.h"
#include "framework/graphics/igraphics.h"
#include "framework/iparam.h"
#include "nivolux_resources.h"
#include "support/test_graphics.h"

namespace testeditor {

using namespace iplug::igraphics;

class FakeDelegate : public iplug::IEditorDelegate {
public:
    struct Sent {
        int paramIdx;
        double normalized;
    };

    iplug::IParam& AddParam() {
        mParams.push_back(std::make_unique<iplug::IParam>());
        return *mParams.back();
    }
    iplug::IParam* GetParam(int idx) override { return mParams.at(static_cast<size_t>(idx)).get(); }
    int NParams() const override { return static_cast<int>(mParams.size()); }
    void SendParameterValueFromUI(int paramIdx, double normalized) override {
        mParams.at(static_cast<size_t>(paramIdx))->SetNormalized(normalized);
        sent.push_back({paramIdx, normalized});
    }
    void BeginInformHostOfParamChangeFromUI(int) override { ++gestureBegins; }
    void EndInformHostOfParamChangeFromUI(int) override { ++gestureEnds; }
    void OnParamChangeUI(int idx, int source) override {
        actions.emplace_back(idx, source);
        if (onAction)
            onAction(idx);
    }

    std::vector<Sent> sent;
    std::vector<std::pair<int, int>> actions;
    std::function<void(int)> onAction; // runs after an action was recorded
    int gestureBegins = 0, gestureEnds = 0;

private:
    std::vector<std::unique_ptr<iplug::IParam>> mParams;
};

inline std::string OutputPath(const std::string& file) {
    return std::string(NIVOLUX_TEST_OUTPUT_DIR) + "/" + file;
}

struct Harness {
    explicit Harness(float scale = 1.f, int w = 616, int h = 352) : g(delegate, w, h, 60, scale) {
        g.SetPlatformInstance(&NivoluxResources());
        for (const EditorFontSpec& f : kEditorFonts)
            g.LoadFont(f.fontName, f.fileName);
        g.EnableMouseOver(true);
    }

    template <class C> C* Attach(C* control, int tag = kNoTag, const char* group = "") {
        g.AttachControl(control, tag, group);
        return control;
    }

    void Click(float x, float y, const IMouseMod& mod = IMouseMod(true)) {
        g.OnMouseDown(x, y, mod);
        g.OnMouseUp(x, y, mod);
    }
    // Presses at the start, moves by the deltas one event at a time, then releases.
    void Drag(float x, float y, const std::vector<float>& dYs,
              const IMouseMod& mod = IMouseMod(true)) {
        g.OnMouseDown(x, y, mod);
        for (float dY : dYs) {
            y += dY;
            g.OnMouseDrag(x, y, 0.f, dY, mod);
        }
        g.OnMouseUp(x, y, mod);
    }
    void Hover(float x, float y, int frames) {
        g.OnMouseOver(x, y, IMouseMod());
        for (int i = 0; i < frames; ++i)
            g.OnFrame();
    }
    void Type(const char* text) {
        for (const char* c = text; *c; ++c)
            g.OnKeyDown({IKeyPress::kText, std::string(1, *c)});
    }
    void Key(IKeyPress::EKey key) { g.OnKeyDown({key, ""}); }
    // Takes the results of the desktop programs as the frames do, until the open file dialog
    // has answered; false when it has not within the time.
    bool AwaitFileDialog(double seconds = 20.0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (g.IsFileDialogOpen() && std::chrono::steady_clock::now() < end) {
            g.PollChildren();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        g.PollChildren();
        return !g.IsFileDialogOpen();
    }
    // Empties the open text entry, then types the text.
    void Retype(const char* text) {
        while (!g.GetTextEntryText().empty())
            Key(IKeyPress::kBackspace);
        Type(text);
    }

    // ARGB pixel of the back buffer at a device pixel.
    uint32_t Pixel(int px, int py) const {
        cairo_surface_t* s = g.GetBackBuffer();
        cairo_surface_flush(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        return reinterpret_cast<const uint32_t*>(data + py * stride)[px];
    }

    FakeDelegate delegate;
    TestGraphics g;
};

// A bitmap stored at 2x whose total height is split into equal horizontal bands, band k
// filled with colours[k] (0xRRGGBB), and that counts n stacked frames.
inline IBitmap BandedBitmap(int w, int totalH, int nFrames, const std::vector<uint32_t>& colours) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w * 2, totalH * 2);
    cairo_t* cr = cairo_create(s);
    const double band = totalH * 2.0 / static_cast<double>(colours.size());
    for (size_t k = 0; k < colours.size(); ++k) {
        const uint32_t c = colours[k];
        cairo_set_source_rgb(cr, ((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0,
                             (c & 255) / 255.0);
        cairo_rectangle(cr, 0, static_cast<double>(k) * band, w * 2, band);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    IBitmap bitmap(s, nFrames, false, 2.f, "banded.png");
    cairo_surface_destroy(s);
    return bitmap;
}

// n stacked frames of w x h, frame k solid colours[k].
inline IBitmap FramesBitmap(int w, int h, const std::vector<uint32_t>& colours) {
    return BandedBitmap(w, h * static_cast<int>(colours.size()), static_cast<int>(colours.size()),
                        colours);
}

inline uint32_t Rgb(uint32_t argb) { return argb & 0xFFFFFF; }

} // namespace testeditor
