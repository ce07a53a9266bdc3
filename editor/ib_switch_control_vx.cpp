#include "editor/ib_switch_control_vx.h"

using namespace iplug::igraphics;

IBSwitchControlVx::IBSwitchControlVx(int x, int, int paramIdx, const IBitmap& bitmap)
    : IBSwitchControl(static_cast<float>(x), static_cast<float>(kSwitchY), bitmap, paramIdx) {}

void IBSwitchControlVx::OnMouseUp(float, float, const IMouseMod&) { SetDirty(false); }
