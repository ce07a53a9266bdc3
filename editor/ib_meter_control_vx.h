#pragma once

#include "editor/ib_bitmap_control_vx.h"

// A channel meter bar: the lower part of the bar bitmap, as high as the value (0 to 1), with
// the image staying in place. Bars always sit at y = 112.
class IBMeterControlVx : public IBBitmapControlVx {
public:
    static constexpr int kMeterY = 112;

    // y is ignored: every bar starts at kMeterY.
    IBMeterControlVx(int x, int y, const iplug::igraphics::IBitmap& bitmap);
    void Draw(iplug::igraphics::IGraphics& g) override;
};
