#pragma once

// A host's top-level window on the X display of $DISPLAY, for tests that embed an editor in it
// as a host does. Without a display `display` stays null and the test skips. An X server
// resets when its last client leaves (the test before closed its connections) and refuses
// connections for that moment, so a display that is named is tried for a while. Include after
// the headers whose names Xlib's macros would clash with.

#include <chrono>
#include <cstdlib>
#include <thread>

#include "support/x11_faults.h"

namespace testsupport {

struct HostWindow {
    explicit HostWindow(unsigned width = 400, unsigned height = 300) {
        const char* name = std::getenv("DISPLAY");
        for (int attempt = 0; attempt < 100 && display == nullptr; ++attempt) {
            display = XOpenDisplay(nullptr);
            if (display == nullptr && (name == nullptr || *name == '\0'))
                return;
            if (display == nullptr)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (display != nullptr)
            window = MakeParent(display, width, height);
    }
    ~HostWindow() {
        if (display == nullptr)
            return;
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    // The window as a format's open call takes it.
    void* Parent() const { return AsParent(window); }

    Display* display = nullptr;
    Window window = 0;
};

} // namespace testsupport
