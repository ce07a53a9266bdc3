#pragma once

// The control base of the graphics layer and the small bases that the editor's controls
// build on: bitmap drawing by value, knob-style dragging, text display, bitmap switches and
// the corner resizer.

#include <functional>
#include <string>
#include <vector>

#include "framework/graphics/igraphics_structs.h"

namespace iplug {
class IEditorDelegate;
class IParam;
} // namespace iplug

namespace iplug::igraphics {

class IGraphics;
class IControl;

using IActionFunction = std::function<void(IControl*)>;

class IControl {
public:
    explicit IControl(const IRECT& bounds, int paramIdx = kNoParameter,
                      IActionFunction actionFunc = nullptr);
    IControl(const IControl&) = delete;
    IControl& operator=(const IControl&) = delete;
    virtual ~IControl() = default;

    // Mouse handlers; positions are design units. The defaults do nothing.
    virtual void OnMouseDown(float x, float y, const IMouseMod& mod);
    virtual void OnMouseUp(float x, float y, const IMouseMod& mod);
    virtual void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod);
    virtual void OnMouseDblClick(float x, float y, const IMouseMod& mod);
    virtual void OnMouseWheel(float x, float y, const IMouseMod& mod, float d);
    // The defaults keep the mouse-over flag and redraw when the control is hovered.
    virtual void OnMouseOver(float x, float y, const IMouseMod& mod);
    virtual void OnMouseOut();

    // Called later with the menu that a popup of this control chose from (nullptr when the
    // popup was dismissed). The default sets the value of a parameter's value popup.
    virtual void OnPopupMenuSelection(IPopupMenu* menu, int valIdx);
    // Called when the text entry of this control is confirmed.
    virtual void OnTextEntryCompletion(const char* str, int valIdx);
    // A value (normalised) that the user typed or picked: set it and hand it on.
    virtual void SetValueFromUserInput(double value, int valIdx = 0);
    // A value (normalised) sent by the plug-in side; the control redraws without acting.
    virtual void SetValueFromDelegate(double value, int valIdx = 0);

    virtual void Draw(IGraphics& g) = 0;
    // The editor's scale changed (or a scale drag ended).
    virtual void OnRescale() {}
    // The editor's size changed.
    virtual void OnResize() {}
    virtual void OnAttached() {}
    virtual bool IsHit(float x, float y) const { return mRECT.Contains(x, y); }
    // The text the control shows (a label, a read-out, a value, a name); empty for one that
    // shows none.
    virtual std::string GetShownText() const { return {}; }

    // Marks the control for redrawing; with triggerAction the values are handed to the bound
    // parameters (through the editor delegate) and the action function runs.
    virtual void SetDirty(bool triggerAction = true, int valIdx = kNoValIdx);
    bool IsDirty() const { return mDirty; }
    void ClearDirty() { mDirty = false; }

    int NVals() const { return static_cast<int>(mVals.size()); }
    double GetValue(int valIdx = 0) const;
    void SetValue(double value, int valIdx = 0);
    int GetParamIdx(int valIdx = 0) const;
    void SetParamIdx(int paramIdx, int valIdx = 0);
    // The bound parameter, nullptr without one or without an editor delegate.
    const IParam* GetParam(int valIdx = 0) const;

    const IRECT& GetRECT() const { return mRECT; }
    void SetRECT(const IRECT& r) { mRECT = r; }
    const IRECT& GetTargetRECT() const { return mTargetRECT; }
    void SetTargetRECT(const IRECT& r) { mTargetRECT = r; }
    void SetTargetAndDrawRECTs(const IRECT& r) { mRECT = mTargetRECT = r; }

    void SetTooltip(const char* text) { mTooltip = text ? text : ""; }
    const char* GetTooltip() const { return mTooltip.c_str(); }
    // Hides or shows the control; marks it for redrawing either way.
    virtual void Hide(bool hide);
    bool IsHidden() const { return mHide; }
    bool GetMouseIsOver() const { return mMouseIsOver; }
    bool GetIgnoreMouse() const { return mIgnoreMouse; }
    void SetIgnoreMouse(bool ignore) { mIgnoreMouse = ignore; }
    bool GetMouseDblAsSingleClick() const { return mDblAsSingleClick; }
    void SetMouseDblAsSingleClick(bool single) { mDblAsSingleClick = single; }
    // The value prompt (text entry or value popup) is off until a control turns it on.
    void DisablePrompt(bool disable) { mDisablePrompt = disable; }
    bool GetPromptEnabled() const { return !mDisablePrompt; }
    // Opens the value prompt for a value: a popup of display texts for a parameter that has
    // them, else a text entry over the control.
    void PromptUserInput(int valIdx = 0);
    void PromptUserInput(const IRECT& bounds, int valIdx = 0);

