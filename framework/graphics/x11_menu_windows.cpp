/*
 * Keeps one X window per open popup level in step with the graphics context. Update drops surplus
 * levels from the deepest up, creates or moves the rest, has the context draw each into an image
 * of its own and presents it, then asks for the grabs. The image stays with its level, so Redraw
 * can answer an exposure without the context. A level whose window is 0 was forgotten: it keeps
 * its place in the list but is no longer drawn.
 */
#include "framework/graphics/x11_menu_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "framework/graphics/igraphics.h"

namespace iplug::igraphics {

namespace {

Window MakeMenuWindow(Display* display, int x, int y, int w, int h) {
    const int screen = DefaultScreen(display);
    XSetWindowAttributes a{};
    // The window manager leaves an override-redirect window alone, so the position and size worked
    // out in Update apply as given.
    a.override_redirect = True;
    a.save_under = True;
    a.background_pixel = WhitePixel(display, screen);
    a.border_pixel = BlackPixel(display, screen);
    a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                   KeyPressMask | StructureNotifyMask;
    const Window window = XCreateWindow(
        display, RootWindow(display, screen), x, y, static_cast<unsigned>(w),
        static_cast<unsigned>(h), 0, CopyFromParent, InputOutput, CopyFromParent,
        CWOverrideRedirect | CWSaveUnder | CWBackPixel | CWBorderPixel | CWEventMask, &a);
    char name[] = "popup_menu", className[] = "IPlugWndClass";
    XClassHint hint{name, className};
    XSetClassHint(display, window, &hint);
    // Compositors and tools tell a menu by its type.
    const Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    const Atom popupMenu = XInternAtom(display, "_NET_WM_WINDOW_TYPE_POPUP_MENU", False);
    // Xlib reads format 32 data as an array of longs, even where a long has 64 bits; an Atom is
    // that wide, so its address can be passed directly.
    XChangeProperty(display, window, type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&popupMenu), 1);
    return window;
}

} // namespace

// A forgotten level holds 0, so without the first test a query for 0 would match it.
bool X11MenuWindows::Owns(unsigned long window) const {
    return window != 0 && std::any_of(mLevels.begin(), mLevels.end(),
                                      [window](const auto& l) { return l->window == window; });
}

// The presenter goes first, while the window it draws to still exists. Passing false spares
// cairo's device, since the other levels share the connection.
void X11MenuWindows::DestroyLevel(Display* display, Level& level) {
    level.presenter.Close(false);
    if (level.image)
        cairo_surface_destroy(level.image);
    level.image = nullptr;
    if (level.window)
        XDestroyWindow(display, level.window);
    level.window = 0;
}

void X11MenuWindows::Update(Display* display, IGraphics& g, int originX, int originY) {
    const size_t n = static_cast<size_t>(g.NPopupLevels());
    while (mLevels.size() > n) {
        DestroyLevel(display, *mLevels.back());
        mLevels.pop_back();
    }
    if (n == 0) {
        Close(display);
        return;
    }
    const double s = g.GetDrawScale();
    for (size_t i = 0; i < n; ++i) {
        const IRECT b = g.GetPopupLevelBounds(static_cast<int>(i));
        const long left = std::lround(b.L * s), top = std::lround(b.T * s);
        const int x = originX + static_cast<int>(left), y = originY + static_cast<int>(top);
        // Both edges are rounded, not the width, so boxes that share an edge meet on the same
        // pixel. With s = 1.5, L = 1 and R = 4, the edges are 2 and 6 and w is 4, where rounding
        // 4.5 would give 5. The minimum of 1 is there because X refuses a window of zero size.
        const int w = std::max(1, static_cast<int>(std::lround(b.R * s) - left));
        const int h = std::max(1, static_cast<int>(std::lround(b.B * s) - top));
        if (i == mLevels.size()) {
            auto level = std::make_unique<Level>();
            level->window = MakeMenuWindow(display, x, y, w, h);
            level->presenter.Open(display, level->window, w, h);
            // Mapped before the first Present and before KeepGrabs: drawing to an unmapped window
            // is lost, and a grab on a window that is not viewable fails.
            XMapRaised(display, level->window);
            mLevels.push_back(std::move(level));
        }
        Level& level = *mLevels[i];
        if (level.window == 0)
            continue; // destroyed by another client; the menu closes with the next event
        if (level.x != x || level.y != y || level.w != w || level.h != h) {
            XMoveResizeWindow(display, level.window, x, y, static_cast<unsigned>(w),
                              static_cast<unsigned>(h));
            level.presenter.SetSize(w, h);
        }
        // A level that only moved keeps its image. A new one has no image yet and is given one
        // here.
        if (!level.image || level.w != w || level.h != h) {
            if (level.image)
                cairo_surface_destroy(level.image);
            level.image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        }
        level.x = x;
        level.y = y;
        level.w = w;
        level.h = h;
        g.DrawPopupLevel(static_cast<int>(i), level.image);
        level.presenter.Present(level.image, 0, 0, w, h);
    }
    KeepGrabs(display);
    XFlush(display);
}

void X11MenuWindows::KeepGrabs(Display* display) {
    if (mLevels.empty() || mLevels.front()->window == 0)
        return;
    // Events for the editor's own windows keep going to them; everything else comes to the
    // root menu's window.
    const Window grab = mLevels.front()->window;
    // Each grab has its own flag, so a retry asks only for the one still missing.
    if (!mPointerGrabbed)
        mPointerGrabbed =
            XGrabPointer(display, grab, True,
                         ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                         GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
    if (!mKeyboardGrabbed)
        mKeyboardGrabbed = XGrabKeyboard(display, grab, True, GrabModeAsync, GrabModeAsync,
                                         CurrentTime) == GrabSuccess;
}

void X11MenuWindows::Close(Display* display) {
    if (mPointerGrabbed)
        XUngrabPointer(display, CurrentTime);
    if (mKeyboardGrabbed)
        XUngrabKeyboard(display, CurrentTime);
    mPointerGrabbed = mKeyboardGrabbed = false;
    for (auto& level : mLevels)
        DestroyLevel(display, *level);
    mLevels.clear();
    XFlush(display);
}

void X11MenuWindows::Redraw(unsigned long window) {
    for (auto& level : mLevels)
        if (level->window == window && level->image)
            level->presenter.Present(level->image, 0, 0, level->w, level->h);
}

// The level stays in the list because positions there match the context's level numbers; Update or
// Close removes it later.
void X11MenuWindows::Forget(unsigned long window) {
    for (auto& level : mLevels)
        if (level->window == window) {
            level->presenter.Close(false);
            level->window = 0;
        }
}

} // namespace iplug::igraphics
