#include "vst3/vst3_view.h"

#include "framework/graphics/igraphics_win.h"
#include "vst3/vst3_component.h"
#include "vst3/vst3_unknown.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace iplug {

using namespace vst3;

IPlugVST3View::IPlugVST3View(IPlugVST3Component& owner, std::unique_ptr<igraphics::IGraphicsWin> ui)
    : mOwner(owner), mUI(std::move(ui)) {
    mOwner.addRef();
    // The plug-in resized its editor (a new GUI scale): the host's frame follows, once the
    // controller lock is released.
    mUI->SetResizeListener([this](int w, int h) {
        if (mFrame == nullptr || !mAttached)
            return;
        if (!mOwner.mControllerLock.HeldByThisThread()) {
            ResizeFrame(w, h);
            return;
        }
        addRef();
        mOwner.mControllerLock.Defer([this, w, h] {
            ResizeFrame(w, h);
            release();
        });
    });
    // The window closes itself when it was destroyed from outside or its X connection
    // failed: the run loop stops watching the connection before it is closed, and the
    // plug-in hears that its editor is gone. The host may attach the view again.
    mUI->SetFailureListener([this] { Detach(); });
    // A file dialog's answer is taken as soon as its pipe is readable; the view's frames take
    // it too, for a run loop that does not report the pipe's end.
    mUI->SetFileDialogListener([this](int fd) { WatchDialogPipe(fd); });
}

void IPlugVST3View::ResizeFrame(int width, int height) {
    IPlugFrame* frame = nullptr;
    {
        Vst3ControllerLock::Scope lock(mOwner.mControllerLock);
        // The host may have taken the view away meanwhile.
        if (mFrame == nullptr || !mAttached)
            return;
        frame = mFrame;
        frame->addRef();
    }
    ViewRect rect{0, 0, width, height};
    frame->resizeView(this, &rect);
    frame->release();
}

IPlugVST3View::~IPlugVST3View() {
    {
        Vst3ControllerLock::Scope lock(mOwner.mControllerLock);
        Detach();
        if (mFrame != nullptr)
            mFrame->release();
        mFrame = nullptr;
        mUI.reset();
        mOwner.mViewExists = false;
    }
    mOwner.release();
}

tresult IPlugVST3View::queryInterface(const TUID iid, void** obj) {
    return vst3unknown::Answer(*this, iid, obj, [this](const TUID id) -> void* {
        if (UidEquals(id, FUnknown::kIid.bytes) || UidEquals(id, IPlugView::kIid.bytes))
            return static_cast<IPlugView*>(this);
        if (UidEquals(id, IPlugViewContentScaleSupport::kIid.bytes))
            return static_cast<IPlugViewContentScaleSupport*>(this);
        if (UidEquals(id, ITimerHandler::kIid.bytes))
            return static_cast<ITimerHandler*>(this);
        if (UidEquals(id, IEventHandler::kIid.bytes))
            return static_cast<IEventHandler*>(this);
        if (UidEquals(id, IEditorProbe::kIid.bytes))
            return static_cast<IEditorProbe*>(this);
        return nullptr;
    });
}

uint32_t IPlugVST3View::addRef() { return ++mRefCount; }

uint32_t IPlugVST3View::release() { return vst3unknown::Release(this, mRefCount); }

tresult IPlugVST3View::isPlatformTypeSupported(FIDString type) {
    return type != nullptr && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue
                                                                                    : kResultFalse;
}

tresult IPlugVST3View::attached(void* parent, FIDString type) {
    Vst3ControllerLock::Scope lock(mOwner.mControllerLock);
    if (mAttached)
        return kResultFalse;
    if (isPlatformTypeSupported(type) != kResultTrue)
        return kInvalidArgument;
    if (!mUI->OpenWindow(parent))
        return kResultFalse;
    if (mOwner.mHost.OpenEditor(mUI.get(), mUI.get()) != HostSide::kOk) {
        mUI->CloseWindow();
        return kResultFalse;
    }
    mAttached = true;
    Pump();
    return kResultOk;
}