    const IText& GetText() const { return mText; }
    void SetText(const IText& text) { mText = text; }
    const IBlend& GetBlend() const { return mBlend; }
    void SetBlend(const IBlend& blend) { mBlend = blend; }
    void SetActionFunction(IActionFunction f) { mActionFunc = std::move(f); }

    int GetTag() const { return mTag; }
    const std::string& GetGroup() const { return mGroup; }

    IGraphics* GetUI() const { return mGraphics; }
    IEditorDelegate* GetDelegate() const;

private:
    friend class IGraphics;
    void SetAttachment(IGraphics* g, int tag, const char* group);

protected:
    IRECT mRECT;
    IRECT mTargetRECT;
    std::vector<double> mVals{0.0};
    std::vector<int> mParamIdx{kNoParameter};
    std::string mTooltip;
    bool mHide = false;
    bool mMouseIsOver = false;
    bool mDirty = true;
    bool mIgnoreMouse = false;
    bool mDblAsSingleClick = false;
    bool mDisablePrompt = true;
    IText mText;
    IBlend mBlend;
    IActionFunction mActionFunc;
    IGraphics* mGraphics = nullptr;
    int mTag = kNoTag;
    std::string mGroup;

private:
    // The area (design units) that the control's last drawing covered, which may reach beyond
    // its rectangle; kept by the graphics context.
    IRECT mDrawnRECT;
    // Set by the graphics context while it redraws the control after a change.
    bool mRedrawPending = false;
};

// Mix-in for controls drawn from a bitmap, one frame per value step.
class IBitmapBase {
public:
    explicit IBitmapBase(const IBitmap& bitmap) : mBitmap(bitmap) {}
    virtual ~IBitmapBase() = default;

    // Frame 1 + trunc((N - 1) * value + 0.5), limited to 1 .. N, centred in the rectangle.
    void DrawBitmapByValue(IGraphics& g, const IControl& c) const;
    // The frame (1-based) drawn for a value.
    static int FrameForValue(int nFrames, double value);
    const IBitmap& GetBitmap() const { return mBitmap; }

protected:
    IBitmap mBitmap;
};

enum class EDirection { Vertical, Horizontal };

// Base of controls that change their value by dragging.
class IKnobControlBase : public IControl {
public:
    IKnobControlBase(const IRECT& bounds, int paramIdx = kNoParameter,
                     EDirection direction = EDirection::Vertical, double gearing = 4.0);
    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    void OnMouseUp(float x, float y, const IMouseMod& mod) override;
    void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
    void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;

protected:
    EDirection mDirection;
    double mGearing;
    bool mMouseDown = false;
};

// Shows a line of text; ignores the mouse, so clicks reach the controls below.
class ITextControl : public IControl {
public:
    ITextControl(const IRECT& bounds, const char* str = "", const IText& text = IText(),
                 const IColor& bgColor = COLOR_TRANSPARENT);
    void Draw(IGraphics& g) override;
    virtual void SetStr(const char* str);
    const char* GetStr() const { return mStr.c_str(); }
    std::string GetShownText() const override { return mStr; }

protected:
    std::string mStr;
    IColor mBGColor;
};

// A bitmap switch with one state per bitmap frame.
class IBSwitchControl : public IControl, public IBitmapBase {
public:
    IBSwitchControl(float x, float y, const IBitmap& bitmap, int paramIdx = kNoParameter);
    void Draw(IGraphics& g) override { DrawBitmapByValue(g, *this); }
    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    int NStates() const { return mBitmap.N(); }
};

// A square in the lower-right corner that scales (or sizes) the editor when dragged.
class ICornerResizerControl : public IControl {
public:
    ICornerResizerControl(const IRECT& graphicsBounds, float size);
    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;
    void OnMouseOver(float x, float y, const IMouseMod& mod) override;
    void OnMouseOut() override;
    void OnRescale() override;
    void Draw(IGraphics& g) override;

protected:
    float mSize;
};

} // namespace iplug::igraphics
