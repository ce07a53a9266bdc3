#pragma once

// A connection to the X server whose errors never end the process.
//
// Xlib's error handlers belong to the whole process, and its defaults exit on the first error
// of any connection and on a lost connection. Inside a host that would end the host whenever
// its window is destroyed under an editor, or another client destroys or kills the editor's
// window. While connections of ours are open, our handlers are installed: an error or the loss
// of one of our connections is only recorded on it, for its owner to close it; the errors of
// every other connection go on to the handlers that were installed before ours. When the last
// of our connections closes, the earlier handlers are put back, unless another has been
// installed over ours since.

#include <memory>

typedef struct _XDisplay Display;

namespace iplug::igraphics {

struct X11ConnectionState;

class X11Connection {
public:
    X11Connection();
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    // Connects to the display that DISPLAY names. False when none can be reached.
    bool Open();
    // Closes the connection, a failed or lost one too. Errors that the closing brings (the
    // requests still queued are sent first) are recorded like any other.
    void Close();
    Display* Get() const;

    // True once an X error arrived for one of the connection's requests, or the connection
    // was lost. Xlib delivers errors while it reads from the server (XPending, XNextEvent,
    // XSync), so this is only up to date after one of those.
    bool Failed() const;
    // True once the server has closed the connection (its client killed, the server gone):
    // nothing sent on it arrives any more.
    bool Lost() const;
    // The code of the first X error (0 when none), for messages.
    int FirstErrorCode() const;

private:
    std::unique_ptr<X11ConnectionState> mState;
};

} // namespace iplug::igraphics
