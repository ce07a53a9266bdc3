// The plug-in in a host whose calls wait for its audio thread, as Ardour's do: each beginEdit,
// performEdit, endEdit and restartComponent returns only once a process call running on the
// audio thread has ended, and the audio thread meanwhile applies automation through the
// controller (plainParamToNormalized, setParamNormalized) before every process call. The
// editor is driven with X events through the view's run-loop callbacks, its menus with the
// pointer, as a user clicks them. A plug-in that calls the host while holding a lock that the
// audio thread needs stalls both threads; a watchdog fails the test then. The test runs an X
// server of its own; without Xvfb or xdotool it is skipped.

#include "core/nivolux5nogpu.h"
#include "framework/graphics/desktop_tools.h"
#include "framework/graphics/icontrol.h"
#include "framework/graphics/igraphics.h"
#include "host/vst3/host_application.h"
#include "host/vst3/parameter_changes.h"
#include "host/vst3/plug_frame.h"
#include "host/vst3/run_loop.h"
#include "support/fake_tools.h"
#include "support/xvfb.h"
#include "vst3/vst3_component.h"
#include "vst3/vst3_unknown.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

// Last: Xlib's macros would clash with the names above.
#include "support/x11_menus.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libX11.so\nleak:libxcb.so\nleak:libXau.so\n";
}

namespace {

using namespace vst3;
using iplug::igraphics::IControl;
using iplug::igraphics::IGraphics;
using iplug::igraphics::IRECT;

constexpr auto kHostWait = std::chrono::seconds(10);

// Counts the process calls that have ended; the host's calls wait for the next one.
class AudioClock {
public:
    void Ticked() {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            ++mEnded;
        }
        mWake.notify_all();
    }
    // False when no process call ended within the wait: the audio thread is stuck.
    bool WaitForOne() {
        std::unique_lock<std::mutex> lock(mMutex);
        const uint64_t seen = mEnded;
        return mWake.wait_for(lock, kHostWait, [&] { return mEnded > seen; });
    }

private:
    std::mutex mMutex;
    std::condition_variable mWake;
    uint64_t mEnded = 0;
};

// Keeps the host's view of every parameter as a host keeps it: read at the start and after
// every restart that says values changed, and taken from every edit.
class WaitingHandler final : public vst3host::Unowned<IComponentHandler> {
public:
    explicit WaitingHandler(AudioClock& clock) : mClock(clock) {}
    void ReadView(IEditController& from) {
        controller = &from;
        for (int i = 0; i < kNumParams; ++i)
            view[static_cast<size_t>(i)] = from.getParamNormalized(static_cast<ParamID>(i));
    }
    tresult beginEdit(ParamID) override { return Wait(); }
    tresult performEdit(ParamID id, ParamValue value) override {
        ++edits;
        if (id < kNumParams)
            view[id] = value;
        return Wait();
    }
    tresult endEdit(ParamID) override { return Wait(); }
    tresult restartComponent(int32_t flags) override {
        ++restarts;
        if ((flags & kParamValuesChanged) != 0)
            ReadView(*controller);
        return Wait();
    }
    std::atomic<int> edits{0};
    std::atomic<int> restarts{0};
    std::atomic<bool> stalled{false};
    // Off once the audio thread has ended.
    std::atomic<bool> waits{true};
    std::array<double, kNumParams> view{};
    IEditController* controller = nullptr;

private:
    tresult Wait() {
        if (waits.load() && !mClock.WaitForOne())
            stalled.store(true);
        return kResultOk;
    }
    AudioClock& mClock;
};

// Ends the process when the driven thread makes no progress for a minute.
class Watchdog {
public:
    explicit Watchdog(std::atomic<int>& progress)
        : mThread([this, &progress] {
              int last = progress.load();
              auto since = std::chrono::steady_clock::now();
              while (!mStop.load()) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
                  if (progress.load() != last) {
                      last = progress.load();
                      since = std::chrono::steady_clock::now();
                  } else if (std::chrono::steady_clock::now() - since > std::chrono::minutes(1)) {
                      std::fprintf(stderr, "watchdog: no progress for a minute, at step %d\n",
                                   last);
                      std::abort();
                  }
              }
          }) {}
    ~Watchdog() {
        mStop.store(true);
        mThread.join();
    }

