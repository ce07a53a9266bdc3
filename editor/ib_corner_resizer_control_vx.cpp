/*
 * Keeps a resize handle in the editor's bottom right corner and turns its gestures into editor
 * actions. A mouse press starts scaling in the graphics context, OnRescale reports the new scale
 * through the delegate, and OnResize moves the handle to the new corner.
 */
#include "editor/ib_corner_resizer_control_vx.h"

#include <algorithm>

#include "framework/editor_delegate.h"
#include "framework/graphics/igraphics.h"
#include "framework/plug_config.h"

using namespace iplug::igraphics;

IBCornerResizerControlVx::IBCornerResizerControlVx(const IRECT& editorBounds, const IBitmap& bitmap,
                                                   int rescaleAction, int resetAction, int, int,
                                                   float offsetX, float offsetY)
    : ICornerResizerControl(editorBounds, bitmap.W()), IBitmapBase(bitmap),
      mBitmapName(bitmap.GetResourceName()), mRescaleAction(rescaleAction),
      mResetAction(resetAction), mOffsetX(offsetX), mOffsetY(offsetY) {}

void IBCornerResizerControlVx::OnMouseDown(float, float, const IMouseMod&) {
    if (IGraphics* g = GetUI()) {
        // The in-process flag also feeds GetShownFrame, so the second frame stays on when the
        // pointer leaves the handle during a drag.
        g->SetResizeMode(EUIResizerMode::Scale);
        g->SetResizingInProcess(true);
    }
}

void IBCornerResizerControlVx::OnMouseDblClick(float, float, const IMouseMod&) {
    if (IGraphics* g = GetUI())
        g->SetResizeMode(EUIResizerMode::Scale);
    if (iplug::IEditorDelegate* d = GetDelegate())
        d->OnParamChangeUI(mResetAction, iplug::kUI);
}

void IBCornerResizerControlVx::OnRescale() {
    if (iplug::IEditorDelegate* d = GetDelegate())
        d->OnParamChangeUI(mRescaleAction, iplug::kUI);
}

void IBCornerResizerControlVx::OnResize() {
    if (IGraphics* g = GetUI()) {
        const float w = static_cast<float>(g->Width()), h = static_cast<float>(g->Height());
        const float s = mBitmap.W();
        // The drawing and mouse rectangles move together. In a 616 by 352 editor, a bitmap 16 wide
        // covers 600, 336 to 616, 352.
        mRECT = mTargetRECT = IRECT(w - s, h - s, w, h);
    }
}

int IBCornerResizerControlVx::GetShownFrame() const {
    const bool resizing = GetUI() && GetUI()->GetResizingInProcess();
    // The cap keeps a one-frame bitmap on frame 1, even while hovered.
    return std::min(mMouseIsOver || resizing ? 2 : 1, std::max(1, mBitmap.N()));
}

void IBCornerResizerControlVx::Draw(IGraphics& g) {
    const int frame = GetShownFrame();
    const int n = std::max(1, mBitmap.N());
    const float srcX = mBitmap.GetFramesAreHorizontal() ? (frame - 1) * mBitmap.W() / n : 0.f;
    const float srcY = mBitmap.GetFramesAreHorizontal() ? 0.f : (frame - 1) * mBitmap.H() / n;
    // The offset shifts only the picture; mRECT itself stays in the corner.
    g.DrawBitmap(mBitmap, mRECT.GetTranslated(mOffsetX, mOffsetY), srcX, srcY, &mBlend);
}
