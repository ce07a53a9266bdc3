#include "editor/iv_parameter_control_vx.h"

#include <algorithm>
#include <cmath>

#include "framework/graphics/igraphics.h"
#include "framework/iparam.h"

using namespace iplug::igraphics;

IVParameterControlVx::IVParameterControlVx(const IRECT& bounds, int paramIdx, const IText& text,
                                           double gearing)
    : IKnobControlBase(bounds, paramIdx, EDirection::Vertical, gearing) {
    mText = text;
    DisablePrompt(false);
}

void IVParameterControlVx::OnMouseDown(float, float, const IMouseMod& mod) {
    if (IGraphics* g = GetUI())
        g->HideMouseCursor(true, true);
    mDragValue = GetValue();
    if (mod.C)
        PromptUserInput(0);
}

void IVParameterControlVx::OnMouseUp(float, float, const IMouseMod&) {
    if (IGraphics* g = GetUI())
        g->HideMouseCursor(false);
}

void IVParameterControlVx::OnMouseDrag(float, float, float, float dY, const IMouseMod& mod) {
    if (mod.C)
        return;
    const double gearing = mod.S ? mGearing * 10.0 : mGearing;
    const double h = mTargetRECT.H();
    if (h <= 0.0 || gearing <= 0.0)
        return;
    mDragValue = std::clamp(mDragValue - dY / (h * gearing), 0.0, 1.0);
    double value = mDragValue;
    // A stepped parameter moves only when the accumulated drag crosses a step.
    if (const iplug::IParam* p = GetParam(); p && p->GetStepped()) {
        const double step = p->GetStep(), range = p->GetRange();
        if (step > 0.0 && range > 0.0) {
            double plain = mDragValue * range + p->GetMin();
            plain -= std::fmod(plain, step);
            value = (plain - p->GetMin()) / range;
        }
    }
    SetValue(value);
    SetDirty(true);
}

void IVParameterControlVx::OnMouseDblClick(float, float, const IMouseMod&) {
    if (!GetPromptEnabled())
        return;
    if (IGraphics* g = GetUI())
        mSavedMouseOver = g->GetMouseOver();
    PromptUserInput(0);
}

void IVParameterControlVx::SetValueFromUserInput(double value, int valIdx) {
    IGraphics* g = GetUI();
    const int current = g ? g->GetMouseOver() : -1;
    if (g)
        g->SetMouseOver(mSavedMouseOver);
    if (!(value == GetValue(valIdx))) {
        SetValue(value, valIdx);
        SetDirty(true, valIdx);
    }
    if (g)
        g->SetMouseOver(current);
}

void IVParameterControlVx::OnMouseWheel(float, float, const IMouseMod& mod, float d) {
    const double increment = mod.C ? 0.1 : (mod.S ? 0.001 : 0.01);
    double value = std::clamp(GetValue() + d * increment, 0.0, 1.0);
    // A stepped parameter moves one step per wheel event, whatever the size of d.
    if (const iplug::IParam* p = GetParam(); p && p->GetStepped() && d != 0.f) {
        const double step = p->GetStep(), range = p->GetRange();
        if (step > 0.0 && range > 0.0) {
            double plain = GetValue() * range + p->GetMin();
            plain += d > 0.f ? step : -step;
            plain = std::clamp(plain, p->GetMin(), p->GetMax());
            plain = std::round(plain * 1000.0) / 1000.0;
            value = (plain - p->GetMin()) / range;
        }
    }
    SetValue(value);
    SetDirty(true);
}

std::string IVParameterControlVx::GetShownText() const {
    const iplug::IParam* p = GetParam();
    if (!p)
        return {};
    std::string text = p->GetDisplayString(p->Value(), true);
    if (*p->GetLabel()) {
        text += " ";
        text += p->GetLabel();
    }
    return text;
}

void IVParameterControlVx::Draw(IGraphics& g) {
    const std::string text = GetShownText();
    if (!text.empty())
        g.DrawText(mText, text.c_str(), mRECT, &mBlend);
}
