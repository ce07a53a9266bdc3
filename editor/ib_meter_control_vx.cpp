#include "editor/ib_meter_control_vx.h"

#include <cmath>

#include "framework/graphics/igraphics.h"

using namespace iplug::igraphics;

IBMeterControlVx::IBMeterControlVx(int x, int, const IBitmap& bitmap)
    : IBBitmapControlVx(x, kMeterY, bitmap) {}

void IBMeterControlVx::Draw(IGraphics& g) {
    const IRECT dest = mRECT.GetCentredInside(mBitmap.FW(), mBitmap.FH());
    float v = static_cast<float>(GetValue());
    if (!(v > 0.f))
        return; // 0, negatives and NaN show the background
    if (v > 1.f)
        v = 1.f;
    const float off = (1.f - v) * dest.H();
    g.DrawBitmap(mBitmap, IRECT(dest.L, dest.T + off, dest.R, dest.B), 0.f, std::trunc(off),
                 &mBlend);
}