private:
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

class WaitingHost : public ::testing::Test {
protected:
    void SetUp() override {
        if (iplug::igraphics::FindProgram("xdotool").empty())
            GTEST_SKIP() << "xdotool is not installed";
        // A screen that holds every menu whole.
        if (!server.Start("1600x1000x24"))
            GTEST_SKIP() << "Xvfb is not installed or did not start";
        setenv("DISPLAY", server.Display().c_str(), 1);
        display = XOpenDisplay(server.Display().c_str());
        ASSERT_NE(display, nullptr);
        testsupport::IgnoreErrorsOfTheTestConnection();
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1300, 800, 0, 0, 0);
        XMapWindow(display, parent);
        XSync(display, False);
        // Dialogs are cancelled, and addresses open nowhere.
        for (const char* program : {"zenity", "xdg-open"}) {
            const std::string path = tools.dir + "/" + program;
            std::ofstream(path) << "#!/bin/sh\nexit 0\n";
            chmod(path.c_str(), 0755);
        }
        tools.UseFirst();

        auto made = std::make_unique<Nivolux5nogpu>(iplug::InstanceInfo{});
        plug = made.get();
        object = new iplug::IPlugVST3Component(std::move(made));
        ASSERT_EQ(object->initialize(&context), kResultOk);
        ASSERT_EQ(object->setComponentHandler(&handler), kResultOk);
        handler.ReadView(*object);
        ProcessSetup setup{kRealtime, kSample32, 64, 48000.0};
        ASSERT_EQ(object->setupProcessing(setup), kResultOk);
        ASSERT_EQ(object->setActive(1), kResultOk);
        ASSERT_EQ(object->setProcessing(1), kResultOk);
        audio = std::thread([this] { RunAudio(); });

