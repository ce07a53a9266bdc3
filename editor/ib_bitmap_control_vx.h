#pragma once

#include <string>

#include "framework/graphics/icontrol.h"

// A bitmap drawn by value (backgrounds, labels, value-box frames, clip lights). It takes mouse
// input but does nothing with it, so clicks on it reach no control below.
class IBBitmapControlVx : public iplug::igraphics::IControl, public iplug::igraphics::IBitmapBase {
public:
    IBBitmapControlVx(int x, int y, const iplug::igraphics::IBitmap& bitmap);

    void OnMouseDown(float, float, const iplug::igraphics::IMouseMod&) override {}
    void OnMouseUp(float, float, const iplug::igraphics::IMouseMod&) override {}
    void OnMouseDrag(float, float, float, float, const iplug::igraphics::IMouseMod&) override {}
    void OnMouseDblClick(float, float, const iplug::igraphics::IMouseMod&) override {}
    void OnMouseWheel(float, float, const iplug::igraphics::IMouseMod&, float) override {}
    void Draw(iplug::igraphics::IGraphics& g) override;

    const std::string& GetBitmapName() const { return mBitmapName; }

protected:
    std::string mBitmapName;
};
