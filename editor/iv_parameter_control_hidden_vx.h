#pragma once

#include "framework/graphics/icontrol.h"

// An invisible control bound to a parameter, so that the parameter has a control that
// receives its value. Its rectangle is empty: the mouse never hits it.
class IVParameterControlHiddenVx : public iplug::igraphics::IControl {
public:
    explicit IVParameterControlHiddenVx(int paramIdx)
        : IControl(iplug::igraphics::IRECT(0.f, 0.f, 0.f, 0.f), paramIdx) {}
    void Draw(iplug::igraphics::IGraphics&) override {}
};