        view = object->createView(kEditorViewType);
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->setFrame(&frame), kResultOk);
        ASSERT_EQ(view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID),
                  kResultOk);
        Window root = 0, up = 0, *children = nullptr;
        unsigned n = 0;
        XQueryTree(display, parent, &root, &up, &children, &n);
        ASSERT_EQ(n, 1u);
        editor = children[0];
        XFree(children);
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(display, editor, DefaultRootWindow(display), 0, 0, &x, &y, &child);
        menus = std::make_unique<testsupport::MenuDriver>(
            testsupport::MenuDriver{UI(), x, y, [this] { Pump(); }});
        Pump();
    }
    void TearDown() override {
        if (view != nullptr) {
            view->removed();
            view->setFrame(nullptr);
            view->release();
        }
        stopAudio.store(true);
        if (audio.joinable())
            audio.join();
        handler.waits.store(false);
        if (object != nullptr) {
            object->setProcessing(0);
            object->setActive(0);
            object->setComponentHandler(nullptr);
            object->terminate();
            object->release();
        }
        if (display != nullptr) {
            XDestroyWindow(display, parent);
            XCloseDisplay(display);
        }
    }

    // Ardour's audio thread: the automation of "Sync" through the controller, then a block
    // whose parameter changes move "EBU Gain".
    void RunAudio() {
        std::vector<float> samples(4 * 64, 0.1f);
        std::array<float*, 2> in{samples.data(), samples.data() + 64};
        std::array<float*, 2> out{samples.data() + 128, samples.data() + 192};
        AudioBusBuffers inBus{};
        AudioBusBuffers outBus{};
        inBus.numChannels = outBus.numChannels = 2;
        inBus.channelBuffers32 = in.data();
        outBus.channelBuffers32 = out.data();
        vst3::ProcessContext time{};
        time.state = kPlaying | kTempoValid;
        time.tempo = 120.0;
        vst3host::ParameterChanges changes;
        vst3::ProcessData data{};
        data.symbolicSampleSize = kSample32;
        data.numSamples = 64;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
        data.inputParameterChanges = &changes;
        data.processContext = &time;
        for (int block = 0; !stopAudio.load(); ++block) {
            const ParamValue sync = object->plainParamToNormalized(kSync, 0.0);
            object->setParamNormalized(kSync, sync);
            changes.Set(kEBUGain, (block % 16) / 16.0);
            object->process(data);
            clock.Ticked();
        }
    }

    // The run loop's turn: the view's X events and frames, the component's idle tick.
    void Pump() {
        now += 0.025;
        for (int i = 0; i < 2; ++i)
            for (const vst3host::RunLoop::Watch& watch : std::vector(loop.watches))
                watch.handler->onFDIsSet(watch.fd);
        loop.RunTimers(now);
        ++steps;
    }

    IGraphics& UI() { return *plug->GetUI(); }

    void Send(XEvent& e, long mask) {
        e.xany.display = display;
        e.xany.window = editor;
        XSendEvent(display, editor, True, mask, &e);
        XSync(display, False);
    }
    void Button(int type, float x, float y) {
        XEvent e{};
        e.type = type;
        const float s = UI().GetDrawScale();
        e.xbutton.x = static_cast<int>(x * s);
        e.xbutton.y = static_cast<int>(y * s);
        e.xbutton.button = Button1;
        e.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        e.xbutton.same_screen = True;
        // Far apart in time, so that two clicks on one spot are never a double click.
        e.xbutton.time = clickTime += 1000;
        Send(e, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask);
    }
    void Click(float x, float y) {
        Button(ButtonPress, x, y);
        Button(ButtonRelease, x, y);
        Pump();
    }
    void MoveTo(float x, float y) {
        XEvent e{};
        e.type = MotionNotify;
        const float s = UI().GetDrawScale();
        e.xmotion.x = static_cast<int>(x * s);
        e.xmotion.y = static_cast<int>(y * s);
        e.xmotion.same_screen = True;
        Send(e, PointerMotionMask);
        Pump();
    }
    void Escape() {
        XEvent e{};
        e.type = KeyPress;
        e.xkey.keycode = XKeysymToKeycode(display, XK_Escape);
        e.xkey.same_screen = True;
        Send(e, KeyPressMask);
        Pump();
    }
    // Whatever a click left open (a menu, a message box, a text entry) is closed: a menu with
    // a click outside it, the others with Escape.
    void CloseOverlays() {
        if (UI().IsPopupMenuOpen()) {
            testsupport::Xdotool({"mousemove", "1590", "990", "click", "--delay", "0", "1"});
            menus->PumpUntil([this] { return !UI().IsPopupMenuOpen(); }, 1000);
        }
        for (int i = 0; i < 3 && (UI().IsMessageBoxOpen() || UI().IsTextEntryOpen()); ++i)
            Escape();
    }
    void ClickControl(int idx) {
        const IRECT r = UI().GetControl(idx)->GetRECT();
        Click(r.MW(), r.MH());
    }
    // The items of an open level (every menu fits on the screen whole).
    int Items(int level) {
        int n = 0;
        IRECT row;
        while (UI().GetPopupItemBounds(level, n, row))
            ++n;
        return n;
    }
    bool OpenMenuOf(int idx) {
        ClickControl(idx);
        return menus->PumpUntil([this] { return UI().NPopupLevels() == 1; }, 1000);
    }
    // A menu's items are chosen with the pointer, in the menu's own windows. The control's
    // menu is opened once per item; an item with a submenu has each of its items chosen.
    void PickEveryItem(int idx) {
        for (int item = 0; OpenMenuOf(idx); ++item) {
            const int n = Items(0);
            if (item >= n) {
                CloseOverlays();
                return;
            }
            IRECT row;
            ASSERT_TRUE(menus->PointAt(0, item, n, row));
            if (!menus->PumpUntil([this] { return UI().NPopupLevels() == 2; }, 30)) {
                testsupport::Xdotool({"click", "--delay", "0", "1"});
                menus->PumpUntil([this] { return !UI().IsPopupMenuOpen(); }, 500);
                CloseOverlays();
                continue;
            }
            const int m = Items(1);
            CloseOverlays();
            for (int sub = 0; sub < m && OpenMenuOf(idx); ++sub) {
                ASSERT_TRUE(menus->Choose(0, item, n, true));
                ASSERT_TRUE(menus->Choose(1, sub, m));
                menus->PumpUntil([this] { return !UI().IsPopupMenuOpen(); }, 500);
                CloseOverlays();
            }
        }
    }
    // Every shown control is clicked; a control that opens a menu has every item picked.
    void ClickEveryControl() {
        for (int idx = 0; idx < UI().NControls(); ++idx) {
            IControl* control = UI().GetControl(idx);
            if (control->IsHidden() || control->GetRECT().W() <= 0.f)
                continue;
            ClickControl(idx);
            const bool menu = menus->PumpUntil([this] { return UI().IsPopupMenuOpen(); }, 30);
            CloseOverlays();
            // The plug-in and preset menus are the same for every type: their items are
            // chosen once.
            if (menu && picked.insert(control).second)
                PickEveryItem(idx);
        }
    }

    testsupport::Xvfb server;
    Display* display = nullptr;
    std::unique_ptr<testsupport::MenuDriver> menus;
    std::set<const IControl*> picked;
    Window parent = 0;
    Window editor = 0;
    FakeTools tools;
    vst3host::RunLoop loop;
    vst3host::HostApplication context{u"Ardour", &loop};
    vst3host::PlugFrame frame{loop};
    AudioClock clock;
    WaitingHandler handler{clock};
    Nivolux5nogpu* plug = nullptr;
    iplug::IPlugVST3Component* object = nullptr;
    IPlugView* view = nullptr;
    std::thread audio;
    std::atomic<bool> stopAudio{false};
    std::atomic<int> steps{0};
    double now = 0.0;
    unsigned long clickTime = 0;
};

