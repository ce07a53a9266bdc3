#pragma once

#include "framework/graphics/igraphics_structs.h"

// Two-frame buttons show their second frame while a state is on (hovered, pressed), when the
// bitmap has a second frame.
inline int StateFrame(const iplug::igraphics::IBitmap& bitmap, bool on) {
    return on && bitmap.N() >= 2 ? 2 : 1;
}
