#pragma once

#include <string>

#include "framework/graphics/icontrol.h"

// A bitmap button showing an enumerated parameter's value; a click opens the value prompt
// (a popup of the parameter's display texts) and the chosen entry becomes the value.
// Popup buttons always sit at y = 69.
class IBPopupMenuVx : public iplug::igraphics::IControl, public iplug::igraphics::IBitmapBase {
public:
    static constexpr int kPopupY = 69;

    // y is ignored: every popup button starts at kPopupY.
    IBPopupMenuVx(int x, int y, int paramIdx, const iplug::igraphics::IBitmap& bitmap,
                  iplug::igraphics::IActionFunction actionFunc = nullptr);

    void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseWheel(float, float, const iplug::igraphics::IMouseMod&, float) override {}
    void OnMouseOver(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseOut() override;
    void OnRescale() override;
    void Draw(iplug::igraphics::IGraphics& g) override { DrawBitmapByValue(g, *this); }

    const std::string& GetBitmapName() const { return mBitmapName; }

private:
    std::string mBitmapName;
};
