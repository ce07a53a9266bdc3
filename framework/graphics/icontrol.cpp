/*
 * Implements the controls' value handling and their default reactions to the mouse. User input
 * changes a normalised value and then calls SetDirty(true), which passes it to the editor delegate
 * for bound parameters and runs the action function; values from the plug-in side take
 * SetDirty(false) and only cause a redraw. The delegate is reached through the graphics context,
 * so until SetAttachment has set one, a control keeps its values but informs nobody except its
 * action function.
 */
#include "framework/graphics/icontrol.h"

#include <cmath>

#include "framework/editor_delegate.h"
#include "framework/graphics/igraphics.h"
#include "framework/iparam.h"

namespace iplug::igraphics {

// The braces give mParamIdx one element holding paramIdx, which matches the single 0.0 in mVals.
// NVals goes by mVals alone, so a subclass that adds values has to grow both vectors together.
IControl::IControl(const IRECT& bounds, int paramIdx, IActionFunction actionFunc)
    : mRECT(bounds), mTargetRECT(bounds), mParamIdx{paramIdx}, mActionFunc(std::move(actionFunc)) {}

void IControl::OnMouseDown(float, float, const IMouseMod&) {}
void IControl::OnMouseUp(float, float, const IMouseMod&) {}
void IControl::OnMouseDrag(float, float, float, float, const IMouseMod&) {}
void IControl::OnMouseDblClick(float, float, const IMouseMod&) {}
void IControl::OnMouseWheel(float, float, const IMouseMod&, float) {}

void IControl::OnMouseOver(float, float, const IMouseMod&) {
    if (!mMouseIsOver) {
        mMouseIsOver = true;
        SetDirty(false);
    }
}

void IControl::OnMouseOut() {
    if (mMouseIsOver) {
        mMouseIsOver = false;
        SetDirty(false);
    }
}

void IControl::OnPopupMenuSelection(IPopupMenu* menu, int valIdx) {
    const IParam* param = GetParam(valIdx);
    if (!menu || !param || menu->GetChosenItemIdx() < 0)
        return;
    double value = 0.0;
    // The item index selects a display text, whose plain value is normalised before it is stored;
    // an index without a text changes nothing.
    if (!param->GetDisplayTextAtIdx(menu->GetChosenItemIdx(), &value))
        return;
    SetValueFromUserInput(param->ToNormalized(value), valIdx);
}

void IControl::OnTextEntryCompletion(const char* str, int valIdx) {
    const IParam* param = GetParam(valIdx);
    double value = 0.0;
    if (param && str && param->StringToValue(str, value))
        SetValueFromUserInput(param->ToNormalized(value), valIdx);
}

void IControl::SetValueFromUserInput(double value, int valIdx) {
    SetValue(value, valIdx);
    SetDirty(true, valIdx);
}

void IControl::SetValueFromDelegate(double value, int valIdx) {
    // An unchanged value asks for no redraw. SetDirty(false) keeps a new one from being sent back
    // to the delegate it came from.
    if (GetValue(valIdx) != value) {
        SetValue(value, valIdx);
        SetDirty(false);
    }
}

void IControl::SetDirty(bool triggerAction, int valIdx) {
    mDirty = true;
    if (!triggerAction)
        return;
    if (IEditorDelegate* delegate = GetDelegate()) {
        for (int v = 0; v < NVals(); ++v) {
            // kNoValIdx hands on every value, a specific index just that one. Unbound values and
            // indexes past the delegate's parameters are skipped.
            if (valIdx != kNoValIdx && v != valIdx)
                continue;
            const int paramIdx = GetParamIdx(v);
            if (paramIdx > kNoParameter && paramIdx < delegate->NParams())
                delegate->SendParameterValueFromUI(paramIdx, GetValue(v));
        }
    }
    // Runs once per call, however many values were sent, and also for a control without a
    // parameter.
    if (mActionFunc)
        mActionFunc(this);
}

double IControl::GetValue(int valIdx) const {
    return valIdx >= 0 && valIdx < NVals() ? mVals[static_cast<size_t>(valIdx)] : 0.0;
}

void IControl::SetValue(double value, int valIdx) {
    if (valIdx >= 0 && valIdx < NVals())
        mVals[static_cast<size_t>(valIdx)] = value;
}

int IControl::GetParamIdx(int valIdx) const {
    return valIdx >= 0 && valIdx < NVals() ? mParamIdx[static_cast<size_t>(valIdx)] : kNoParameter;
}

void IControl::SetParamIdx(int paramIdx, int valIdx) {
    if (valIdx >= 0 && valIdx < NVals())
        mParamIdx[static_cast<size_t>(valIdx)] = paramIdx;
}

const IParam* IControl::GetParam(int valIdx) const {
    IEditorDelegate* delegate = GetDelegate();
    const int paramIdx = GetParamIdx(valIdx);
    if (!delegate || paramIdx <= kNoParameter || paramIdx >= delegate->NParams())
        return nullptr;
    return delegate->GetParam(paramIdx);
}

// Every call marks the control for redrawing, also one that leaves it as it was.
void IControl::Hide(bool hide) {
    mHide = hide;
    // A hidden control would otherwise reappear highlighted if no OnMouseOut reaches it.
    if (hide)
        mMouseIsOver = false;
    SetDirty(false);
}

void IControl::PromptUserInput(int valIdx) { PromptUserInput(mRECT, valIdx); }

void IControl::PromptUserInput(const IRECT& bounds, int valIdx) {
    if (mDisablePrompt || !mGraphics || GetParamIdx(valIdx) <= kNoParameter)
        return;
    mGraphics->PromptUserInput(*this, bounds, valIdx);
}

IEditorDelegate* IControl::GetDelegate() const {
    return mGraphics ? mGraphics->GetDelegate() : nullptr;
}

void IControl::SetAttachment(IGraphics* g, int tag, const char* group) {
    mGraphics = g;
    mTag = tag;
    mGroup = group ? group : "";
}

int IBitmapBase::FrameForValue(int nFrames, double value) {
    if (nFrames <= 1)
        return 1;
    // Rounds to the nearest step: with 5 frames, 0.5 gives trunc(2.5) = 2 and so frame 3, and 1.0
    // gives frame 5.
    const double k = std::trunc((nFrames - 1) * value + 0.5);
    if (!(k >= 0.0)) // NaN and negatives give the first frame
        return 1;
    // The limit is tested while k is still a double, since converting one too large for int is
    // undefined.
    return k >= nFrames - 1 ? nFrames : 1 + static_cast<int>(k);
}

void IBitmapBase::DrawBitmapByValue(IGraphics& g, const IControl& c) const {
    g.DrawBitmapFrame(mBitmap, c.GetRECT(), FrameForValue(mBitmap.N(), c.GetValue()),
                      &c.GetBlend());
}

IKnobControlBase::IKnobControlBase(const IRECT& bounds, int paramIdx, EDirection direction,
                                   double gearing)
    : IControl(bounds, paramIdx), mDirection(direction), mGearing(gearing) {}

void IKnobControlBase::OnMouseDown(float, float, const IMouseMod&) {
    mMouseDown = true;
    // The gesture is opened only for a bound parameter. OnMouseUp closes it under the same test,
    // so the binding should not change in between.
    if (IEditorDelegate* d = GetDelegate(); d && GetParam())
        d->BeginInformHostOfParamChangeFromUI(GetParamIdx());
}

void IKnobControlBase::OnMouseUp(float, float, const IMouseMod&) {
    // A release without a press on this control must not end a gesture that was never begun.
    if (!mMouseDown)
        return;
    mMouseDown = false;
    if (IEditorDelegate* d = GetDelegate(); d && GetParam())
        d->EndInformHostOfParamChangeFromUI(GetParamIdx());
}

void IKnobControlBase::OnMouseDrag(float, float, float dX, float dY, const IMouseMod& mod) {
    const double size = mDirection == EDirection::Vertical ? mTargetRECT.H() : mTargetRECT.W();
    const double delta = mDirection == EDirection::Vertical ? -dY : dX;
    const double gearing = mod.S ? mGearing * 10.0 : mGearing;
    if (size <= 0.0)
        return;
    // Dragging size * gearing units covers the whole range. On a knob 50 high with gearing 4 that
    // is 200 units, so 20 upwards (dY = -20) adds 0.1; with mod.S it is 2000 units and the same
    // drag adds 0.01.
    SetValue(std::clamp(GetValue() + delta / (size * gearing), 0.0, 1.0));
    SetDirty(true);
}

void IKnobControlBase::OnMouseWheel(float, float, const IMouseMod& mod, float d) {
    const double step = mod.C ? 0.1 : (mod.S ? 0.001 : 0.01);
    SetValue(std::clamp(GetValue() + d * step, 0.0, 1.0));
    SetDirty(true);
}

ITextControl::ITextControl(const IRECT& bounds, const char* str, const IText& text,
                           const IColor& bgColor)
    : IControl(bounds), mStr(str ? str : ""), mBGColor(bgColor) {
    mText = text;
    mIgnoreMouse = true;
}

void ITextControl::Draw(IGraphics& g) {
    if (mBGColor.A > 0)
        g.FillRect(mBGColor, mRECT, &mBlend);
    if (!mStr.empty())
        g.DrawText(mText, mStr.c_str(), mRECT, &mBlend);
}

void ITextControl::SetStr(const char* str) {
    const char* s = str ? str : "";
    if (mStr != s) {
        mStr = s;
        SetDirty(false);
    }
}

IBSwitchControl::IBSwitchControl(float x, float y, const IBitmap& bitmap, int paramIdx)
    : IControl(IRECT(x, y, x + bitmap.FW(), y + bitmap.FH()), paramIdx), IBitmapBase(bitmap) {}

void IBSwitchControl::OnMouseDown(float, float, const IMouseMod&) {
    const int n = NStates();
    // With 3 states the step is 0.5, so clicks go 0, 0.5, 1 and back to 0. A single state would
    // make the divisor zero, hence the fixed step of 1 below 2 states.
    double value = GetValue() + (n >= 2 ? 1.0 / (n - 1) : 1.0);
    // 1.001, not 1.0: the sum of n - 1 steps of 1 / (n - 1) may land a hair above 1.
    if (value > 1.001)
        value = 0.0;
    SetValue(value);
    SetDirty(true);
}

ICornerResizerControl::ICornerResizerControl(const IRECT& graphicsBounds, float size)
    : IControl(IRECT(graphicsBounds.R - size, graphicsBounds.B - size, graphicsBounds.R,
                     graphicsBounds.B)),
      mSize(size) {}

void ICornerResizerControl::OnMouseDown(float, float, const IMouseMod&) {
    if (IGraphics* g = GetUI())
        g->SetResizingInProcess(true);
}

void ICornerResizerControl::OnMouseDblClick(float, float, const IMouseMod&) {
    // Width and height are passed back as they are, so only the scale returns to 1.
    if (IGraphics* g = GetUI())
        g->Resize(g->Width(), g->Height(), 1.f);
}

void ICornerResizerControl::OnMouseOver(float x, float y, const IMouseMod& mod) {
    if (IGraphics* g = GetUI())
        g->SetMouseCursor(ECursor::Hand);
    // The base call keeps mMouseIsOver up to date, which Draw uses to pick the lighter colour.
    IControl::OnMouseOver(x, y, mod);
}

void ICornerResizerControl::OnMouseOut() {
    if (IGraphics* g = GetUI())
        g->SetMouseCursor(ECursor::Arrow);
    IControl::OnMouseOut();
}

void ICornerResizerControl::OnRescale() {
    if (IGraphics* g = GetUI()) {
        const IRECT b = g->GetBounds();
        // Puts the square back into the lower-right corner of the current bounds at its set size,
        // with both rectangles moved together.
        mRECT = mTargetRECT = IRECT(b.R - mSize, b.T + b.H() - mSize, b.R, b.B);
    }
}

void ICornerResizerControl::Draw(IGraphics& g) {
    const IColor c = mMouseIsOver ? IColor(255, 220, 220, 220) : IColor(255, 120, 120, 120);
    g.FillRect(c, IRECT(mRECT.L + mSize * 0.5f, mRECT.B - 2.f, mRECT.R, mRECT.B));
    g.FillRect(c, IRECT(mRECT.R - 2.f, mRECT.T + mSize * 0.5f, mRECT.R, mRECT.B));
}

} // namespace iplug::igraphics
