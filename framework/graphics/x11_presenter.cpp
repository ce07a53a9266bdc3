/*
 * Copies a cairo image surface to an X window by one of two routes, chosen in Open. Where the
 * screen's pixel layout matches cairo's, a GC is made and Present hands the image memory straight
 * to Xlib; otherwise cairo paints through an Xlib surface and converts. Present does nothing
 * before Open or after Close.
 */
#include "framework/graphics/x11_presenter.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>
#include <cairo.h>

#include <algorithm>

namespace iplug::igraphics {

namespace {

// True when the visual's pixels are cairo's ARGB32 pixels without alpha: 24-bit true colour
// with red, green and blue in that order from the top byte, in the server's byte order that
// matches ours (x86-64 is little-endian).
bool TakesCairoPixels(Display* display, Visual* visual, int depth) {
    return visual != nullptr && visual->c_class == TrueColor && depth == 24 &&
           visual->red_mask == 0xFF0000 && visual->green_mask == 0x00FF00 &&
           visual->blue_mask == 0x0000FF && ImageByteOrder(display) == LSBFirst;
}

} // namespace

void X11Presenter::Open(Display* display, unsigned long window, int pixelW, int pixelH) {
    // Must come before mDisplay is replaced: an old GC is freed on the display it was made on.
    Close(false);
    mDisplay = display;
    mWindow = window;
    const int screen = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screen);
    mVisual = visual;
    if (TakesCairoPixels(display, visual, DefaultDepth(display, screen)))
        mGC = XCreateGC(display, window, 0, nullptr);
    else
        mSurface = cairo_xlib_surface_create(display, window, visual, pixelW, pixelH);
}

// Only cairo's surface needs telling, as it does not follow the window's size by itself.
void X11Presenter::SetSize(int pixelW, int pixelH) {
    if (mSurface)
        cairo_xlib_surface_set_size(mSurface, pixelW, pixelH);
}

void X11Presenter::Present(cairo_surface_t* image, int left, int top, int right, int bottom) {
    if ((!mGC && !mSurface) || !image)
        return;
    // Finishes cairo's pending drawing, so the pixel memory read below is up to date.
    cairo_surface_flush(image);
    const int bw = cairo_image_surface_get_width(image);
    const int bh = cairo_image_surface_get_height(image);
    left = std::clamp(left, 0, bw);
    top = std::clamp(top, 0, bh);
    // Clamping right against left keeps the width from going negative, which the unsigned cast
    // would turn into a huge number: left 50 and right 20 give a width of 0.
    right = std::clamp(right, left, bw);
    bottom = std::clamp(bottom, top, bh);
    if (mGC) {
        XImage* ximage = XCreateImage(mDisplay, static_cast<Visual*>(mVisual), 24, ZPixmap, 0,
                                      reinterpret_cast<char*>(cairo_image_surface_get_data(image)),
                                      static_cast<unsigned>(bw), static_cast<unsigned>(bh), 32,
                                      cairo_image_surface_get_stride(image));
        if (!ximage)
            return;
        XPutImage(mDisplay, mWindow, mGC, ximage, left, top, left, top,
                  static_cast<unsigned>(right - left), static_cast<unsigned>(bottom - top));
        // XDestroyImage frees whatever data still points to, so the pointer is cleared first.
        ximage->data = nullptr; // the pixels are the image surface's
        XDestroyImage(ximage);
        XFlush(mDisplay);
        return;
    }
    cairo_t* cr = cairo_create(mSurface);
    cairo_rectangle(cr, left, top, right - left, bottom - top);
    cairo_clip(cr);
    cairo_set_source_surface(cr, image, 0, 0);
    // SOURCE replaces the window's pixels instead of blending with them, so presenting a region
    // twice gives the same picture.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(mSurface);
    XFlush(mDisplay);
}

void X11Presenter::Close(bool finishDevice) {
    if (mGC)
        XFreeGC(mDisplay, mGC);
    mGC = nullptr;
    if (mSurface) {
        // The device is shared by cairo's surfaces on the display, so finishing it ends drawing
        // for them all. The extra reference keeps it alive after the surface is destroyed.
        cairo_device_t* device =
            finishDevice ? cairo_device_reference(cairo_surface_get_device(mSurface)) : nullptr;
        cairo_surface_finish(mSurface);
        cairo_surface_destroy(mSurface);
        mSurface = nullptr;
        if (device) {
            cairo_device_finish(device);
            cairo_device_destroy(device);
        }
    }
    mDisplay = nullptr;
    mWindow = 0;
    mVisual = nullptr;
}

} // namespace iplug::igraphics
