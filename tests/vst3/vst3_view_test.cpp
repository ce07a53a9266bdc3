// The editor view embedded as a host embeds it. Opening the window needs an X display; the
// suite runs this test under xvfb-run, and without a display the window part is skipped.

#include "framework/graphics/igraphics_win.h"
#include "framework/iplug_api_base.h"
#include "host/vst3/plug_frame.h"
#include "host/vst3/run_loop.h"
#include "vst3/vst3_component.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <memory>

namespace {

using namespace vst3;

class EditorPlug final : public iplug::IPlugAPIBase {
public:
    static iplug::Config MakeConfig() {
        iplug::Config config;
        config.nParams = 1;
        config.channelIOStr = "2-2";
        config.plugHasUI = true;
        return config;
    }
    EditorPlug() : IPlugAPIBase(MakeConfig(), iplug::InstanceInfo{}, iplug::kAPIVST3) {
        GetParam(0)->InitDouble("Gain", 0.0, -60.0, 60.0, 0.1, "dB");
        mMakeGraphicsFunc = [this] { return new iplug::igraphics::IGraphicsWin(*this, 100, 50); };
        mLayoutFunc = [this](iplug::igraphics::IGraphics*) { ++layouts; };
    }
    int layouts = 0;
    int opens = 0;
    int closes = 0;

protected:
    void OnUIOpen() override { ++opens; }
    void OnUIClose() override { ++closes; }
};

struct Editor {
    Editor() {
        auto owned = std::make_unique<EditorPlug>();
        plug = owned.get();
        object = new iplug::IPlugVST3Component(std::move(owned));
    }
    ~Editor() { object->release(); }
    EditorPlug* plug;
    iplug::IPlugVST3Component* object;
};

TEST(Vst3View, OneViewOfTheEditorSizeForX11Windows) {
    Editor e;
    IEditController* controller = e.object;
    EXPECT_EQ(controller->createView("other"), nullptr);
    IPlugView* view = controller->createView(kEditorViewType);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(e.plug->layouts, 0);                       // the layout waits for the window
    EXPECT_EQ(controller->createView(nullptr), nullptr); // one at a time
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
    EXPECT_EQ(view->isPlatformTypeSupported("HWND"), kResultFalse);
    ViewRect size{};
    ASSERT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(size.right - size.left, 100);
    EXPECT_EQ(size.bottom - size.top, 50);
    EXPECT_EQ(view->canResize(), kResultFalse);
    EXPECT_EQ(view->attached(nullptr, "HWND"), kInvalidArgument);
    EXPECT_EQ(view->removed(), kResultFalse);
    EXPECT_EQ(view->release(), 0u);
    // Another view may be made once the first is gone.
    IPlugView* again = controller->createView(nullptr);
    ASSERT_NE(again, nullptr);
    again->release();
}

TEST(Vst3View, AttachedWindowRunsOnTheFramesRunLoop) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        GTEST_SKIP() << "no X display";
    const Window parent =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 100, 0, 0, 0);
    XSync(display, False);

    vst3host::RunLoop loop;
    vst3host::PlugFrame frame(loop);
    {
        Editor e;
        IPlugView* view = static_cast<IEditController*>(e.object)->createView(kEditorViewType);
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->setFrame(&frame), kResultOk);
        ASSERT_EQ(view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID),
                  kResultOk);
        EXPECT_EQ(e.plug->opens, 1);
        EXPECT_EQ(e.plug->layouts, 1);
        ASSERT_EQ(loop.timers.size(), 1u);
        EXPECT_EQ(loop.timers[0].intervalMs, 16u);
        loop.timers[0].handler->onTimer();
        EXPECT_EQ(view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID),
                  kResultFalse);
        ASSERT_EQ(view->removed(), kResultOk);
        EXPECT_EQ(e.plug->closes, 1);
        EXPECT_TRUE(loop.timers.empty());
        ASSERT_EQ(view->setFrame(nullptr), kResultOk);
        view->release();
    }
    EXPECT_EQ(frame.refs, 1);
    XDestroyWindow(display, parent);
    XCloseDisplay(display);
}

} // namespace