tresult IPlugVST3View::removed() {
    Vst3ControllerLock::Scope lock(mOwner.mControllerLock);
    if (!mAttached)
        return kResultFalse;
    Detach();
    return kResultOk;
}

// Connects the window to the host's run loop once both the window and the frame exist: a
// timer at the editor's frame rate, and the X11 connection's events as they arrive.
void IPlugVST3View::Pump() {
    if (!mAttached || mFrame == nullptr || mRunLoop != nullptr)
        return;
    mRunLoop = vst3unknown::Query<IRunLoop>(mFrame);
    if (mRunLoop == nullptr)
        return;
    const int fps = mUI->FPS() > 0 ? mUI->FPS() : 60;
    const TimerInterval intervalMs = static_cast<TimerInterval>(std::max(1, 1000 / fps));
    mTimerRegistered =
        mRunLoop->registerTimer(static_cast<ITimerHandler*>(this), intervalMs) == kResultOk;
    const int fd = mUI->GetConnectionFd();
    mFdRegistered = fd >= 0 && mRunLoop->registerEventHandler(static_cast<IEventHandler*>(this),
                                                              fd) == kResultOk;
    WatchDialogPipe(mUI->GetFileDialogFd());
}

void IPlugVST3View::WatchDialogPipe(int fd) {
    if (mRunLoop == nullptr)
        return;
    if (mDialogPipeRegistered)
        mRunLoop->unregisterEventHandler(&mDialogPipe);
    mDialogPipeRegistered =
        fd >= 0 && mRunLoop->registerEventHandler(&mDialogPipe, fd) == kResultOk;
}

tresult IPlugVST3View::DialogPipe::queryInterface(const TUID iid, void** obj) {
    return vst3unknown::Answer(*this, iid, obj, [this](const TUID id) -> void* {
        if (UidEquals(id, FUnknown::kIid.bytes) || UidEquals(id, IEventHandler::kIid.bytes))
            return static_cast<IEventHandler*>(this);
        return nullptr;
    });
}

void IPlugVST3View::DialogPipe::onFDIsSet(FileDescriptor /*fd*/) {
    Vst3ControllerLock::Scope lock(mView.mOwner.mControllerLock);
    if (mView.mAttached)
        mView.mUI->PollChildren();
}

void IPlugVST3View::Detach() {
    if (mRunLoop != nullptr) {
        if (mTimerRegistered)
            mRunLoop->unregisterTimer(static_cast<ITimerHandler*>(this));
        if (mFdRegistered)
            mRunLoop->unregisterEventHandler(static_cast<IEventHandler*>(this));
        if (mDialogPipeRegistered)
            mRunLoop->unregisterEventHandler(&mDialogPipe);
        mRunLoop->release();
        mRunLoop = nullptr;
    }
    mTimerRegistered = false;
    mFdRegistered = false;
    mDialogPipeRegistered = false;
    if (mAttached) {
        mOwner.mHost.CloseEditor();
        mUI->CloseWindow();
        mAttached = false;
    }
}

tresult IPlugVST3View::onWheel(float /*distance*/) { return kResultFalse; }

tresult IPlugVST3View::onKeyDown(char16 /*key*/, int16_t /*keyCode*/, int16_t /*modifiers*/) {
    return kResultFalse;
}

tresult IPlugVST3View::onKeyUp(char16 /*key*/, int16_t /*keyCode*/, int16_t /*modifiers*/) {
    return kResultFalse;
}

ViewRect IPlugVST3View::CurrentRect() const {
    const float scale = mUI->GetDrawScale();
    return ViewRect{0, 0, static_cast<int32_t>(std::lround(mUI->Width() * scale)),
                    static_cast<int32_t>(std::lround(mUI->Height() * scale))};
}

tresult IPlugVST3View::getSize(ViewRect* size) {
    Vst3ControllerLock::Scope lock(mOwner.mControllerLock);
    if (size == nullptr)
        return kInvalidArgument;
    *size = CurrentRect();
    return kResultOk;
}

// The host may not resize the editor; only the plug-in's own scaling changes its size.
tresult IPlugVST3View::onSize(ViewRect* newSize) {
    return newSize != nullptr ? kResultOk : kInvalidArgument;
}

