// The editor of the VST2 effect, embedded into the host's X11 window, and the idle timer.
//
// OnIdle runs every 20 ms on a thread of the effect while no editor is open, unless the host
// gives idle time with effIdle. While an editor is open, the host's effEditIdle drives it
// instead, together with the editor's window events and frames, so the editor is only ever
// touched by the thread that opened it.

#include "vst2/vst2_effect.h"

#include "framework/graphics/igraphics_win.h"

#include <chrono>
#include <cmath>
#include <limits>

namespace iplug {

using namespace vst2;

namespace {

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int16_t RectSide(double pixels) {
    return static_cast<int16_t>(
        std::clamp<long>(std::lround(pixels), 0, std::numeric_limits<int16_t>::max()));
}

// The editor's size in pixels at its draw scale.
void SizeOf(const igraphics::IGraphics& ui, int& width, int& height) {
    width = static_cast<int>(std::lround(ui.Width() * ui.GetDrawScale()));
    height = static_cast<int>(std::lround(ui.Height() * ui.GetDrawScale()));
}

} // namespace

// The rectangle is the instance's own and stays valid; while the editor is closed it gives
// the size the editor would open with, which a context made for the purpose tells.
intptr_t IPlugVST2Effect::EditGetRect(ERect** rect) {
    if (rect == nullptr || (mEffect.flags & kEffFlagsHasEditor) == 0)
        return 0;
    int width = 0;
    int height = 0;
    if (mUI) {
        SizeOf(*mUI, width, height);
    } else {
        std::unique_ptr<igraphics::IGraphics> probe(mHost.MakeGraphics());
        if (!probe)
            return 0;
        SizeOf(*probe, width, height);
    }
    EditorResized(width, height);
    *rect = &mRect;
    return 1;
}

// The parent is the host's X11 window id. An editor still open from an earlier call is
// closed first, for hosts that do not pair open and close.
intptr_t IPlugVST2Effect::EditOpen(void* parent) {
    if (mUI)
        EditClose();
    std::unique_ptr<igraphics::IGraphics> made(mHost.MakeGraphics());
    auto* window = dynamic_cast<igraphics::IGraphicsWin*>(made.get());
    if (window == nullptr)
        return 0;
    made.release();
    mUI.reset(window);
    // A new GUI scale resizes the editor; the host's window follows.
    mUI->SetResizeListener([this](int width, int height) {
        EditorResized(width, height);
        CallHost(kAudioMasterSizeWindow, width, height);
    });
    if (!mUI->OpenWindow(parent)) {
        mUI.reset();
        return 0;
    }
    if (mHost.OpenEditor(mUI.get(), mUI.get()) != HostSide::kOk) {
        mUI->CloseWindow();
        mUI.reset();
        return 0;
    }
    int width = 0;
    int height = 0;
    SizeOf(*mUI, width, height);
    EditorResized(width, height);
    return 1;
}

intptr_t IPlugVST2Effect::EditClose() {
    if (!mUI)
        return 0;
    mHost.CloseEditor();
    mUI->CloseWindow();
    mUI.reset();
    return 1;
}

void IPlugVST2Effect::EditorResized(int width, int height) {
    mRect.top = 0;
    mRect.left = 0;
    mRect.bottom = RectSide(height);
    mRect.right = RectSide(width);
}

// One tick: host changes made while nothing is processed reach OnParamChange, a changed
// latency is announced, OnIdle runs, and an open editor handles its events and draws. Only
// one source drives the ticks at a time: the editor's idle calls while it is open, else the
// host's effIdle calls while it keeps making them (a host that keeps an audio clock of its
// own), else the timer thread.
void IPlugVST2Effect::IdleTick(IdleSource source) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    const IdleSource driver = mUI               ? IdleSource::kEditor
                              : HostGivesIdle() ? IdleSource::kHostIdle
                                                : IdleSource::kTimer;
    if (source != driver)
        return;
    if (!mActive.load(std::memory_order_acquire)) {
        const int n = CollectHostChanges(mIdleChanges);
        if (n > 0)
            mHost.ApplyParamChanges(mIdleChanges.data(), n);
    }
    if (mIOChangedPending.exchange(false, std::memory_order_acq_rel))
        CallHost(kAudioMasterIOChanged);
    mHost.OnIdleTick();
    if (!mUI)
        return;
    mUI->OnTimer();
    // The window closed itself (destroyed from outside, or its X connection failed): the
    // editor is gone for the plug-in too, and the host may open a new one.
    if (!mUI->IsWindowOpen()) {
        mHost.CloseEditor();
        mUI.reset();
    }
}

void IPlugVST2Effect::NoteHostIdle() { mHostIdleNs.store(NowNs()); }

bool IPlugVST2Effect::HostGivesIdle() const {
    const int64_t last = mHostIdleNs.load();
    return last != 0 && NowNs() - last < int64_t{kHostIdleHoldMs} * 1000000;
}

void IPlugVST2Effect::StartIdleThread() {
    if (mIdleThread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(mIdleThreadMutex);
        mIdleThreadStop = false;
    }
    mIdleThread = std::thread([this] {
        std::unique_lock<std::mutex> lock(mIdleThreadMutex);
        while (!mIdleThreadWake.wait_for(lock, std::chrono::milliseconds(kIdleIntervalMs),
                                         [this] { return mIdleThreadStop; })) {
            lock.unlock();
            IdleTick(IdleSource::kTimer);
            lock.lock();
        }
    });
}

void IPlugVST2Effect::StopIdleThread() {
    if (!mIdleThread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(mIdleThreadMutex);
        mIdleThreadStop = true;
    }
    mIdleThreadWake.notify_all();
    mIdleThread.join();
}

} // namespace iplug
