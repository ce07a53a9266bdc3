#include "framework/graphics/igraphics_win.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "framework/graphics/x11_menu_windows.h"
#include "framework/graphics/x11_presenter.h"

namespace iplug::igraphics {

struct IGraphicsWin::Impl {
    Display* display = nullptr; // the connection's, while the window is open
    Window window = 0;
    // Set when the window was destroyed from outside: with its parent, or by another client.
    bool windowDestroyed = false;
    X11Presenter presenter;
    Cursor handCursor = 0;
    Cursor blankCursor = 0;
    Cursor current = 0;
    // The last press, for double-click detection (screen coordinates).
    Time lastPressTime = 0;
    int lastPressX = -100, lastPressY = -100;
    unsigned lastPressButton = 0;
    // The last pointer position in the editor's pixels, for drag deltas.
    int lastX = 0, lastY = 0;
    // Where the cursor was hidden.
    int hideX = 0, hideY = 0;
    std::chrono::steady_clock::time_point lastFrame{};
    // The open menu's levels, and where the editor's top left was on the screen when it
    // opened: pointer positions in the menus' windows count from there.
    X11MenuWindows menus;
    int menuOriginX = 0, menuOriginY = 0;
    bool menusChanged = false;
};

namespace {

constexpr Time kDoubleClickMs = 400;
constexpr int kDoubleClickSlop = 4;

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
    p.presenter.Open(p.display, p.window, pw, ph);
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
    // A menu open in the closing editor closes as a click outside it would, and gives the
    // pointer and the keyboard back.
    DismissPopupMenu();
    p.menus.Close(p.display);
    p.presenter.Close(true);
    if (p.handCursor)
        XFreeCursor(p.display, p.handCursor);
    if (p.blankCursor)
        XFreeCursor(p.display, p.blankCursor);
    if (p.window && !p.windowDestroyed)
        XDestroyWindow(p.display, p.window);
    mConnection.Close();
    mImpl = std::make_unique<Impl>();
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
    UpdateMenuWindows();
}

IRECT IGraphicsWin::PlatformMenuArea() {
    Impl& p = *mImpl;
    if (!p.display)
        return IGraphics::PlatformMenuArea();
    const int screen = DefaultScreen(p.display);
    Window child = 0;
    int x = 0, y = 0;
    XTranslateCoordinates(p.display, p.window, RootWindow(p.display, screen), 0, 0, &x, &y, &child);
    p.menuOriginX = x;
    p.menuOriginY = y;
    const float s = GetDrawScale();
    return IRECT(-x / s, -y / s, (DisplayWidth(p.display, screen) - x) / s,
                 (DisplayHeight(p.display, screen) - y) / s);
}

bool IGraphicsWin::PlatformHasMenuWindows() const { return IsWindowOpen(); }

void IGraphicsWin::PlatformMenusChanged() {
    Impl& p = *mImpl;
    if (!p.display)
        return;
    p.menusChanged = true;
    // A closed menu gives the pointer and the keyboard back at once: what the choice does
    // next may need them (a file dialog).
    if (!IsPopupMenuOpen())
        UpdateMenuWindows();
}

void IGraphicsWin::UpdateMenuWindows() {
    Impl& p = *mImpl;
    if (!p.display)
        return;
    if (p.menusChanged) {
        p.menusChanged = false;
        p.menus.Update(p.display, *this, p.menuOriginX, p.menuOriginY);
    } else if (p.menus.IsOpen()) {
        p.menus.KeepGrabs(p.display);
    }
}

bool IGraphicsWin::EditorPixels(unsigned long window, int x, int y, int xRoot, int yRoot,
                                int& editorX, int& editorY) const {
    const Impl& p = *mImpl;
    if (window == p.window) {
        editorX = x;
        editorY = y;
        return true;
    }
    // A menu's window, or the grab's window while the pointer is outside every window of
    // ours: the position counts from the editor's top left on the screen.
    if (!p.menus.Owns(window))
        return false;
    editorX = xRoot - p.menuOriginX;
    editorY = yRoot - p.menuOriginY;
    return true;
}

void IGraphicsWin::HandleEvents() {
    Impl& p = *mImpl;
    while (p.display && !WindowFailed() && XPending(p.display) > 0) {
        XEvent e;
        XNextEvent(p.display, &e);
        // Pixels to design units at the scale of now: an event before this one may have
        // rescaled the editor (a corner drag does on every move).
        const float s = GetDrawScale();
        int ex = 0, ey = 0; // the pointer in the editor's pixels
        switch (e.type) {
        case Expose:
            if (e.xexpose.window != p.window)
                p.menus.Redraw(e.xexpose.window);
            else if (e.xexpose.count == 0)
                PlatformPresent(GetBounds());
            break;
        case ButtonPress: {
            const XButtonEvent& b = e.xbutton;
            if (!EditorPixels(b.window, b.x, b.y, b.x_root, b.y_root, ex, ey))
                break;
            const float x = ex / s, y = ey / s;
            if (b.button == Button4 || b.button == Button5) {
                OnMouseWheel(x, y, ModFromState(b.state, 0), b.button == Button4 ? 1.f : -1.f);
                break;
            }
            if (b.button != Button1 && b.button != Button3)
                break;
            const IMouseMod mod = ModFromState(b.state, b.button);
            const bool dbl = b.button == p.lastPressButton &&
                             b.time - p.lastPressTime < kDoubleClickMs &&
                             std::abs(b.x_root - p.lastPressX) <= kDoubleClickSlop &&
                             std::abs(b.y_root - p.lastPressY) <= kDoubleClickSlop;
            p.lastX = ex;
            p.lastY = ey;
            if (dbl) {
                p.lastPressTime = 0;
                OnMouseDblClick(x, y, mod);
            } else {
                p.lastPressTime = b.time;
                p.lastPressX = b.x_root;
                p.lastPressY = b.y_root;
                p.lastPressButton = b.button;
                OnMouseDown(x, y, mod);
            }
            break;
        }
        case ButtonRelease: {
            const XButtonEvent& b = e.xbutton;
            if ((b.button == Button1 || b.button == Button3) &&
                EditorPixels(b.window, b.x, b.y, b.x_root, b.y_root, ex, ey))
                OnMouseUp(ex / s, ey / s, ModFromState(b.state & ~(Button1Mask | Button3Mask), 0));
            break;
        }
        case MotionNotify: {
            // Only the newest of the moves queued one after the other counts. A move queued
            // after a press or a release stays behind it: taken early, it would be a drag
            // before the press, and the drag after the press would be lost.
            XEvent next;
            while (XPending(p.display) > 0) {
                XPeekEvent(p.display, &next);
                if (next.type != MotionNotify || next.xmotion.window != e.xmotion.window)
                    break;
                XNextEvent(p.display, &e);
            }
            const XMotionEvent& m = e.xmotion;
            if (!EditorPixels(m.window, m.x, m.y, m.x_root, m.y_root, ex, ey))
                break;
            const int dx = ex - p.lastX, dy = ey - p.lastY;
            p.lastX = ex;
            p.lastY = ey;
            if (m.state & (Button1Mask | Button3Mask)) {
                if (dx == 0 && dy == 0)
                    break;
                OnMouseDrag(ex / s, ey / s, dx / s, dy / s, ModFromState(m.state, 0));
                if (IsCursorHidden()) {
                    // Keep a hidden cursor in place so long drags never hit the screen edge.
                    XWarpPointer(p.display, 0, p.window, 0, 0, 0, 0, p.hideX, p.hideY);
                    p.lastX = p.hideX;
                    p.lastY = p.hideY;
                }
            } else {
                OnMouseOver(ex / s, ey / s, ModFromState(m.state, 0));
            }
            break;
        }
        case LeaveNotify:
            if (e.xcrossing.window == p.window &&
                !(e.xcrossing.state & (Button1Mask | Button3Mask)))
                OnMouseOut();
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
        case UnmapNotify:
            // The host hid the editor: its menu closes with it.
            if (e.xunmap.window == p.window)
                DismissPopupMenu();
            break;
        case DestroyNotify:
            // The window closes itself at the next OnTimer; a menu whose window another
            // client destroyed closes at once.
            if (e.xdestroywindow.window == p.window) {
                p.windowDestroyed = true;
            } else if (p.menus.Owns(e.xdestroywindow.window)) {
                p.menus.Forget(e.xdestroywindow.window);
                DismissPopupMenu();
            }
            break;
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
    p.presenter.SetSize(pixelW, pixelH);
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
    if (!p.display)
        return;
    const double s = GetDrawScale();
    p.presenter.Present(GetBackBuffer(), static_cast<int>(std::floor(region.L * s)),
                        static_cast<int>(std::floor(region.T * s)),
                        static_cast<int>(std::ceil(region.R * s)),
                        static_cast<int>(std::ceil(region.B * s)));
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
