#pragma once

#include <string>

#include "framework/graphics/icontrol.h"

// The corner resizer: dragging scales the editor, a double click returns it to 100 %. Both
// reach the plug-in as editor actions (the scale reached, the reset).
class IBCornerResizerControlVx : public iplug::igraphics::ICornerResizerControl,
                                 public iplug::igraphics::IBitmapBase {
public:
    // The two further actions are accepted for the layout's call and not used.
    IBCornerResizerControlVx(const iplug::igraphics::IRECT& editorBounds,
                             const iplug::igraphics::IBitmap& bitmap, int rescaleAction = 66,
                             int resetAction = 67, int unusedAction1 = -1, int unusedAction2 = -1,
                             float offsetX = 0.f, float offsetY = 0.f);

    void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseDblClick(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void OnRescale() override;
    void OnResize() override;
    void Draw(iplug::igraphics::IGraphics& g) override;

    // The frame (1-based) drawn now: the second while hovered or resizing.
    int GetShownFrame() const;

private:
    std::string mBitmapName;
    int mRescaleAction;
    int mResetAction;
    float mOffsetX, mOffsetY;
};
