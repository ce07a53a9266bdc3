#pragma once

// The editor's window: an X11 child window inside the host's parent window, showing the
// graphics context's back buffer. The host (or the format layer) calls OnTimer from its run
// loop, at least at the frame rate and whenever the connection's file descriptor is readable;
// it reads the window's events and redraws what is dirty once per frame. Each level of an open
// popup menu is a window of its own on the same connection (X11MenuWindows).
//
// The window (with its menus' windows) has an X connection of its own, whose errors never end
// the process. When the
// window is destroyed from outside (with its parent, or by another client), an X error
// arrives on the connection, or the connection is lost (its client killed), the window closes
// itself at the next OnTimer; the graphics context stays, and the window can be opened again.

#include <chrono>
#include <functional>
#include <memory>

#include "framework/graphics/igraphics.h"
#include "framework/graphics/x11_connection.h"

namespace iplug::igraphics {

class IGraphicsWin : public IGraphics {
public:
    IGraphicsWin(iplug::IEditorDelegate& delegate, int w, int h, int fps = 60, float scale = 1.f);
    ~IGraphicsWin() override;

    // Opens the child window inside the parent (an X11 window id; 0 opens a top-level
    // window). False when no display can be reached.
    bool OpenWindow(void* parent);
    void CloseWindow();
    bool IsWindowOpen() const;
    // The child window's X11 id (0 while closed).
    unsigned long GetWindowId() const;
    // The X11 connection's file descriptor, -1 while closed.
    int GetConnectionFd() const;
    // Handles pending window events, then draws a frame when one is due.
    void OnTimer();
    // Called on the editor's thread when the window is about to close itself, before the
    // connection's file descriptor is closed: the place to stop watching it. The listener may
    // close the window, but must not delete this object.
    void SetFailureListener(std::function<void()> f) { mFailureListener = std::move(f); }

    void SetMouseCursor(ECursor cursor) override;

protected:
    void PlatformResize(int pixelW, int pixelH) override;
    void PlatformHideCursor(bool hide) override;
    void PlatformPresent(const IRECT& region) override;
    void PlatformTextEntryOpened() override;
    IRECT PlatformMenuArea() override;
    bool PlatformHasMenuWindows() const override;
    void PlatformMenusChanged() override;

private:
    struct Impl;
    void HandleEvents();
    bool WindowFailed() const;
    void CloseAfterFailure();
    void UpdateMenuWindows();
    // The pointer of an event in one of the editor's windows, in the editor's pixels; false
    // for a window that is not the editor's.
    bool EditorPixels(unsigned long window, int x, int y, int xRoot, int yRoot, int& editorX,
                      int& editorY) const;
    std::unique_ptr<Impl> mImpl;
    X11Connection mConnection;
    std::function<void()> mFailureListener;
};

} // namespace iplug::igraphics
