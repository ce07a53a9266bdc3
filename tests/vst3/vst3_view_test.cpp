// The editor view embedded as a host embeds it. Opening the window needs an X display; the
// suite runs this test under xvfb-run, and without a display the window part is skipped.

#include "framework/graphics/igraphics_win.h"
#include "framework/iplug_api_base.h"
#include "host/vst3/plug_frame.h"
#include "host/vst3/run_loop.h"
#include "support/fake_tools.h"
#include "vst3/vst3_component.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "support/xlib_suppressions.h"

// Last: Xlib's macros would clash with the names above.
#include "support/host_window.h"

namespace {

using namespace vst3;
using testsupport::XFault;

// Fills its rectangle with red.
class RedFill final : public iplug::igraphics::IControl {
public:
    using IControl::IControl;
    void Draw(iplug::igraphics::IGraphics& g) override {
        g.FillRect(iplug::igraphics::IColor(255, 255, 0, 0), mRECT);
    }
};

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
        mLayoutFunc = [this](iplug::igraphics::IGraphics* ui) {
            ++layouts;
            ui->AttachControl(new RedFill(ui->GetBounds()));
        };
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

// The editor's view on the frame, attached to the window as a host attaches it; nullptr when
// a step failed.
IPlugView* AttachView(Editor& e, vst3host::PlugFrame& frame,
                      const testsupport::HostWindow& window) {
    IPlugView* view = static_cast<IEditController*>(e.object)->createView(kEditorViewType);
    if (view != nullptr &&
        (view->setFrame(&frame) != kResultOk ||
         view->attached(window.Parent(), kPlatformTypeX11EmbedWindowID) != kResultOk)) {
        view->release();
        return nullptr;
    }
    return view;
}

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
    const testsupport::HostWindow window;
    if (window.display == nullptr)
        GTEST_SKIP() << "no X display";
    vst3host::RunLoop loop;
    vst3host::PlugFrame frame(loop);
    {
        Editor e;
        IPlugView* view = AttachView(e, frame, window);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(e.plug->opens, 1);
        EXPECT_EQ(e.plug->layouts, 1);
        ASSERT_EQ(loop.timers.size(), 1u);
        EXPECT_EQ(loop.timers[0].intervalMs, 16u);
        loop.timers[0].handler->onTimer();
        EXPECT_EQ(view->attached(window.Parent(), kPlatformTypeX11EmbedWindowID), kResultFalse);
        ASSERT_EQ(view->removed(), kResultOk);
        EXPECT_EQ(e.plug->closes, 1);
        EXPECT_TRUE(loop.timers.empty());
        ASSERT_EQ(view->setFrame(nullptr), kResultOk);
        view->release();
    }
    EXPECT_EQ(frame.refs, 1);
}

