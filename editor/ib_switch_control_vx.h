#pragma once

#include "framework/graphics/icontrol.h"

// An on/off (or n-state) switch: each press steps to the next state and wraps to the first.
// Switches always sit at y = 69.
class IBSwitchControlVx : public iplug::igraphics::IBSwitchControl {
public:
    static constexpr int kSwitchY = 69;

    // y is ignored: every switch starts at kSwitchY.
    IBSwitchControlVx(int x, int y, int paramIdx, const iplug::igraphics::IBitmap& bitmap);
    void OnMouseUp(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
};
