#pragma once

// The editor view a VST3 host embeds: an X11 child window of the host's window, showing the
// plug-in's graphics context. Window events and frames are driven by the host's run loop.

#include "vst3/vst3_abi.h"
#include "vst3/vst3_editor_probe.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace iplug {

namespace igraphics {
class IGraphicsWin;
}

class IPlugVST3Component;

class IPlugVST3View final : public vst3::IPlugView,
                            public vst3::IPlugViewContentScaleSupport,
                            public vst3::ITimerHandler,
                            public vst3::IEventHandler,
                            public IEditorProbe {
public:
    // The view keeps the component alive (one reference) and owns the graphics context,
    // which the plug-in has created; the layout fills it when the view is attached.
    IPlugVST3View(IPlugVST3Component& owner, std::unique_ptr<igraphics::IGraphicsWin> ui);
    ~IPlugVST3View();
    IPlugVST3View(const IPlugVST3View&) = delete;
    IPlugVST3View& operator=(const IPlugVST3View&) = delete;

    vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override;
    uint32_t addRef() override;
    uint32_t release() override;

    vst3::tresult isPlatformTypeSupported(vst3::FIDString type) override;
    vst3::tresult attached(void* parent, vst3::FIDString type) override;
    vst3::tresult removed() override;
    vst3::tresult onWheel(float distance) override;
    vst3::tresult onKeyDown(vst3::char16 key, int16_t keyCode, int16_t modifiers) override;
    vst3::tresult onKeyUp(vst3::char16 key, int16_t keyCode, int16_t modifiers) override;
    vst3::tresult getSize(vst3::ViewRect* size) override;
    vst3::tresult onSize(vst3::ViewRect* newSize) override;
    vst3::tresult onFocus(vst3::TBool state) override;
    vst3::tresult setFrame(vst3::IPlugFrame* frame) override;
    vst3::tresult canResize() override;
    vst3::tresult checkSizeConstraint(vst3::ViewRect* rect) override;

    vst3::tresult setContentScaleFactor(float factor) override;

    // Run-loop callbacks: frames and the X11 connection's events.
    void onTimer() override;
    void onFDIsSet(vst3::FileDescriptor fd) override;

    int32_t describeControls(char* text, int32_t size) override;
    vst3::tresult editParameter(vst3::ParamID id, vst3::ParamValue normalized) override;
    vst3::tresult encodeImage(ImageReceiver receive, void* context) override;

    bool IsAttached() const { return mAttached; }

private:
    // The open file dialog's pipe as a run-loop event handler of its own (the view's handler
    // serves the X11 connection, and a run loop keeps one descriptor per handler). Its
    // references are the view's.
    struct DialogPipe final : vst3::IEventHandler {
        explicit DialogPipe(IPlugVST3View& view) : mView(view) {}
        vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override;
        uint32_t addRef() override { return mView.addRef(); }
        uint32_t release() override { return mView.release(); }
        void onFDIsSet(vst3::FileDescriptor fd) override;
        IPlugVST3View& mView;
    };

    vst3::ViewRect CurrentRect() const;
    // Asks the host's frame for the editor's new size (not under the controller lock).
    void ResizeFrame(int width, int height);
    void Pump();
    void Detach();
    // Registers the dialog's pipe with the run loop (fd >= 0) or takes it off (-1).
    void WatchDialogPipe(int fd);

    std::atomic<uint32_t> mRefCount{1};
    IPlugVST3Component& mOwner;
    std::unique_ptr<igraphics::IGraphicsWin> mUI;
    vst3::IPlugFrame* mFrame = nullptr;
    vst3::IRunLoop* mRunLoop = nullptr;
    bool mAttached = false;
    bool mTimerRegistered = false;
    bool mFdRegistered = false;
    DialogPipe mDialogPipe{*this};
    bool mDialogPipeRegistered = false;
};

} // namespace iplug
