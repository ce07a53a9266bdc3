#pragma once

#include "framework/graphics/x11_connection.h"
#include "host/vst3/plug_frame.h"

#include <string>

// A top-level X11 window that holds a plug-in's editor view as a host's plug-in window does:
// the view is attached with the window's id, the window's size follows the view's resize
// requests, and the frame offers the host's run loop for the view's timers and descriptors.
class EditorWindow final : public vst3host::PlugFrame {
public:
    explicit EditorWindow(vst3host::RunLoop& loop) : PlugFrame(loop) {}
    ~EditorWindow();
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

    // Connects to the X display; false (with the reason) when there is none.
    bool Connect(std::string& error);
    // Opens the window at the view's size and attaches the view; false with the reason.
    bool Open(vst3::IPlugView* view, const std::string& title, std::string& error);
    // Removes the view and closes the window; the view stays the caller's.
    void Close();
    bool IsOpen() const { return mWindow != 0; }

    // Handles the window's pending events; false once the user has closed the window, or it
    // failed (see Failure).
    bool HandleEvents();
    // Why the window is gone when the user did not close it: destroyed by another client, an
    // X error, or the connection lost. Empty otherwise.
    const std::string& Failure() const { return mFailure; }
    // The display connection's descriptor (-1 before Connect).
    int Fd() const;
    // The window's current size in pixels.
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }

    vst3::tresult resizeView(vst3::IPlugView* view, vst3::ViewRect* newSize) override;

private:
    iplug::igraphics::X11Connection mConnection;
    struct _XDisplay* mDisplay = nullptr; // the connection's
    unsigned long mWindow = 0;
    bool mWindowDestroyed = false; // by another client
    unsigned long mDeleteAtom = 0;
    vst3::IPlugView* mView = nullptr;
    int mWidth = 0;
    int mHeight = 0;
    bool mClosedByUser = false;
    std::string mFailure;
};
