#include "framework/graphics/igraphics_win.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace iplug::igraphics {

struct IGraphicsWin::Impl {
    Display* display = nullptr; // the connection's, while the window is open
    Window window = 0;
    // Set when the window was destroyed from outside: with its parent, or by another client.
    bool windowDestroyed = false;
    Visual* visual = nullptr;
    // The back buffer goes to the window as it is (XPutImage) when the window stores pixels
    // the way cairo's image surfaces do; through cairo's X11 surface otherwise.
    GC gc = nullptr;
    cairo_surface_t* surface = nullptr;
    Cursor handCursor = 0;
    Cursor blankCursor = 0;
    Cursor current = 0;
    // The last press, for double-click detection.
    Time lastPressTime = 0;
    int lastPressX = -100, lastPressY = -100;
    unsigned lastPressButton = 0;
    // The last pointer position, for drag deltas.
    int lastX = 0, lastY = 0;
    // Where the cursor was hidden.
    int hideX = 0, hideY = 0;
    std::chrono::steady_clock::time_point lastFrame{};
};

namespace {

constexpr Time kDoubleClickMs = 400;
constexpr int kDoubleClickSlop = 4;

// True when the visual's pixels are cairo's ARGB32 pixels without alpha: 24-bit true colour
// with red, green and blue in that order from the top byte, in the server's byte order that
// matches ours (x86-64 is little-endian).
bool TakesCairoPixels(Display* display, Visual* visual, int depth) {
    return visual != nullptr && visual->c_class == TrueColor && depth == 24 &&
           visual->red_mask == 0xFF0000 && visual->green_mask == 0x00FF00 &&
           visual->blue_mask == 0x0000FF && ImageByteOrder(display) == LSBFirst;
}

IMouseMod ModFromState(unsigned state, unsigned button) {
    IMouseMod mod;
    mod.L = (state & Button1Mask) || button == Button1;
    mod.R = (state & Button3Mask) || button == Button3;
    mod.S = (state & ShiftMask) != 0;
    mod.C = (state & ControlMask) != 0;
    mod.A = (state & Mod1Mask) != 0;
    return mod;
}

} // namespace

IGraphicsWin::IGraphicsWin(iplug::IEditorDelegate& delegate, int w, int h, int fps, float scale)
    : IGraphics(delegate, w, h, fps, scale), mImpl(std::make_unique<Impl>()) {}

IGraphicsWin::~IGraphicsWin() { CloseWindow(); }

bool IGraphicsWin::IsWindowOpen() const { return mImpl->window != 0; }

unsigned long IGraphicsWin::GetWindowId() const { return mImpl->window; }

int IGraphicsWin::GetConnectionFd() const {
    return mImpl->display ? ConnectionNumber(mImpl->display) : -1;
}

bool IGraphicsWin::OpenWindow(void* parent) {
    if (IsWindowOpen())
        return true;
    Impl& p = *mImpl;
    if (!mConnection.Open())
        return false;
    p.display = mConnection.Get();
    const int screen = DefaultScreen(p.display);
    Window parentWindow = static_cast<Window>(reinterpret_cast<std::uintptr_t>(parent));
    if (parentWindow == 0)
        parentWindow = RootWindow(p.display, screen);
    const int pw = static_cast<int>(std::ceil(Width() * GetDrawScale()));
    const int ph = static_cast<int>(std::ceil(Height() * GetDrawScale()));
    p.window = XCreateSimpleWindow(p.display, parentWindow, 0, 0, static_cast<unsigned>(pw),
                                   static_cast<unsigned>(ph), 0, BlackPixel(p.display, screen),
                                   BlackPixel(p.display, screen));
    // The editor window's class, as hosts and tools see it.
    char className[] = "IPlugWndClass";
    XClassHint hint{className, className};
    XSetClassHint(p.display, p.window, &hint);
    XSelectInput(p.display, p.window,
                 ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                     LeaveWindowMask | EnterWindowMask | KeyPressMask | StructureNotifyMask);
    p.visual = DefaultVisual(p.display, screen);
    if (TakesCairoPixels(p.display, p.visual, DefaultDepth(p.display, screen)))
        p.gc = XCreateGC(p.display, p.window, 0, nullptr);
    else
        p.surface = cairo_xlib_surface_create(p.display, p.window, p.visual, pw, ph);
    p.handCursor = XCreateFontCursor(p.display, XC_hand2);
    static char empty[1] = {0};
    Pixmap blank = XCreateBitmapFromData(p.display, p.window, empty, 1, 1);
    XColor black{};
    p.blankCursor = XCreatePixmapCursor(p.display, blank, blank, &black, &black, 0, 0);
    XFreePixmap(p.display, blank);
    XMapWindow(p.display, p.window);
    // A parent id that names no window fails here, before the host is told of an editor.
    XSync(p.display, False);
    if (mConnection.Failed()) {
        CloseWindow();
        return false;
    }
    SetAllControlsDirty();
    return true;
}

