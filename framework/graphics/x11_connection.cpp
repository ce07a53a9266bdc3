#include "framework/graphics/x11_connection.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace iplug::igraphics {

struct X11ConnectionState {
    Display* display = nullptr;
    std::atomic<bool> failed{false};
    std::atomic<bool> lost{false};
    std::atomic<int> firstErrorCode{0};
};

namespace {

// Serialises installing and restoring the handlers; the handlers never take it.
std::mutex gInstallMutex;
int gOpenCount = 0; // connections of ours that are open
// A handler installed over ours at the time ours would have been taken away keeps calling
// ours; ours then stays where it is for good (installing it again would make a loop).
bool gErrorHandlerLeft = false;
bool gIOErrorHandlerLeft = false;

// The open connections of ours, which the handlers look up. Never held while calling Xlib.
std::mutex gWatchMutex;
std::vector<X11ConnectionState*> gWatched;

std::atomic<XErrorHandler> gPreviousErrorHandler{nullptr};
std::atomic<XIOErrorHandler> gPreviousIOErrorHandler{nullptr};

X11ConnectionState* Watched(Display* display) {
    const auto it =
        std::find_if(gWatched.begin(), gWatched.end(),
                     [display](const X11ConnectionState* s) { return s->display == display; });
    return it != gWatched.end() ? *it : nullptr;
}

int OnXError(Display* display, XErrorEvent* event) {
    {
        std::lock_guard<std::mutex> lock(gWatchMutex);
        if (X11ConnectionState* s = Watched(display)) {
            int none = 0;
            s->firstErrorCode.compare_exchange_strong(none, event->error_code);
            s->failed.store(true);
            return 0;
        }
    }
    const XErrorHandler previous = gPreviousErrorHandler.load();
    return previous ? previous(display, event) : 0;
}

void MarkLost(X11ConnectionState& s) {
    s.lost.store(true);
    s.failed.store(true);
}

// Xlib calls this first when a connection is lost, then the connection's exit handler.
int OnXIOError(Display* display) {
    {
        std::lock_guard<std::mutex> lock(gWatchMutex);
        if (X11ConnectionState* s = Watched(display)) {
            MarkLost(*s);
            return 0;
        }
    }
    const XIOErrorHandler previous = gPreviousIOErrorHandler.load();
    return previous ? previous(display) : 0;
}

// In place of Xlib's exit: the connection stays dead, and later calls on it return at once.
void OnConnectionLost(Display*, void* state) { MarkLost(*static_cast<X11ConnectionState*>(state)); }

// Our handlers stay installed under another's: the code they point to must stay loaded even
// when the host unloads the plug-in.
void KeepLoaded() {
    Dl_info info;
    if (dladdr(&gInstallMutex, &info) != 0 && info.dli_fname != nullptr)
        (void)dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

void Watch(X11ConnectionState* s) {
    std::lock_guard<std::mutex> install(gInstallMutex);
    {
        std::lock_guard<std::mutex> lock(gWatchMutex);
        gWatched.push_back(s);
    }
    if (gOpenCount++ > 0)
        return;
    if (!gErrorHandlerLeft)
        gPreviousErrorHandler.store(XSetErrorHandler(OnXError));
    if (!gIOErrorHandlerLeft)
        gPreviousIOErrorHandler.store(XSetIOErrorHandler(OnXIOError));
}

void Unwatch(X11ConnectionState* s) {
    std::lock_guard<std::mutex> install(gInstallMutex);
    {
        std::lock_guard<std::mutex> lock(gWatchMutex);
        std::erase(gWatched, s);
    }
    if (--gOpenCount > 0)
        return;
    // Xlib only swaps handlers: whichever is installed now comes back from the swap, and goes
    // back at once when it is not ours.
    if (!gErrorHandlerLeft) {
        const XErrorHandler current = XSetErrorHandler(gPreviousErrorHandler.load());
        if (current != OnXError) {
            XSetErrorHandler(current);
            gErrorHandlerLeft = true;
        }
    }
    if (!gIOErrorHandlerLeft) {
        const XIOErrorHandler current = XSetIOErrorHandler(gPreviousIOErrorHandler.load());
        if (current != OnXIOError) {
            XSetIOErrorHandler(current);
            gIOErrorHandlerLeft = true;
        }
    }
    if (gErrorHandlerLeft || gIOErrorHandlerLeft)
        KeepLoaded();
}

} // namespace

X11Connection::X11Connection() = default;

X11Connection::~X11Connection() { Close(); }

bool X11Connection::Open() {
    if (mState)
        return true;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    mState = std::make_unique<X11ConnectionState>();
    mState->display = display;
    XSetIOErrorExitHandler(display, OnConnectionLost, mState.get());
    Watch(mState.get());
    return true;
}

void X11Connection::Close() {
    if (!mState)
        return;
    // Closing sends what is still queued and waits for the server, so errors may arrive
    // here: the connection stays watched until it is gone.
    XCloseDisplay(mState->display);
    Unwatch(mState.get());
    mState.reset();
}

Display* X11Connection::Get() const { return mState ? mState->display : nullptr; }

bool X11Connection::Failed() const { return mState && mState->failed.load(); }

bool X11Connection::Lost() const { return mState && mState->lost.load(); }

int X11Connection::FirstErrorCode() const { return mState ? mState->firstErrorCode.load() : 0; }

} // namespace iplug::igraphics
