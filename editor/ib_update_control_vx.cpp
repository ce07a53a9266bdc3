#include "editor/ib_update_control_vx.h"

#include "editor/bitmap_frames.h"
#include "editor/editor_action.h"
#include "framework/graphics/igraphics.h"

using namespace iplug::igraphics;

IBUpdateControlVx::IBUpdateControlVx(float x, float y, const IBitmap& bitmap, int clickAction)
    : IControl(IRECT(x, y, x + bitmap.FW(), y + bitmap.FH())), IBitmapBase(bitmap),
      mClickAction(clickAction) {
    SetTooltip("Click to check for updates");
}

void IBUpdateControlVx::OnMouseDown(float, float, const IMouseMod&) {
    SendEditorAction(*this, mClickAction);
}

void IBUpdateControlVx::Draw(IGraphics& g) {
    g.DrawBitmapFrame(mBitmap, mRECT, StateFrame(mBitmap, mMouseIsOver), &mBlend);
}