void IGraphicsWin::CloseWindow() {
    // A dialog belongs to the editor and ends with it; a viewer that an opener started runs on.
    CloseFileDialog();
    ReleaseOpeners();
    Impl& p = *mImpl;
    if (!p.display)
        return;
    if (p.gc)
        XFreeGC(p.display, p.gc);
    if (p.surface) {
        // cairo keeps per-connection state in the surface's device; finishing it frees that
        // state now, while the connection is still open.
        cairo_device_t* device = cairo_device_reference(cairo_surface_get_device(p.surface));
        cairo_surface_finish(p.surface);
        cairo_surface_destroy(p.surface);
        p.surface = nullptr;
        if (device) {
            cairo_device_finish(device);
            cairo_device_destroy(device);
        }
    }
    if (p.handCursor)
        XFreeCursor(p.display, p.handCursor);
    if (p.blankCursor)
        XFreeCursor(p.display, p.blankCursor);
    if (p.window && !p.windowDestroyed)
        XDestroyWindow(p.display, p.window);
    mConnection.Close();
    *mImpl = Impl();
}

bool IGraphicsWin::WindowFailed() const { return mImpl->windowDestroyed || mConnection.Failed(); }

void IGraphicsWin::CloseAfterFailure() {
    if (mFailureListener)
        mFailureListener();
    CloseWindow();
}

void IGraphicsWin::OnTimer() {
    if (!IsWindowOpen())
        return;
    HandleEvents();
    if (WindowFailed()) {
        CloseAfterFailure();
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now - mImpl->lastFrame >= std::chrono::milliseconds(1000 / std::max(1, FPS()))) {
        mImpl->lastFrame = now;
        OnFrame();
    }
}

void IGraphicsWin::HandleEvents() {
    Impl& p = *mImpl;
    while (p.display && !WindowFailed() && XPending(p.display) > 0) {
        XEvent e;
        XNextEvent(p.display, &e);
        // Pixels to design units at the scale of now: an event before this one may have
        // rescaled the editor (a corner drag does on every move).
        const float s = GetDrawScale();
        switch (e.type) {
        case Expose:
            if (e.xexpose.count == 0)
                PlatformPresent(GetBounds());
            break;
        case ButtonPress: {
            const XButtonEvent& b = e.xbutton;
            const float x = b.x / s, y = b.y / s;
            if (b.button == Button4 || b.button == Button5) {
                OnMouseWheel(x, y, ModFromState(b.state, 0), b.button == Button4 ? 1.f : -1.f);
                break;
            }
            if (b.button != Button1 && b.button != Button3)
                break;
            const IMouseMod mod = ModFromState(b.state, b.button);
            const bool dbl = b.button == p.lastPressButton &&
                             b.time - p.lastPressTime < kDoubleClickMs &&
                             std::abs(b.x - p.lastPressX) <= kDoubleClickSlop &&
                             std::abs(b.y - p.lastPressY) <= kDoubleClickSlop;
            p.lastX = b.x;
            p.lastY = b.y;
            if (dbl) {
                p.lastPressTime = 0;
                OnMouseDblClick(x, y, mod);
            } else {
                p.lastPressTime = b.time;
                p.lastPressX = b.x;
                p.lastPressY = b.y;
                p.lastPressButton = b.button;
                OnMouseDown(x, y, mod);
            }
            break;
        }
        case ButtonRelease: {
            const XButtonEvent& b = e.xbutton;
            if (b.button == Button1 || b.button == Button3)
                OnMouseUp(b.x / s, b.y / s,
                          ModFromState(b.state & ~(Button1Mask | Button3Mask), 0));
            break;
        }
        case MotionNotify: {
            // Only the newest of the moves queued one after the other counts. A move queued
            // after a press or a release stays behind it: taken early, it would be a drag
            // before the press, and the drag after the press would be lost.
            XEvent next;
            while (XPending(p.display) > 0) {
                XPeekEvent(p.display, &next);
                if (next.type != MotionNotify || next.xmotion.window != p.window)
                    break;
                XNextEvent(p.display, &e);
            }
            const XMotionEvent& m = e.xmotion;
            const int dx = m.x - p.lastX, dy = m.y - p.lastY;
            p.lastX = m.x;
            p.lastY = m.y;
            if (m.state & (Button1Mask | Button3Mask)) {
                if (dx == 0 && dy == 0)
                    break;
                OnMouseDrag(m.x / s, m.y / s, dx / s, dy / s, ModFromState(m.state, 0));
                if (IsCursorHidden()) {
                    // Keep a hidden cursor in place so long drags never hit the screen edge.
                    XWarpPointer(p.display, 0, p.window, 0, 0, 0, 0, p.hideX, p.hideY);
                    p.lastX = p.hideX;
                    p.lastY = p.hideY;
                }
            } else {
                OnMouseOver(m.x / s, m.y / s, ModFromState(m.state, 0));
            }
            break;
        }
        case LeaveNotify:
            if (!(e.xcrossing.state & (Button1Mask | Button3Mask)))
                OnMouseOut();
            break;
        case DestroyNotify:
            if (e.xdestroywindow.window == p.window)
                p.windowDestroyed = true;
            break;
        case KeyPress: {
            char buffer[32] = {};
            KeySym sym = 0;
            const int n = XLookupString(&e.xkey, buffer, sizeof buffer - 1, &sym, nullptr);
            IKeyPress key;
            if (sym == XK_Return || sym == XK_KP_Enter)
                key.key = IKeyPress::kReturn;
            else if (sym == XK_Escape)
                key.key = IKeyPress::kEscape;
            else if (sym == XK_BackSpace)
                key.key = IKeyPress::kBackspace;
            else if (n > 0 && static_cast<unsigned char>(buffer[0]) >= 0x20)
                key.utf8.assign(buffer, static_cast<size_t>(n));
            else
                break;
            OnKeyDown(key);
            break;
        }
        default:
            break;
        }
    }
}

