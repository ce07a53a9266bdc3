#pragma once

#include "framework/graphics/icontrol.h"

// The update icon at the right end of the top strip: a click sends the version-check action
// (the plug-in then opens the version-check page). It keeps no value and always looks the
// same, apart from its second frame while hovered.
class IBUpdateControlVx : public iplug::igraphics::IControl, public iplug::igraphics::IBitmapBase {
public:
    IBUpdateControlVx(float x, float y, const iplug::igraphics::IBitmap& bitmap,
                      int clickAction = 59);

    void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    // The second click of a double click sends nothing.
    void OnMouseDblClick(float, float, const iplug::igraphics::IMouseMod&) override {}
    void Draw(iplug::igraphics::IGraphics& g) override;
    void SetValueFromDelegate(double, int) override {}

private:
    int mClickAction; // -1: none
};
