// The plug-in's own editor in its VST3 view, opened as a host opens it: its size at the GUI
// scale, the host resize that follows a scale change, the host's content scale. Opening the
// window needs an X display; the suite runs this test under xvfb-run, and without a display
// it is skipped.

#include "host/vst3/host_application.h"
#include "host/vst3/memory_stream.h"
#include "host/vst3/plug_frame.h"
#include "host/vst3/run_loop.h"
#include "vst3/vst3_editor_probe.h"
#include "vst3/vst3_entry.h"
#include "vst3/vst3_unknown.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace vst3;
using iplug::vst3unknown::Query;

constexpr ParamID kGUIScaleId = 0;

class PlugView : public ::testing::Test {
protected:
    void SetUp() override {
        display = XOpenDisplay(nullptr);
        if (display == nullptr)
            GTEST_SKIP() << "no X display";
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1300, 800, 0, 0, 0);
        XSync(display, False);
        FUnknown* created = MakePlug(nullptr);
        ASSERT_NE(created, nullptr);
        component = Query<IComponent>(created);
        controller = Query<IEditController>(created);
        created->release();
        ASSERT_EQ(component->initialize(&context), kResultOk);
    }
    void TearDown() override {
        if (component != nullptr) {
            component->terminate();
            component->release();
            controller->release();
        }
        if (display != nullptr) {
            XDestroyWindow(display, parent);
            XCloseDisplay(display);
        }
    }

    // The GUI scale, as a state that the host restores (it may not set it otherwise).
    void RestoreGUIScale(double scale) {
        controller->setParamNormalized(kGUIScaleId, (scale - 0.5) / 2.5);
        vst3host::MemoryStream state;
        ASSERT_EQ(component->getState(&state), kResultOk);
        state.pos = 0;
        ASSERT_EQ(component->setState(&state), kResultOk);
    }

    IPlugView* Attach() {
        IPlugView* view = controller->createView(kEditorViewType);
        EXPECT_NE(view, nullptr);
        if (view == nullptr)
            return nullptr;
        EXPECT_EQ(view->setFrame(&frame), kResultOk);
        EXPECT_EQ(view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID),
                  kResultOk);
        return view;
    }
    void Detach(IPlugView* view) {
        EXPECT_EQ(view->removed(), kResultOk);
        EXPECT_EQ(view->setFrame(nullptr), kResultOk);
        EXPECT_EQ(view->release(), 0u);
    }
    // Runs the run loop's timers (the component's idle tick and the view's frames) for a while.
    void Run(double seconds) {
        const double until = loop.NowSec() + seconds;
        while (loop.NowSec() < until)
            loop.RunTimers(loop.NowSec() + 0.005);
    }
    static ViewRect Size(IPlugView* view) {
        ViewRect r{};
        EXPECT_EQ(view->getSize(&r), kResultOk);
        return r;
    }
    static int NControls(IPlugView* view) {
        auto* probe = Query<iplug::IEditorProbe>(view);
        std::string text(1 << 16, '\0');
        probe->describeControls(text.data(), static_cast<int32_t>(text.size()));
        probe->release();
        return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    }

    Display* display = nullptr;
    Window parent = 0;
    vst3host::RunLoop loop;
    vst3host::HostApplication context{u"Test Host", &loop};
    vst3host::PlugFrame frame{loop};
    IComponent* component = nullptr;
    IEditController* controller = nullptr;
};

TEST_F(PlugView, OpensAtTheGUIScaleAndResizesTheHostWindowWhenTheScaleChanges) {
    RestoreGUIScale(2.0);
    IPlugView* view = Attach();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Size(view).right, 1232);
    EXPECT_EQ(Size(view).bottom, 704);
    EXPECT_EQ(NControls(view), 151);
    Run(0.1);
    EXPECT_TRUE(frame.sizes.empty()); // opening at the scale needs no resize

    // A new scale while the editor is open: the next idle tick resizes the editor, and the
    // host's window follows.
    RestoreGUIScale(1.0);
    Run(0.1);
    ASSERT_EQ(frame.sizes.size(), 1u);
    EXPECT_EQ(frame.sizes[0].right - frame.sizes[0].left, 616);
    EXPECT_EQ(frame.sizes[0].bottom - frame.sizes[0].top, 352);
    EXPECT_EQ(Size(view).right, 616);
    ViewRect constrained{0, 0, 900, 900};
    EXPECT_EQ(view->checkSizeConstraint(&constrained), kResultTrue);
    EXPECT_EQ(constrained.right, 616); // the host may not choose another size
    Detach(view);
}

TEST_F(PlugView, AcceptsTheHostsContentScaleAndKeepsItsOwnSize) {
    IPlugView* view = Attach();
    ASSERT_NE(view, nullptr);
    auto* scaling = Query<IPlugViewContentScaleSupport>(view);
    ASSERT_NE(scaling, nullptr);
    EXPECT_EQ(scaling->setContentScaleFactor(2.0f), kResultOk);
    EXPECT_EQ(scaling->setContentScaleFactor(0.0f), kInvalidArgument);
    scaling->release();
    Run(0.05);
    EXPECT_EQ(Size(view).right, 616);
    EXPECT_TRUE(frame.sizes.empty());
    Detach(view);
}

TEST_F(PlugView, ReopenedViewsLayOutTheSameEditor) {
    for (int i = 0; i < 3; ++i) {
        IPlugView* view = Attach();
        ASSERT_NE(view, nullptr);
        Run(0.03);
        EXPECT_EQ(NControls(view), 151) << i;
        Detach(view);
    }
}

} // namespace
