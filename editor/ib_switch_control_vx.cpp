#include "editor/ib_switch_control_vx.h"

using namespace iplug::igraphics;

IBSwitchControlVx::IBSwitchControlVx(int x, int, int paramIdx, const IBitmap& bitmap)
    : IBSwitchControl(static_cast<float>(x), static_cast<float>(kSwitchY), bitmap, paramIdx) {}

void IBSwitchControlVx::OnMouseDown(float, float, const IMouseMod&) {
    const int n = NStates();
    const double value = GetValue() + (n >= 2 ? 1.0 / (n - 1) : 1.0);
    SetValue(value);
    // 1.001, not 1.0: the sum of n - 1 steps of 1 / (n - 1) may land a hair above 1.
    if (value > 1.001)
        SetValue(0.0);
    SetDirty(true);
}

void IBSwitchControlVx::OnMouseUp(float, float, const IMouseMod&) { SetDirty(false); }
