#pragma once

#include "framework/graphics/icontrol.h"

// A value box: shows its parameter's display text and unit; dragging, the wheel and typing
// change the value. Nothing but the text is drawn (the frame is a bitmap behind it).
class IVParameterControlVx : public iplug::igraphics::IKnobControlBase {
public:
    IVParameterControlVx(const iplug::igraphics::IRECT& bounds, int paramIdx,
                         const iplug::igraphics::IText& text, double gearing);

    void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseUp(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseDrag(float x, float y, float dX, float dY,
                     const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseDblClick(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseWheel(float x, float y, const iplug::igraphics::IMouseMod& mod, float d) override;
    void Draw(iplug::igraphics::IGraphics& g) override;
    void SetValueFromUserInput(double value, int valIdx = 0) override;

    // The text the box shows: display text, then a blank and the unit when there is one.
    std::string GetShownText() const override;

private:
    double mDragValue = 0.0;  // unsnapped normalised value that a drag accumulates
    int mSavedMouseOver = -1; // mouse-over index when the typed-value prompt opened
};
