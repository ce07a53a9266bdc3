#pragma once

// Shows regions of a cairo image surface in an X11 window: with XPutImage straight from the
// image's pixels when the window stores pixels the way cairo's image surfaces do, through
// cairo's X11 surface otherwise.

typedef struct _XDisplay Display;
typedef struct _XGC* GC;
typedef struct _cairo_surface cairo_surface_t;

namespace iplug::igraphics {

class X11Presenter {
public:
    X11Presenter() = default;
    X11Presenter(const X11Presenter&) = delete;
    X11Presenter& operator=(const X11Presenter&) = delete;
    ~X11Presenter() { Close(false); }

    // The window has the screen's default visual and depth, and a size in pixels.
    void Open(Display* display, unsigned long window, int pixelW, int pixelH);
    void SetSize(int pixelW, int pixelH);
    // Shows the image's pixels [left, right) x [top, bottom) at the same place in the window.
    void Present(cairo_surface_t* image, int left, int top, int right, int bottom);
    // Frees what drawing into the window needs. cairo keeps state for the whole connection in
    // its X11 surfaces' device; the last window of a connection finishes it, so that it is
    // freed while the connection is still open.
    void Close(bool finishDevice);

private:
    Display* mDisplay = nullptr;
    unsigned long mWindow = 0;
    void* mVisual = nullptr;
    GC mGC = nullptr;
    cairo_surface_t* mSurface = nullptr;
};

} // namespace iplug::igraphics
