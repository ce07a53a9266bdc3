#include "editor/ib_push_control_vx.h"

using namespace iplug::igraphics;

IBPushControlVx::IBPushControlVx(int x, int y, int paramIdx, const IBitmap& bitmap)
    : IBSwitchControl(static_cast<float>(x), static_cast<float>(y), bitmap, paramIdx) {}

void IBPushControlVx::OnMouseDown(float, float, const IMouseMod&) {
    SetValue(1.0);
    SetDirty(true);
}

void IBPushControlVx::OnMouseUp(float, float, const IMouseMod&) {
    SetValue(0.0);
    SetDirty(true);
}
