#pragma once

// The editor's window: an X11 child window inside the host's parent window, showing the
// graphics context's back buffer. The host (or the format layer) calls OnTimer from its run
// loop, at least at the frame rate and whenever the connection's file descriptor is readable;
// it reads the window's events and redraws what is dirty once per frame.

#include <chrono>
#include <memory>

#include "framework/graphics/igraphics.h"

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

    void SetMouseCursor(ECursor cursor) override;

protected:
    void PlatformResize(int pixelW, int pixelH) override;
    void PlatformHideCursor(bool hide) override;
    void PlatformPresent(const IRECT& region) override;
    void PlatformTextEntryOpened() override;

private:
    struct Impl;
    void HandleEvents();
    std::unique_ptr<Impl> mImpl;
};

} // namespace iplug::igraphics
