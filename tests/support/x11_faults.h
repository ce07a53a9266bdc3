#pragma once

// What another X client can do to an editor embedded in a host's window, for the tests of the
// format layers: each fault is done on the test's own connection, which plays the host and the
// other client. Include after the headers whose names Xlib's macros would clash with.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <ostream>

namespace testsupport {

enum class XFault {
    kParentDestroyed,  // the host destroys its window before it closes the editor
    kParentIsNoWindow, // the host hands over an id that names no window
    kWindowDestroyed,  // another client destroys the editor's window
    kClientKilled,     // another client kills the editor's client (xdotool windowkill)
};

inline constexpr XFault kXFaults[] = {XFault::kParentDestroyed, XFault::kParentIsNoWindow,
                                      XFault::kWindowDestroyed, XFault::kClientKilled};

inline const char* XFaultName(XFault f) {
    switch (f) {
    case XFault::kParentDestroyed:
        return "ParentDestroyed";
    case XFault::kParentIsNoWindow:
        return "ParentIsNoWindow";
    case XFault::kWindowDestroyed:
        return "WindowDestroyed";
    case XFault::kClientKilled:
        return "ClientKilled";
    }
    return "?";
}

inline std::ostream& operator<<(std::ostream& out, XFault f) { return out << XFaultName(f); }

// A mapped top-level window of the test's connection, as a host's plug-in window.
inline Window MakeParent(Display* d, unsigned width = 400, unsigned height = 300) {
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, width, height, 0, 0, 0);
    XMapWindow(d, w);
    XSync(d, False);
    return w;
}

// An id that names no window: one that was a window a moment ago.
inline Window GoneWindowId(Display* d) {
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(d, w);
    XSync(d, False);
    return w;
}

inline void* AsParent(Window w) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(w)); }

// The first child of a window (0 when it has none), after the server has done all it was sent.
inline Window FirstChild(Display* d, Window w) {
    XSync(d, False);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window first = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &count) && children != nullptr) {
        first = count > 0 ? children[0] : 0;
        XFree(children);
    }
    return first;
}

// The pixel at a point of a window, 0 when it cannot be read.
inline unsigned long PixelAt(Display* d, Window w, int x, int y) {
    XSync(d, False);
    XImage* image = XGetImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return 0;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}

// Does a fault that comes after the editor opened in `parent` with its window `editor`.
inline void DoFault(Display* d, XFault f, Window parent, Window editor) {
    switch (f) {
    case XFault::kParentDestroyed:
        XDestroyWindow(d, parent);
        break;
    case XFault::kWindowDestroyed:
        XDestroyWindow(d, editor);
        break;
    case XFault::kClientKilled:
        XKillClient(d, editor);
        break;
    case XFault::kParentIsNoWindow:
        break;
    }
    XSync(d, False);
}

// The test's own error handler, installed before the editor opens, as a host's is: it counts
// the errors that reach it and notes any that is not of the test's connection.
class HostErrorHandler {
public:
    explicit HostErrorHandler(Display* d) {
        sDisplay = d;
        sErrors = 0;
        sForeign = false;
        XSetErrorHandler(Count);
    }
    // The editor's errors stayed the editor's, the test's own still reach this handler, and it
    // is the installed one again once the editor is gone.
    void ExpectOnlyOwnErrorsAndInstalled() {
        XMapWindow(sDisplay, GoneWindowId(sDisplay));
        XSync(sDisplay, False);
        EXPECT_GE(sErrors, 1);
        EXPECT_FALSE(sForeign);
        EXPECT_EQ(XSetErrorHandler(Count), &Count);
    }

private:
    static int Count(Display* d, XErrorEvent*) {
        ++sErrors;
        sForeign = sForeign || d != sDisplay;
        return 0;
    }
    static inline Display* sDisplay = nullptr;
    static inline int sErrors = 0;
    static inline bool sForeign = false;
};

} // namespace testsupport
