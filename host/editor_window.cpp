/*
 * Holds a plug-in's editor in a top-level X11 window and keeps the two in step. Connect must
 * succeed before Open, which creates the window, sets itself as the view's frame and attaches the
 * view. HandleEvents then has to be called repeatedly: it drains the event queue and reports when
 * the window should go. Close undoes Open but leaves the display connected.
 */
#include "host/editor_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace vst3;

EditorWindow::~EditorWindow() { Close(); }

bool EditorWindow::Connect(std::string& error) {
    if (mDisplay)
        return true;
    if (mConnection.Open())
        mDisplay = mConnection.Get();
    if (!mDisplay) {
        const char* name = std::getenv("DISPLAY");
        error = name && *name ? std::string("cannot open the X display '") + name + "'"
                              : "no X display (DISPLAY is not set); show needs one";
        return false;
    }
    mDeleteAtom = XInternAtom(mDisplay, "WM_DELETE_WINDOW", False);
    return true;
}

bool EditorWindow::Open(IPlugView* view, const std::string& title, std::string& error) {
    // One window at a time: a second Open is refused until Close has run.
    if (!mDisplay || !view || mWindow) {
        error = "no display or no view for the editor window";
        return false;
    }
    // This and the size are checked before anything is created, so these refusals have nothing to
    // undo.
    if (view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) != kResultTrue) {
        error = "the plug-in's editor cannot be embedded in an X11 window";
        return false;
    }
    ViewRect size{};
    if (view->getSize(&size) != kResultOk || size.right - size.left <= 0 ||
        size.bottom - size.top <= 0) {
        error = "the plug-in's editor gave no size";
        return false;
    }
    mWidth = size.right - size.left;
    mHeight = size.bottom - size.top;
    const int screen = DefaultScreen(mDisplay);
    mWindow = XCreateSimpleWindow(mDisplay, RootWindow(mDisplay, screen), 0, 0,
                                  static_cast<unsigned>(mWidth), static_cast<unsigned>(mHeight), 0,
                                  BlackPixel(mDisplay, screen), BlackPixel(mDisplay, screen));
    XStoreName(mDisplay, mWindow, title.c_str());
    // XClassHint takes pointers to non-const char, hence a local array instead of a literal.
    char className[] = "nivolux";
    XClassHint hint{className, className};
    XSetClassHint(mDisplay, mWindow, &hint);
    Atom protocols[] = {static_cast<Atom>(mDeleteAtom)};
    // With this protocol set, the window manager's close button sends a ClientMessage, which
    // HandleEvents looks for, instead of cutting the connection.
    XSetWMProtocols(mDisplay, mWindow, protocols, 1);
    XSelectInput(mDisplay, mWindow, StructureNotifyMask);
    XMapWindow(mDisplay, mWindow);
    // The round trip makes sure the server has the window before its id goes to the view.
    XSync(mDisplay, False);

    // Frame and mView are set before attached(), so that a resize request made during that call
    // already passes the check in resizeView.
    view->setFrame(this);
    mView = view;
    const auto parent = reinterpret_cast<void*>(static_cast<std::uintptr_t>(mWindow));
    if (view->attached(parent, kPlatformTypeX11EmbedWindowID) != kResultOk) {
        error = "the plug-in's editor did not open";
        Close();
        return false;
    }
    return true;
}

void EditorWindow::Close() {
    // The view goes first, while the window it was attached to is still there.
    if (mView) {
        mView->removed();
        mView->setFrame(nullptr);
        mView = nullptr;
    }
    if (mWindow) {
        // Destroying a window that is already gone would raise an X error.
        if (!mWindowDestroyed)
            XDestroyWindow(mDisplay, mWindow);
        XSync(mDisplay, False);
        mWindow = 0;
        mWindowDestroyed = false;
    }
}

bool EditorWindow::HandleEvents() {
    while (mDisplay && !mConnection.Failed() && XPending(mDisplay) > 0) {
        XEvent e;
        XNextEvent(mDisplay, &e);
        if (e.type == ClientMessage && e.xclient.window == mWindow &&
            static_cast<unsigned long>(e.xclient.data.l[0]) == mDeleteAtom)
            mClosedByUser = true;
        if (e.type == DestroyNotify && e.xdestroywindow.window == mWindow && mWindow) {
            mWindowDestroyed = true;
            mFailure = "the editor window was destroyed by another X client";
        }
    }
    // A lost connection is tested before other errors to get its own text. The first reason found
    // is kept.
    if (mFailure.empty() && mConnection.Lost())
        mFailure = "the connection to the X display was lost";
    else if (mFailure.empty() && mConnection.Failed())
        mFailure =
            "X error " + std::to_string(mConnection.FirstErrorCode()) + " on the editor window";
    return !mClosedByUser && mFailure.empty();
}

int EditorWindow::Fd() const { return mDisplay ? ConnectionNumber(mDisplay) : -1; }

// The plug-in changed its editor's size (a new GUI scale): the window follows, then the view
// is told the size it now has.
tresult EditorWindow::resizeView(IPlugView* view, ViewRect* newSize) {
    if (!view || view != mView || !newSize || !mWindow)
        return kInvalidArgument;
    // Only the size of the rectangle counts, not its position: left 10 and right 650 give a width
    // of 640.
    const int w = newSize->right - newSize->left, h = newSize->bottom - newSize->top;
    if (w <= 0 || h <= 0)
        return kInvalidArgument;
    mWidth = w;
    mHeight = h;
    XResizeWindow(mDisplay, mWindow, static_cast<unsigned>(w), static_cast<unsigned>(h));
    XFlush(mDisplay);
    return PlugFrame::resizeView(view, newSize);
}
