/*
 * Gives the control the size of one bitmap frame at the given position and leaves the choice of
 * frame to DrawBitmapByValue.
 */
#include "editor/ib_bitmap_control_vx.h"

using namespace iplug::igraphics;

IBBitmapControlVx::IBBitmapControlVx(int x, int y, const IBitmap& bitmap)
    : IControl(IRECT(static_cast<float>(x), static_cast<float>(y),
                     static_cast<float>(x) + bitmap.FW(), static_cast<float>(y) + bitmap.FH())),
      IBitmapBase(bitmap), mBitmapName(bitmap.GetResourceName()) {}

void IBBitmapControlVx::Draw(IGraphics& g) { DrawBitmapByValue(g, *this); }