tresult IPlugVST3View::onFocus(TBool /*state*/) { return kResultOk; }

tresult IPlugVST3View::setFrame(IPlugFrame* frame) {
    Vst3ControllerLock::Scope lock(mOwner.mControllerLock);
    if (frame == mFrame)
        return kResultOk;
    if (mRunLoop != nullptr) {
        // The run loop belongs to the old frame.
        const bool attached = mAttached;
        mAttached = false;
        Detach();
        mAttached = attached;
    }
    if (frame != nullptr)
        frame->addRef();
    if (mFrame != nullptr)
        mFrame->release();
    mFrame = frame;
    Pump();
    return kResultOk;
}

tresult IPlugVST3View::canResize() { return kResultFalse; }

tresult IPlugVST3View::checkSizeConstraint(ViewRect* rect) {
    Vst3ControllerLock::Scope lock(mOwner.mControllerLock);
    if (rect == nullptr)
        return kInvalidArgument;
    *rect = CurrentRect();
    return kResultTrue;
}

// The editor keeps its own GUI scale, which the user sets in the editor: any host content
// scale is accepted and leaves the editor's size as the user chose it.
tresult IPlugVST3View::setContentScaleFactor(float factor) {
    return factor > 0.f ? kResultOk : kInvalidArgument;
}

void IPlugVST3View::onTimer() {
    Vst3ControllerLock::Scope lock(mOwner.mControllerLock);
    if (mAttached)
        mUI->OnTimer();
}

void IPlugVST3View::onFDIsSet(FileDescriptor /*fd*/) { onTimer(); }

int32_t IPlugVST3View::describeControls(char* text, int32_t size) {
    Vst3ControllerLock::Scope lock(mOwner.mControllerLock);
    if (!mAttached)
        return -1;
    std::string lines;
    char head[64];
    for (int i = 0; i < mUI->NControls(); ++i) {
        const igraphics::IControl* control = mUI->GetControl(i);
        std::snprintf(head, sizeof head, "%d\t%d\t%.6f\t", i, control->IsHidden() ? 0 : 1,
                      control->GetValue());
        lines += head;
        lines += control->GetShownText();
        lines += '\n';
    }
    if (text != nullptr && size > 0) {
        const size_t n = std::min(lines.size(), static_cast<size_t>(size - 1));
        std::memcpy(text, lines.data(), n);
        text[n] = '\0';
    }
    return static_cast<int32_t>(lines.size());
}

tresult IPlugVST3View::editParameter(ParamID id, ParamValue normalized) {
    Vst3ControllerLock::Scope lock(mOwner.mControllerLock);
    if (!mAttached)
        return kResultFalse;
    IEditorDelegate* delegate = mUI->GetDelegate();
    if (delegate == nullptr || !mOwner.ValidParam(id) || !std::isfinite(normalized))
        return kInvalidArgument;
    // The calls a control makes when the user sets it; the host's calls among them wait for
    // the lock's release.
    const int index = static_cast<int>(id);
    const double value = std::clamp(normalized, 0.0, 1.0);
    mUI->SetControlValueFromDelegate(index, value);
    delegate->BeginInformHostOfParamChangeFromUI(index);
    delegate->SendParameterValueFromUI(index, value);
    delegate->EndInformHostOfParamChangeFromUI(index);
    return kResultOk;
}

tresult IPlugVST3View::encodeImage(ImageReceiver receive, void* context) {
    if (receive == nullptr)
        return kInvalidArgument;
    std::string png;
    {
        Vst3ControllerLock::Scope lock(mOwner.mControllerLock);
        // Whatever is still dirty is drawn first, so the image is what the window shows next.
        if (mUI->IsDirty())
            mUI->DrawDirty();
        if (!mUI->EncodePNG(png))
            return kResultFalse;
    }
    // The host's call comes after the lock is released, as every call into the host does.
    return receive(context, reinterpret_cast<const uint8_t*>(png.data()),
                   static_cast<uint32_t>(png.size()))
               ? kResultOk
               : kResultFalse;
}

} // namespace iplug