void IGraphicsWin::SetMouseCursor(ECursor cursor) {
    IGraphics::SetMouseCursor(cursor);
    Impl& p = *mImpl;
    if (!p.display || IsCursorHidden())
        return;
    if (cursor == ECursor::Arrow)
        XUndefineCursor(p.display, p.window);
    else
        XDefineCursor(p.display, p.window, p.handCursor);
}

void IGraphicsWin::PlatformResize(int pixelW, int pixelH) {
    Impl& p = *mImpl;
    if (!p.display)
        return;
    XResizeWindow(p.display, p.window, static_cast<unsigned>(pixelW),
                  static_cast<unsigned>(pixelH));
    if (p.surface)
        cairo_xlib_surface_set_size(p.surface, pixelW, pixelH);
    XFlush(p.display);
}

void IGraphicsWin::PlatformHideCursor(bool hide) {
    Impl& p = *mImpl;
    if (!p.display)
        return;
    if (hide) {
        p.hideX = p.lastX;
        p.hideY = p.lastY;
        XDefineCursor(p.display, p.window, p.blankCursor);
    } else {
        XWarpPointer(p.display, 0, p.window, 0, 0, 0, 0, p.hideX, p.hideY);
        p.lastX = p.hideX;
        p.lastY = p.hideY;
        SetMouseCursor(GetMouseCursor());
    }
    XFlush(p.display);
}

void IGraphicsWin::PlatformPresent(const IRECT& region) {
    Impl& p = *mImpl;
    cairo_surface_t* buffer = GetBackBuffer();
    if ((!p.gc && !p.surface) || !buffer)
        return;
    const double s = GetDrawScale();
    const double x0 = std::floor(region.L * s), y0 = std::floor(region.T * s);
    if (p.gc) {
        cairo_surface_flush(buffer);
        const int bw = cairo_image_surface_get_width(buffer);
        const int bh = cairo_image_surface_get_height(buffer);
        const int left = std::clamp(static_cast<int>(x0), 0, bw);
        const int top = std::clamp(static_cast<int>(y0), 0, bh);
        const int right = std::clamp(static_cast<int>(std::ceil(region.R * s)), left, bw);
        const int bottom = std::clamp(static_cast<int>(std::ceil(region.B * s)), top, bh);
        XImage* image = XCreateImage(p.display, p.visual, 24, ZPixmap, 0,
                                     reinterpret_cast<char*>(cairo_image_surface_get_data(buffer)),
                                     static_cast<unsigned>(bw), static_cast<unsigned>(bh), 32,
                                     cairo_image_surface_get_stride(buffer));
        if (!image)
            return;
        XPutImage(p.display, p.window, p.gc, image, left, top, left, top,
                  static_cast<unsigned>(right - left), static_cast<unsigned>(bottom - top));
        image->data = nullptr; // the pixels are the back buffer's
        XDestroyImage(image);
        XFlush(p.display);
        return;
    }
    cairo_t* cr = cairo_create(p.surface);
    cairo_rectangle(cr, x0, y0, std::ceil(region.R * s) - x0, std::ceil(region.B * s) - y0);
    cairo_clip(cr);
    cairo_set_source_surface(cr, GetBackBuffer(), 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(p.surface);
    XFlush(p.display);
}

void IGraphicsWin::PlatformTextEntryOpened() {
    Impl& p = *mImpl;
    if (!p.display)
        return;
    // Focus can only go to a window that is shown; otherwise the host keeps it.
    XWindowAttributes attributes;
    if (XGetWindowAttributes(p.display, p.window, &attributes) &&
        attributes.map_state == IsViewable)
        XSetInputFocus(p.display, p.window, RevertToParent, CurrentTime);
}

} // namespace iplug::igraphics