// An open file dialog's pipe is one more handler on the frame's run loop: its answer is taken
// when the pipe is readable, without waiting for a frame. Removing the view with a dialog open
// ends the dialog, reaps it and takes its handler off the loop.
TEST(Vst3View, FileDialogPipeIsWatchedOnTheRunLoopAndEndsWithTheView) {
    const testsupport::HostWindow window;
    if (window.display == nullptr)
        GTEST_SKIP() << "no X display";
    FakeTools tools;
    tools.UseOnly();
    vst3host::RunLoop loop;
    vst3host::PlugFrame frame(loop);
    {
        Editor e;
        IPlugView* view = AttachView(e, frame, window);
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(loop.watches.size(), 1u); // the X11 connection
        iplug::igraphics::IGraphics* ui = e.plug->GetUI();
        std::string answer;
        const auto answered = [&](const std::string& path) { answer = path; };

        tools.Add("zenity", "/tmp/answer.nxp");
        ASSERT_TRUE(
            ui->PromptForFile(iplug::igraphics::EFileAction::Open, "/tmp", "nxp", answered));
        ASSERT_EQ(loop.watches.size(), 2u);
        const vst3host::RunLoop::Watch pipe = loop.watches[1];
        EXPECT_EQ(pipe.fd, ui->GetFileDialogFd());
        for (int i = 0; i < 2000 && answer.empty(); ++i) {
            pollfd p{pipe.fd, POLLIN, 0};
            ASSERT_EQ(poll(&p, 1, 10000), 1);
            pipe.handler->onFDIsSet(pipe.fd);
            if (answer.empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(answer, "/tmp/answer.nxp");
        EXPECT_EQ(loop.watches.size(), 1u);

        tools.Add("zenity", "/tmp/never.nxp", 60.0);
        ASSERT_TRUE(
            ui->PromptForFile(iplug::igraphics::EFileAction::Open, "/tmp", "nxp", answered));
        const int dialog = tools.Pid("zenity");
        ASSERT_GT(dialog, 0);
        ASSERT_EQ(view->removed(), kResultOk);
        EXPECT_EQ(ProcessState(dialog), 0); // neither running nor a zombie
        EXPECT_TRUE(loop.watches.empty());
        EXPECT_EQ(answer, "/tmp/answer.nxp");
        ASSERT_EQ(view->setFrame(nullptr), kResultOk);
        view->release();
    }
}

// Runs the run loop's timers, as the host's loop does, until done, at most timeoutMs.
template <typename Pred> bool RunUntil(vst3host::RunLoop& loop, Pred done, int timeoutMs = 3000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        const std::vector<vst3host::RunLoop::Timer> timers = loop.timers;
        for (const auto& t : timers)
            t.handler->onTimer();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class Vst3ViewFault : public ::testing::TestWithParam<XFault> {};

// What the host's window manager or another client does to the editor never ends the host:
// the view closes its window, stops watching its connection, the plug-in hears of it, and the
// next view draws again.
TEST_P(Vst3ViewFault, ClosesItselfAndTheNextViewDraws) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        GTEST_SKIP() << "no X display";
    testsupport::HostErrorHandler hostHandler(display);
    vst3host::RunLoop loop;
    vst3host::PlugFrame frame(loop);
    const XFault fault = GetParam();
    {
        Editor e;
        auto* controller = static_cast<IEditController*>(e.object);
        IPlugView* view = controller->createView(kEditorViewType);
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->setFrame(&frame), kResultOk);
        const Window parent = testsupport::MakeParent(display);
        if (fault == XFault::kParentIsNoWindow) {
            const Window gone = testsupport::GoneWindowId(display);
            EXPECT_EQ(view->attached(testsupport::AsParent(gone), kPlatformTypeX11EmbedWindowID),
                      kResultFalse);
            EXPECT_EQ(e.plug->opens, 0);
        } else {
            ASSERT_EQ(view->attached(testsupport::AsParent(parent), kPlatformTypeX11EmbedWindowID),
                      kResultOk);
            EXPECT_EQ(loop.watches.size(), 1u);
            const Window editor = testsupport::FirstChild(display, parent);
            ASSERT_NE(editor, 0u);
            ASSERT_TRUE(RunUntil(
                loop, [&] { return testsupport::PixelAt(display, editor, 10, 10) == 0xFF0000u; }));
            testsupport::DoFault(display, fault, parent, editor);
            EXPECT_TRUE(RunUntil(loop, [&] { return e.plug->closes == 1; }));
            EXPECT_TRUE(loop.watches.empty());
            EXPECT_TRUE(loop.timers.empty());
            view->removed(); // the host's own close comes later
            EXPECT_EQ(e.plug->closes, 1);
        }
        EXPECT_EQ(view->setFrame(nullptr), kResultOk);
        EXPECT_EQ(view->release(), 0u);

        IPlugView* next = controller->createView(kEditorViewType);
        ASSERT_NE(next, nullptr);
        ASSERT_EQ(next->setFrame(&frame), kResultOk);
        const Window second = testsupport::MakeParent(display);
        ASSERT_EQ(next->attached(testsupport::AsParent(second), kPlatformTypeX11EmbedWindowID),
                  kResultOk);
        const Window editor = testsupport::FirstChild(display, second);
        EXPECT_TRUE(RunUntil(
            loop, [&] { return testsupport::PixelAt(display, editor, 10, 10) == 0xFF0000u; }));
        EXPECT_EQ(next->removed(), kResultOk);
        EXPECT_EQ(next->setFrame(nullptr), kResultOk);
        EXPECT_EQ(next->release(), 0u);
    }

    hostHandler.ExpectOnlyOwnErrorsAndInstalled();
    XCloseDisplay(display);
}

INSTANTIATE_TEST_SUITE_P(Faults, Vst3ViewFault, ::testing::ValuesIn(testsupport::kXFaults),
                         [](const auto& info) { return testsupport::XFaultName(info.param); });

} // namespace
