#include "editor/ib_popup_menu_vx.h"

#include "framework/graphics/igraphics.h"

using namespace iplug::igraphics;

IBPopupMenuVx::IBPopupMenuVx(int x, int, int paramIdx, const IBitmap& bitmap,
                             IActionFunction actionFunc)
    : IControl(IRECT(static_cast<float>(x), static_cast<float>(kPopupY),
                     static_cast<float>(x) + bitmap.FW(),
                     static_cast<float>(kPopupY) + bitmap.FH()),
               paramIdx, std::move(actionFunc)),
      IBitmapBase(bitmap), mBitmapName(bitmap.GetResourceName()) {
    DisablePrompt(false);
    SetMouseDblAsSingleClick(true);
}

void IBPopupMenuVx::OnMouseDown(float, float, const IMouseMod&) { PromptUserInput(mRECT, 0); }

void IBPopupMenuVx::OnMouseOver(float, float, const IMouseMod&) { SetDirty(false); }

void IBPopupMenuVx::OnMouseOut() { SetDirty(false); }

void IBPopupMenuVx::OnRescale() {
    if (IGraphics* g = GetUI()) {
        const IBitmap reloaded =
            g->LoadBitmap(mBitmapName.c_str(), mBitmap.N(), mBitmap.GetFramesAreHorizontal(),
                          g->GetScreenScale());
        if (reloaded.IsValid())
            mBitmap = reloaded;
    }
}
