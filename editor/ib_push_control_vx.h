#pragma once

#include "framework/graphics/icontrol.h"

// A momentary button: its parameter is 1 while pressed and 0 after the release.
class IBPushControlVx : public iplug::igraphics::IBSwitchControl {
public:
    IBPushControlVx(int x, int y, int paramIdx, const iplug::igraphics::IBitmap& bitmap);
    void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseUp(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
};
