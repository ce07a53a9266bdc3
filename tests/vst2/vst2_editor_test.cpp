// The editor embedded as a VST2 host embeds it: effEditOpen with the host's X11 window, the
// host's effEditIdle driving it, clicks from xdotool, a resize the plug-in asks for, and
// closing. The suite runs this test under xvfb-run; without a display it is skipped.

#include "host/vst2/callback_host.h"

#include "framework/child_process.h"
#include "framework/graphics/desktop_tools.h"
#include "framework/graphics/icontrol.h"
#include "framework/graphics/igraphics_win.h"
#include "framework/iplug_api_base.h"
#include "support/fake_tools.h"
#include "vst2/vst2_effect.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "support/xlib_suppressions.h"

// Last: Xlib's macros would clash with the names above.
#include "support/host_window.h"
#include "support/x11_faults.h"

namespace {

using namespace vst2;
using Host = vst2host::CallbackHost;
using iplug::igraphics::IColor;
using iplug::igraphics::IGraphics;
using iplug::igraphics::IMouseMod;
using iplug::igraphics::IRECT;
using testsupport::PixelAt;
using testsupport::XFault;

// A square that toggles its parameter on a click: red when off, white when on.
class Toggle final : public iplug::igraphics::IControl {
public:
    Toggle(const IRECT& bounds, int paramIdx) : IControl(bounds, paramIdx) {}
    void OnMouseDown(float, float, const IMouseMod&) override {
        SetValue(GetValue() > 0.5 ? 0.0 : 1.0);
        SetDirty(true);
    }
    void Draw(IGraphics& g) override {
        g.FillRect(GetValue() > 0.5 ? IColor(255, 255, 255, 255) : IColor(255, 255, 0, 0), mRECT);
    }
};

// An editor of 100 x 50 with two toggles: "Sync" and "Big", which asks for twice the scale.
class EditorPlug final : public iplug::IPlugAPIBase {
public:
    static iplug::Config MakeConfig() {
        iplug::Config config;
        config.nParams = 2;
        config.channelIOStr = "2-2";
        config.plugHasUI = true;
        return config;
    }
    EditorPlug() : IPlugAPIBase(MakeConfig(), iplug::InstanceInfo{}, iplug::kAPIVST2) {
        GetParam(0)->InitEnum("Sync", 0, 2);
        GetParam(1)->InitEnum("Big", 0, 2);
        mMakeGraphicsFunc = [this] { return new iplug::igraphics::IGraphicsWin(*this, 100, 50); };
        mLayoutFunc = [](IGraphics* ui) {
            ui->AttachControl(new Toggle(IRECT(0, 0, 50, 50), 0));
            ui->AttachControl(new Toggle(IRECT(50, 0, 100, 50), 1));
        };
    }
    std::thread::id editorThread{};
    std::atomic<bool> idleElsewhereWhileOpen{false};
    int closes = 0;

protected:
    void OnParamChange(int idx, int source, int) override {
        if (idx == 1 && source == iplug::kUI)
            mScaleWanted.store(GetParam(1)->Value() > 0.5 ? 2.f : 1.f);
    }
    void OnUIOpen() override {
        editorThread = std::this_thread::get_id();
        IPlugAPIBase::OnUIOpen();
    }
    void OnUIClose() override { ++closes; }
    void OnIdle() override {
        IGraphics* ui = GetUI();
        if (ui == nullptr)
            return;
        if (std::this_thread::get_id() != editorThread)
            idleElsewhereWhileOpen.store(true);
        const float wanted = mScaleWanted.exchange(0.f);
        if (wanted > 0.f)
            ui->Resize(ui->Width(), ui->Height(), wanted);
    }

private:
    std::atomic<float> mScaleWanted{0.f};
};

struct Children {
    unsigned count = 0;
    Window first = 0;
};

Children ChildrenOf(Display* d, Window w) {
    XSync(d, False);
    Window root = 0, parent = 0, *children = nullptr;
    Children result;
    XQueryTree(d, w, &root, &parent, &children, &result.count);
    if (children != nullptr) {
        result.first = children[0];
        XFree(children);
    }
    return result;
}

// Calls effEditIdle as a host's editor loop does until done, at most timeoutMs.
template <typename Pred> bool IdleUntil(AEffect* effect, Pred done, int timeoutMs = 3000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        Host::Dispatch(effect, kEffEditIdle);
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The effect around a new EditorPlug, loaded as the host loads a library's effect.
AEffect* LoadEditorPlug(Host& host, EditorPlug*& plug) {
    auto owned = std::make_unique<EditorPlug>();
    plug = owned.get();
    return host.LoadWith([&](HostCallback callback) {
        return (new iplug::IPlugVST2Effect(std::move(owned), callback))->GetAEffect();
    });
}

void Click(Window w, int x, int y) {
    iplug::os::RunAndCapture({"xdotool", "mousemove", "--window", std::to_string(w),
                              std::to_string(x), std::to_string(y), "click", "1"});
}

TEST(Vst2Editor, OpensInTheHostWindowDrawsTakesClicksResizesAndCloses) {
    if (iplug::igraphics::FindProgram("xdotool").empty())
        GTEST_SKIP() << "xdotool is not installed";
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        GTEST_SKIP() << "no X display";
    const Window parent =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 400, 300, 0, 0, 0);
    XMapWindow(display, parent);
    XSync(display, False);
    void* parentPtr = reinterpret_cast<void*>(static_cast<uintptr_t>(parent));

    Host host;
    EditorPlug* plug = nullptr;
    AEffect* effect = LoadEditorPlug(host, plug);
    EXPECT_NE(effect->flags & kEffFlagsHasEditor, 0);
    Host::Dispatch(effect, kEffOpen); // the idle timer runs, but never with the editor open
    EXPECT_EQ(Host::Dispatch(effect, kEffEditIdle), 0); // before any editor: nothing

    // The size is known before the editor opens; the rectangle is the instance's own.
    ERect* rect = nullptr;
    ASSERT_EQ(Host::Dispatch(effect, kEffEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, 100);
    EXPECT_EQ(rect->bottom - rect->top, 50);

    ASSERT_EQ(Host::Dispatch(effect, kEffEditOpen, 0, 0, parentPtr), 1);
    Children inside = ChildrenOf(display, parent);
    ASSERT_EQ(inside.count, 1u);
    const Window child = inside.first;
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(display, child, &attributes));
    EXPECT_EQ(attributes.width, 100);
    EXPECT_EQ(attributes.height, 50);

    // Drawn: the "Sync" square is red.
    EXPECT_TRUE(IdleUntil(effect, [&] { return PixelAt(display, child, 10, 10) == 0xFF0000u; }));

    // A click turns "Sync" on and the host hears of it.
    Click(child, 10, 10);
    ASSERT_TRUE(IdleUntil(effect, [&] { return host.Count(kAudioMasterAutomate) > 0; }));
    EXPECT_EQ(host.Calls(kAudioMasterAutomate).back().index, 0);
    EXPECT_FLOAT_EQ(host.Calls(kAudioMasterAutomate).back().opt, 1.f);
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 0), 1.f);
    EXPECT_TRUE(IdleUntil(effect, [&] { return PixelAt(display, child, 10, 10) == 0xFFFFFFu; }));

    // "Big" doubles the scale: the window grows and the host is asked to follow.
    Click(child, 75, 10);
    ASSERT_TRUE(IdleUntil(effect, [&] { return host.Count(kAudioMasterSizeWindow) > 0; }));
    const vst2host::Call resize = host.Calls(kAudioMasterSizeWindow).back();
    EXPECT_EQ(resize.index, 200);
    EXPECT_EQ(resize.value, 100);
    ASSERT_EQ(Host::Dispatch(effect, kEffEditGetRect, 0, 0, &rect), 1);
    EXPECT_EQ(rect->right, 200);
    EXPECT_EQ(rect->bottom, 100);
    XSync(display, False);
    ASSERT_TRUE(XGetWindowAttributes(display, child, &attributes));
    EXPECT_EQ(attributes.width, 200);
    EXPECT_EQ(attributes.height, 100);
    EXPECT_TRUE(IdleUntil(effect, [&] { return PixelAt(display, child, 150, 50) == 0xFFFFFFu; }));

    // A second open without a close replaces the editor: still one window inside.
    ASSERT_EQ(Host::Dispatch(effect, kEffEditOpen, 0, 0, parentPtr), 1);
    EXPECT_EQ(ChildrenOf(display, parent).count, 1u);
    Host::Dispatch(effect, kEffEditClose);
    EXPECT_EQ(ChildrenOf(display, parent).count, 0u);
    EXPECT_EQ(Host::Dispatch(effect, kEffEditClose), 0);
    EXPECT_FALSE(plug->idleElsewhereWhileOpen.load());

    // Closing the instance with its editor open takes the editor away too.
    ASSERT_EQ(Host::Dispatch(effect, kEffEditOpen, 0, 0, parentPtr), 1);
    EXPECT_EQ(ChildrenOf(display, parent).count, 1u);
    Host::Dispatch(effect, kEffClose);
    EXPECT_EQ(ChildrenOf(display, parent).count, 0u);

    XDestroyWindow(display, parent);
    XCloseDisplay(display);
}

