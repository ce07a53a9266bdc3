#pragma once

// Drives an editor's popup menus on an X server as a user does, with xdotool: the pointer
// moves over an item of a level (scrolling the level with the wheel first when the item is
// out of view) and clicks. Where items lie comes from the graphics context, where the menus'
// windows lie from the X server; the test's own connection sees the windows and the grabs.

#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "framework/child_process.h"
#include "framework/graphics/igraphics.h"

// Last: Xlib's macros (Bool, None, ...) would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace testsupport {

struct MenuWindow {
    Window id = 0;
    int x = 0, y = 0, w = 0, h = 0;
};

// A menu's window may go while the test's connection asks about it; that error must not end
// the test. Called before the editor opens its connection, whose error handler then hands the
// errors of the test's connection on to this one.
inline void IgnoreErrorsOfTheTestConnection() {
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
}

// The mapped menu windows on the screen, lowest first.
inline std::vector<MenuWindow> MenuWindowsOnScreen(Display* d) {
    std::vector<MenuWindow> found;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    XSync(d, False);
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n))
        return found;
    for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes a{};
        XClassHint hint{};
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable ||
            !XGetClassHint(d, children[i], &hint))
            continue;
        if (std::string(hint.res_name) == "popup_menu" && a.override_redirect)
            found.push_back({children[i], a.x, a.y, a.width, a.height});
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    if (children)
        XFree(children);
    return found;
}

// True when another client can grab the pointer and the keyboard now (the grabs are let go
// at once).
inline bool OthersCanGrab(Display* d) {
    const Window root = DefaultRootWindow(d);
    const bool pointer = XGrabPointer(d, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync,
                                      None, None, CurrentTime) == GrabSuccess;
    const bool keyboard =
        XGrabKeyboard(d, root, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    XUngrabPointer(d, CurrentTime);
    XUngrabKeyboard(d, CurrentTime);
    XSync(d, False);
    return pointer && keyboard;
}

inline bool Xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto result = iplug::os::RunAndCapture(argv);
    return result.started && result.exitCode == 0;
}

// The editor as the test drives it: its context, where its top left lies on the screen, and
// what lets it handle its events (the host's run loop).
struct MenuDriver {
    iplug::igraphics::IGraphics& g;
    int originX = 0, originY = 0;
    std::function<void()> pump;

    // Runs the editor until done() holds; false after the time-out.
    bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            pump();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // A point in design units, on the screen.
    std::vector<std::string> At(float x, float y) const {
        const float s = g.GetDrawScale();
        return {"mousemove", std::to_string(originX + static_cast<int>(std::lround(x * s))),
                std::to_string(originY + static_cast<int>(std::lround(y * s)))};
    }

    bool Click(float x, float y) const {
        std::vector<std::string> args = At(x, y);
        args.insert(args.end(), {"click", "--delay", "0", "1"});
        return Xdotool(args);
    }

    // The first and last items of the level wholly in view (-1 when none).
    std::pair<int, int> InView(int level, int nItems) const {
        std::pair<int, int> range{-1, -1};
        iplug::igraphics::IRECT row;
        for (int i = 0; i < nItems; ++i)
            if (g.GetPopupItemBounds(level, i, row)) {
                if (range.first < 0)
                    range.first = i;
                range.second = i;
            }
        return range;
    }

    // Brings the item into view with the wheel over its level (a notch moves three rows) and
    // moves the pointer to it; its row, false when it never comes into view.
    bool PointAt(int level, int item, int nItems, iplug::igraphics::IRECT& row) const {
        for (int attempt = 0; attempt < 20; ++attempt) {
            if (g.GetPopupItemBounds(level, item, row))
                return Xdotool(At(row.MW(), row.MH())) &&
                       PumpUntil([&] { return g.GetPopupItemBounds(level, item, row); });
            const auto [first, last] = InView(level, nItems);
            if (first < 0)
                return false;
            const bool down = item > last;
            const int notches =
                static_cast<int>(std::ceil((down ? item - last : first - item) / 3.0));
            const iplug::igraphics::IRECT box = g.GetPopupLevelBounds(level);
            std::vector<std::string> args = At(box.MW(), box.MH());
            args.insert(args.end(), {"click", "--repeat", std::to_string(notches), "--delay", "0",
                                     down ? "5" : "4"});
            if (!Xdotool(args))
                return false;
            PumpUntil([&] { return InView(level, nItems).first != first; }, 2000);
        }
        return false;
    }

    // Chooses item `item` of level `level`, the levels above it open already; a submenu
    // header is only hovered, and its submenu awaited.
    bool Choose(int level, int item, int nItems, bool isSubmenu = false) const {
        iplug::igraphics::IRECT row;
        if (!PointAt(level, item, nItems, row))
            return false;
        if (isSubmenu)
            return PumpUntil([&] { return g.NPopupLevels() == level + 2; });
        return Xdotool({"click", "--delay", "0", "1"});
    }
};

} // namespace testsupport
