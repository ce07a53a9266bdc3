#pragma once

#include "framework/graphics/icontrol.h"

// An invisible click area: any click sends its editor action to the plug-in.
class IVClickControlHiddenMenuVx : public iplug::igraphics::IControl {
public:
    explicit IVClickControlHiddenMenuVx(const iplug::igraphics::IRECT& bounds, int clickAction = 60)
        : IControl(bounds), mClickAction(clickAction) {}
    void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void Draw(iplug::igraphics::IGraphics&) override {}

private:
    int mClickAction; // -1: none
};