class Vst2EditorFault : public ::testing::TestWithParam<XFault> {};

// What the host's window manager or another client does to the editor never ends the host:
// the editor closes itself, the plug-in hears of it, and the next open draws again.
TEST_P(Vst2EditorFault, ClosesItselfAndTheNextOpenDraws) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        GTEST_SKIP() << "no X display";
    testsupport::HostErrorHandler hostHandler(display);
    Host host;
    EditorPlug* plug = nullptr;
    AEffect* effect = LoadEditorPlug(host, plug);
    Host::Dispatch(effect, kEffOpen);

    const XFault fault = GetParam();
    const Window parent = testsupport::MakeParent(display);
    if (fault == XFault::kParentIsNoWindow) {
        const Window gone = testsupport::GoneWindowId(display);
        EXPECT_EQ(Host::Dispatch(effect, kEffEditOpen, 0, 0, testsupport::AsParent(gone)), 0);
        EXPECT_EQ(plug->closes, 0);
    } else {
        ASSERT_EQ(Host::Dispatch(effect, kEffEditOpen, 0, 0, testsupport::AsParent(parent)), 1);
        const Window editor = testsupport::FirstChild(display, parent);
        ASSERT_NE(editor, 0u);
        ASSERT_TRUE(
            IdleUntil(effect, [&] { return PixelAt(display, editor, 10, 10) == 0xFF0000u; }));
        testsupport::DoFault(display, fault, parent, editor);
        EXPECT_TRUE(IdleUntil(effect, [&] { return plug->closes == 1; }));
        Host::Dispatch(effect, kEffEditIdle);
        Host::Dispatch(effect, kEffEditClose); // the host's own close comes later
        EXPECT_EQ(plug->closes, 1);
    }

    const Window second = testsupport::MakeParent(display);
    ASSERT_EQ(Host::Dispatch(effect, kEffEditOpen, 0, 0, testsupport::AsParent(second)), 1);
    const Window editor = testsupport::FirstChild(display, second);
    EXPECT_TRUE(IdleUntil(effect, [&] { return PixelAt(display, editor, 10, 10) == 0xFF0000u; }));
    Host::Dispatch(effect, kEffClose);
    EXPECT_EQ(testsupport::FirstChild(display, second), 0u);

    hostHandler.ExpectOnlyOwnErrorsAndInstalled();
    XCloseDisplay(display);
}

