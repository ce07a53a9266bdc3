#pragma once

// The open levels of a graphics context's popup menu, each in a window of its own over
// everything on the screen, on the editor's X11 connection: override-redirect windows, as
// desktop menus are, so that a menu is never cut at the editor's edges. While any level is
// open the pointer and the keyboard are grabbed, so that a click outside every window of the
// editor and Escape reach it (and close the menu); the grabs end with the last level.

#include <memory>
#include <vector>

#include "framework/graphics/x11_presenter.h"

namespace iplug::igraphics {

class IGraphics;

class X11MenuWindows {
public:
    X11MenuWindows() = default;
    X11MenuWindows(const X11MenuWindows&) = delete;
    X11MenuWindows& operator=(const X11MenuWindows&) = delete;

    // Makes the windows follow the context's open levels: one window per level at the level's
    // box, the editor's top left being at (originX, originY) on the screen; each is drawn.
    void Update(Display* display, IGraphics& g, int originX, int originY);
    // Closes every window and ends the grabs.
    void Close(Display* display);
    // While a grab is missing (another client held one when the menu opened), tries again.
    void KeepGrabs(Display* display);
    bool IsOpen() const { return !mLevels.empty(); }
    bool Owns(unsigned long window) const;
    // Shows the window's drawing again (after an exposure).
    void Redraw(unsigned long window);
    // Another client destroyed the window: it is forgotten, nothing more is sent for it.
    void Forget(unsigned long window);

private:
    struct Level {
        unsigned long window = 0;
        int x = 0, y = 0, w = 0, h = 0;
        X11Presenter presenter;
        cairo_surface_t* image = nullptr;
    };
    void DestroyLevel(Display* display, Level& level);

    std::vector<std::unique_ptr<Level>> mLevels;
    bool mPointerGrabbed = false, mKeyboardGrabbed = false;
};

} // namespace iplug::igraphics