TEST_F(WaitingHost, ThousandPresetStepsAndEveryEditorActionNeverStall) {
    Watchdog watchdog(steps);
    constexpr float kPreviousX = 430, kNextX = 460, kArrowY = 15;
    const int restartsBefore = handler.restarts.load();
    // Up the 21 factory presets and down again: every click recalls one.
    for (int i = 0; i < 1000; ++i)
        Click(i % 40 < 20 ? kNextX : kPreviousX, kArrowY);
    EXPECT_FALSE(handler.stalled.load());
    // Every step recalls a preset, which the host hears of.
    EXPECT_GE(handler.restarts.load() - restartsBefore, 1000);

    const int editsBefore = handler.edits.load();
    for (const char* type : {"RMS", "EBU", "DIAL"}) {
        SCOPED_TRACE(type);
        const double value = type[0] == 'R' ? 0.0 : type[0] == 'E' ? 1.0 : 2.0;
        object->setParamNormalized(kType, plug->GetParam(kType)->ToNormalized(value));
        plug->OnParamChangeUI(kType, iplug::kUI);
        Pump();
        ClickEveryControl();
        EXPECT_FALSE(handler.stalled.load());
    }
    EXPECT_GT(handler.edits.load(), editsBefore);
    EXPECT_FALSE(handler.stalled.load());

    // The host's view of every parameter, and the editor, show the plug-in's own values; the
    // two the host automates itself are left out of the host's view, and the output
    // parameters' controls, which are invisible and read nothing, out of the editor's.
    stopAudio.store(true);
    audio.join();
    handler.waits.store(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(40)); // the editor's next frame
    Pump();
    const auto output = [](int i) {
        return (i >= kOutRMSIL && i <= kOutRMSCrest) || (i >= kOutEBUIL && i <= kOutEBULRA) ||
               (i >= kOutDIALIL && i <= kOutDIALLRAD);
    };
    for (int i = 0; i < kNumParams; ++i) {
        const double own = plug->GetParam(i)->GetNormalized();
        if (i != kSync && i != kEBUGain) {
            EXPECT_DOUBLE_EQ(handler.view[static_cast<size_t>(i)], own)
                << plug->GetParam(i)->GetName();
        }
        if (!output(i))
            UI().ForControlWithParam(i, [&](IControl& control) {
                EXPECT_DOUBLE_EQ(control.GetValue(), own) << plug->GetParam(i)->GetName();
            });
    }
}

} // namespace