INSTANTIATE_TEST_SUITE_P(Faults, Vst2EditorFault, ::testing::ValuesIn(testsupport::kXFaults),
                         [](const auto& info) { return testsupport::XFaultName(info.param); });

// A file dialog's answer arrives through the host's editor idle calls; closing the editor with
// a dialog open ends the dialog and reaps it.
TEST(Vst2Editor, FileDialogAnswersThroughTheEditorIdleAndEndsWithTheEditor) {
    const testsupport::HostWindow window;
    if (window.display == nullptr)
        GTEST_SKIP() << "no X display";
    Host host;
    EditorPlug* plug = nullptr;
    AEffect* effect = LoadEditorPlug(host, plug);
    Host::Dispatch(effect, kEffOpen);
    ASSERT_EQ(Host::Dispatch(effect, kEffEditOpen, 0, 0, window.Parent()), 1);

    FakeTools tools;
    tools.Add("zenity", "/tmp/answer.nxp", 0.2);
    tools.UseOnly();
    std::string answer;
    ASSERT_TRUE(plug->GetUI()->PromptForFile(iplug::igraphics::EFileAction::Open, "/tmp", "nxp",
                                             [&](const std::string& path) { answer = path; }));
    EXPECT_TRUE(IdleUntil(
        effect, [&] { return !answer.empty(); }, 10000));
    EXPECT_EQ(answer, "/tmp/answer.nxp");

    tools.Add("zenity", "/tmp/never.nxp", 60.0);
    ASSERT_TRUE(plug->GetUI()->PromptForFile(iplug::igraphics::EFileAction::Open, "/tmp", "nxp",
                                             [&](const std::string& path) { answer = path; }));
    const int dialog = tools.Pid("zenity");
    ASSERT_GT(dialog, 0);
    Host::Dispatch(effect, kEffEditClose);
    EXPECT_EQ(ProcessState(dialog), 0); // neither running nor a zombie
    EXPECT_EQ(answer, "/tmp/answer.nxp");
    Host::Dispatch(effect, kEffClose);
}

} // namespace
