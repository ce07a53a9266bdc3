#pragma once

// A font registered with a graphics context: the cairo face made from the module's TrueType
// data, and the metrics that turn a text style's size (the line height) into an em size.
// Private to the graphics layer.

#include <cairo.h>

#include "framework/graphics/igraphics.h"

namespace iplug::igraphics {

struct IGraphics::FontRecord {
    cairo_font_face_t* face = nullptr;
    double ascent = 0.8;  // per line height
    double descent = 0.2; // per line height
    double emPerHeight = 1.0;

    ~FontRecord() {
        if (face)
            cairo_font_face_destroy(face);
    }
};

} // namespace iplug::igraphics
