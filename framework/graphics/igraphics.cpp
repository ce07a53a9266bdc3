// The graphics context: its life cycle, the controls it owns, mouse and key input, size and
// scale, and the frames that redraw the dirty region into the back buffer.
#include "framework/graphics/igraphics.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "framework/graphics/font_record.h"
#include "framework/output_file.h"

namespace iplug::igraphics {

// ---------------------------------------------------------------------------------------------
// Life cycle and controls

IGraphics::IGraphics(iplug::IEditorDelegate& delegate, int w, int h, int fps, float scale)
    : mDelegate(&delegate), mWidth(w), mHeight(h), mFPS(fps > 0 ? fps : 60),
      mDrawScale(scale > 0.f ? scale : 1.f), mOwnerThread(std::this_thread::get_id()) {
    // A negative count becomes zero here, so the size conversions below cannot wrap. The number of
    // slots is fixed for the life of the context: a value sent from another thread for an index
    // beyond it is dropped.
    mNParkSlots = std::max(0, delegate.NParams());
    mParkedValues = std::make_unique<std::atomic<double>[]>(static_cast<size_t>(mNParkSlots));
    mParked = std::make_unique<std::atomic<bool>[]>(static_cast<size_t>(mNParkSlots));
    for (int i = 0; i < mNParkSlots; ++i) {
        mParkedValues[static_cast<size_t>(i)].store(0.0, std::memory_order_relaxed);
        mParked[static_cast<size_t>(i)].store(false, std::memory_order_relaxed);
    }
    mFontOptions = cairo_font_options_create();
    cairo_font_options_set_antialias(mFontOptions, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(mFontOptions, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(mFontOptions, CAIRO_HINT_METRICS_ON);
    mInvalid = GetBounds();
    CreateBackBuffer();
}

IGraphics::~IGraphics() {
    // Runs first, while the members it resets are all alive. The platform subclass is already
    // destroyed at this point, so a PlatformMenusChanged reached from here is the empty base
    // version.
    RemoveAllControls();
    if (mBackBuffer)
        cairo_surface_destroy(mBackBuffer);
    cairo_font_options_destroy(mFontOptions);
}

// Rounds up so that a fractional size still has pixels for its last row and column: a width of 301
// at scale 1.5 gives 451.5, so 452 pixels. The lower limit of 1 covers a zero size. The new
// surface starts blank, hence the whole editor becomes invalid.
void IGraphics::CreateBackBuffer() {
    if (mBackBuffer)
        cairo_surface_destroy(mBackBuffer);
    const int pw = std::max(1, static_cast<int>(std::ceil(mWidth * mDrawScale)));
    const int ph = std::max(1, static_cast<int>(std::ceil(mHeight * mDrawScale)));
    mBackBuffer = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
    mInvalid = GetBounds();
}

bool IGraphics::AttachControl(IControl* control, int tag, const char* group) {
    if (!control)
        return false;
    // kNoTag is exempt, so any number of untagged controls can coexist. On a duplicate tag the
    // control is deleted, and the caller must not use its pointer after a false result.
    if (tag != kNoTag && GetControlWithTag(tag)) {
        delete control;
        return false;
    }
    control->SetAttachment(this, tag, group);
    // The control is listed and counted before OnAttached, so that from there it can already find
    // itself through GetControlIdx or GetControlWithTag.
    mControls.emplace_back(control);
    // Pairs with the acquire load in NControls, which other threads may call. That covers the
    // count alone; the vector itself belongs to the editor's thread.
    mNControls.store(static_cast<int>(mControls.size()), std::memory_order_release);
    control->OnAttached();
    control->SetDirty(false);
    return true;
}

void IGraphics::AttachCornerResizer(ICornerResizerControl* control, EUIResizerMode mode, bool) {
    // The resizer is kept outside mControls: it has no index, does not count in NControls and is
    // not found by tag. Passing null removes the present one, though the mode is still stored.
    mCornerResizer.reset(control);
    mResizeMode = mode;
    if (!control)
        return;
    control->SetAttachment(this, kNoTag, "");
    control->OnAttached();
    control->OnRescale();
    control->OnResize();
    control->SetDirty(false);
}

void IGraphics::AttachPopupMenuControl(const IText& text, const IRECT&) { mPopupText = text; }

void IGraphics::RemoveAllControls() {
    // The dialog's completion and an opener's report may belong to a control.
    CloseFileDialog();
    ReleaseOpeners();
    // Read before the state is reset, because the platform is told afterwards, when NPopupLevels
    // already gives 0.
    const bool menuOpen = IsPopupMenuOpen();
    mPopup = PopupState();
    if (menuOpen)
        PlatformMenusChanged();
    mEntry = EntryState();
    mMsgBox = MsgBoxState();
    // These are plain pointers into mControls, so they are cleared before the controls they point
    // to are destroyed.
    mMouseCapture = nullptr;
    mMouseOverControl = nullptr;
    mMouseOverIdx = -1;
    // The count drops before the vector is emptied: a control that calls GetControl from its
    // destructor then gets nullptr instead of an element of a vector being cleared.
    mNControls.store(0, std::memory_order_release);
    mControls.clear();
    mCornerResizer.reset();
    mInvalid = GetBounds();
}

IControl* IGraphics::GetControl(int idx) const {
    return idx >= 0 && idx < NControls() ? mControls[static_cast<size_t>(idx)].get() : nullptr;
}

IControl* IGraphics::GetControlWithTag(int tag) const {
    if (tag == kNoTag)
        return nullptr;
    for (const auto& c : mControls)
        if (c->GetTag() == tag)
            return c.get();
    return nullptr;
}

int IGraphics::GetControlIdx(const IControl* control) const {
    for (int i = 0; i < NControls(); ++i)
        if (mControls[static_cast<size_t>(i)].get() == control)
            return i;
    return -1;
}

// The callback must not attach or remove controls, since that would invalidate the iteration over
// mControls. The corner resizer comes last, which matches the drawing order.
void IGraphics::ForAllControls(const std::function<void(IControl&)>& f) {
    for (const auto& c : mControls)
        f(*c);
    if (mCornerResizer)
        f(*mCornerResizer);
}

void IGraphics::ForControlWithParam(int paramIdx, const std::function<void(IControl&)>& f) {
    for (const auto& c : mControls)
        for (int v = 0; v < c->NVals(); ++v)
            if (c->GetParamIdx(v) == paramIdx) {
                f(*c);
                // A control with several values bound to the same parameter is visited once.
                // ApplyControlValue has no such break, because there each bound value needs its
                // own update.
                break;
            }
}

void IGraphics::ForControlInGroup(const char* group, const std::function<void(IControl&)>& f) {
    const std::string g = group ? group : "";
    for (const auto& c : mControls)
        if (c->GetGroup() == g)
            f(*c);
}

void IGraphics::SetControlValueFromDelegate(int paramIdx, double normalized) {
    if (std::this_thread::get_id() == mOwnerThread) {
        // Newer than a value parked before: the next frame must not bring that one back.
        if (paramIdx >= 0 && paramIdx < mNParkSlots)
            mParked[static_cast<size_t>(paramIdx)].store(false, std::memory_order_relaxed);
        ApplyControlValue(paramIdx, normalized);
        return;
    }
    if (paramIdx < 0 || paramIdx >= mNParkSlots)
        return;
    // The value is stored before its flag, and the flag before mAnyParked. ApplyParkedValues reads
    // them in the opposite order with acquire, so a flag seen as set guarantees that its value is
    // visible. If 0.2 and then 0.7 arrive between two frames, the slot holds 0.7 and the controls
    // get just that.
    mParkedValues[static_cast<size_t>(paramIdx)].store(normalized, std::memory_order_relaxed);
    mParked[static_cast<size_t>(paramIdx)].store(true, std::memory_order_release);
    mAnyParked.store(true, std::memory_order_release);
}

void IGraphics::ApplyParkedValues() {
    // The summary flag is cleared before the slots are scanned. A value parked during the scan
    // raises it again and is found at the next frame at the latest; clearing it after the scan
    // could lose that value.
    if (!mAnyParked.exchange(false, std::memory_order_acquire))
        return;
    for (int i = 0; i < mNParkSlots; ++i)
        if (mParked[static_cast<size_t>(i)].exchange(false, std::memory_order_acquire))
            ApplyControlValue(
                i, mParkedValues[static_cast<size_t>(i)].load(std::memory_order_relaxed));
}

void IGraphics::ApplyControlValue(int paramIdx, double normalized) {
    for (const auto& c : mControls)
        for (int v = 0; v < c->NVals(); ++v)
            if (c->GetParamIdx(v) == paramIdx)
                c->SetValueFromDelegate(normalized, v);
}

void IGraphics::HideControl(int paramIdx, bool hide) {
    ForControlWithParam(paramIdx, [hide](IControl& c) { c.Hide(hide); });
}

// ---------------------------------------------------------------------------------------------
// Input

IControl* IGraphics::GetMouseControl(float x, float y) const {
    // The resizer is drawn after the controls, so it is asked first.
    if (mCornerResizer && !mCornerResizer->IsHidden() && mCornerResizer->IsHit(x, y))
        return mCornerResizer.get();
    // Later controls are drawn over earlier ones, so the search runs backwards and the first hit
    // is the topmost.
    for (auto it = mControls.rbegin(); it != mControls.rend(); ++it) {
        IControl& c = **it;
        if (!c.IsHidden() && !c.GetIgnoreMouse() && c.IsHit(x, y))
            return &c;
    }
    return nullptr;
}

void IGraphics::OnMouseDown(float x, float y, const IMouseMod& mod) {
    mMouseX = x;
    mMouseY = y;
    ClearTooltip();
    if (mMsgBox.open) {
        for (size_t i = 0; i < mMsgBox.buttonRects.size(); ++i)
            if (mMsgBox.buttonRects[i].Contains(x, y)) {
                CloseMessageBox(mMsgBox.buttons[i].second);
                return;
            }
        // A click beside the buttons is swallowed, which keeps the box modal.
        return;
    }
    if (IsPopupMenuOpen()) {
        PopupMouseDown(x, y);
        return;
    }
    if (IsTextEntryOpen()) {
        // A click outside confirms the text and is used up by that; the control under the pointer
        // does not receive it.
        if (!mEntry.bounds.Contains(x, y))
            CommitTextEntry();
        return;
    }
    IControl* c = GetMouseControl(x, y);
    // Set before the control is called, so that its handler can give the mouse up again with
    // ReleaseMouseCapture. A click on empty ground stores nullptr and so drops an earlier capture.
    mMouseCapture = c;
    if (c)
        c->OnMouseDown(x, y, mod);
}

void IGraphics::OnMouseUp(float x, float y, const IMouseMod& mod) {
    mMouseX = x;
    mMouseY = y;
    IControl* c = mMouseCapture;
    // Cleared before the handler runs, and also when a message box withholds the release, so that
    // no control keeps the mouse after the button is up.
    mMouseCapture = nullptr;
    if (c && !mMsgBox.open)
        c->OnMouseUp(x, y, mod);
    if (mResizingInProcess) {
        // The flag falls first: Resize has called OnRescale at each step of the drag, and this
        // last call lets the controls see that resizing is over.
        SetResizingInProcess(false);
        if (mResizeMode == EUIResizerMode::Scale)
            ForAllControls([](IControl& ctl) { ctl.OnRescale(); });
    }
}

void IGraphics::OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) {
    mMouseX = x;
    mMouseY = y;
    if (IsPopupMenuOpen()) {
        PopupHover(x, y); // with the button held the hover follows, as in desktop menus
        return;
    }
    if (mMsgBox.open)
        return;
    if (mResizingInProcess) {
        // The corner follows the pointer in pixels, relative to where the drag started.
        const float px = x * mDrawScale, py = y * mDrawScale;
        // Pixels are used because design units change their size with every step of the scale. For
        // a 600 x 400 editor, moving 60 pixels right and 20 down gives max(0.1, 0.05) = 0.1, so a
        // drag begun at scale 1 arrives at 1.1.
        const float grow = std::max((px - mDragStartPX) / static_cast<float>(mWidth),
                                    (py - mDragStartPY) / static_cast<float>(mHeight));
        if (mResizeMode == EUIResizerMode::Scale) {
            // Built from the scale at the start of the drag, not the current one, so rounding does
            // not add up over the steps and going back to the starting point restores the starting
            // scale.
            const float scale = std::clamp(mDragStartScale + grow, mMinScale, mMaxScale);
            if (scale != mDrawScale)
                Resize(mWidth, mHeight, scale);
        }
        return;
    }
    if (mMouseCapture)
        mMouseCapture->OnMouseDrag(x, y, dX, dY, mod);
}

void IGraphics::OnMouseDblClick(float x, float y, const IMouseMod& mod) {
    // Under an open overlay the second press counts as an ordinary click, so two quick clicks on
    // buttons or menu items both work.
    if (mMsgBox.open || IsPopupMenuOpen() || IsTextEntryOpen()) {
        OnMouseDown(x, y, mod);
        return;
    }
    mMouseX = x;
    mMouseY = y;
    ClearTooltip();
    IControl* c = GetMouseControl(x, y);
    mMouseCapture = c;
    if (!c)
        return;
    if (c->GetMouseDblAsSingleClick())
        c->OnMouseDown(x, y, mod);
    else
        c->OnMouseDblClick(x, y, mod);
}

void IGraphics::OnMouseWheel(float x, float y, const IMouseMod& mod, float d) {
    if (IsPopupMenuOpen()) {
        PopupWheel(x, y, d);
        return;
    }
    if (mMsgBox.open || IsPopupMenuOpen() || IsTextEntryOpen())
        return;
    ClearTooltip();
    if (IControl* c = GetMouseControl(x, y))
        c->OnMouseWheel(x, y, mod, d);
}

void IGraphics::OnMouseOver(float x, float y, const IMouseMod& mod) {
    mMouseX = x;
    mMouseY = y;
    if (mMsgBox.open)
        return;
    if (IsPopupMenuOpen()) {
        PopupHover(x, y);
        return;
    }
    UpdateHover(x, y, mod);
}

void IGraphics::OnMouseOut() {
    if (mMouseOverControl)
        mMouseOverControl->OnMouseOut();
    mMouseOverControl = nullptr;
    mMouseOverIdx = -1;
    ClearTooltip();
}

void IGraphics::UpdateHover(float x, float y, const IMouseMod& mod) {
    IControl* c = GetMouseControl(x, y);
    if (c != mMouseOverControl) {
        if (mMouseOverControl)
            mMouseOverControl->OnMouseOut();
        mMouseOverControl = c;
        // Gives -1 for the corner resizer as well as for no control, since neither is in
        // mControls.
        mMouseOverIdx = GetControlIdx(c);
        // Restarts on a change of control only: moving about inside one control does not delay its
        // tooltip.
        mHoverFrames = 0;
        ClearTooltip();
    }
    // The switch affects OnMouseOver alone; OnMouseOut and the tooltips work without it.
    if (c && mEnableMouseOver)
        c->OnMouseOver(x, y, mod);
}

bool IGraphics::OnKeyDown(const IKeyPress& key) {
    if (mMsgBox.open) {
        if (key.key == IKeyPress::kReturn && !mMsgBox.buttons.empty())
            CloseMessageBox(mMsgBox.buttons.front().second);
        else if (key.key == IKeyPress::kEscape && !mMsgBox.buttons.empty())
            CloseMessageBox(mMsgBox.buttons.back().second);
        // Every key counts as used while the box is open, including those that do nothing. Return
        // takes the first button and Escape the last.
        return true;
    }
    if (IsPopupMenuOpen()) {
        if (key.key == IKeyPress::kEscape)
            ClosePopup(nullptr);
        return true;
    }
    if (!IsTextEntryOpen())
        return false;
    switch (key.key) {
    case IKeyPress::kReturn:
        CommitTextEntry();
        break;
    case IKeyPress::kEscape:
        CloseTextEntry();
        break;
    case IKeyPress::kBackspace:
        // Remove one whole UTF-8 character.
        while (!mEntry.text.empty()) {
            const unsigned char last = static_cast<unsigned char>(mEntry.text.back());
            mEntry.text.pop_back();
            // Continuation bytes have the form 10xxxxxx. For C3 A9 the loop removes A9, which is
            // one, goes on, removes C3, which is not, and stops.
            if ((last & 0xC0) != 0x80)
                break;
        }
        break;
    case IKeyPress::kText:
        mEntry.text += key.utf8;
        break;
    default:
        break;
    }
    // Also reached after Return and Escape. The overlay flag makes DrawDirty redraw the full
    // bounds, so the closed entry disappears whatever its bounds are by now.
    mOverlayDirty = true;
    Invalidate(mEntry.bounds.GetPadded(2.f));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Cursor, size and scale

void IGraphics::HideMouseCursor(bool hide, bool) {
    if (hide == mCursorHidden)
        return;
    mCursorHidden = hide;
    PlatformHideCursor(hide);
}

void IGraphics::ReleaseMouseCapture() {
    // The control gets no OnMouseUp for the press it held.
    mMouseCapture = nullptr;
    HideMouseCursor(false);
}

void IGraphics::SetScaleConstraints(float lo, float hi) {
    // Accepts the limits in either order, as std::clamp needs the lower one first. The current
    // scale stays as it is until the next Resize.
    mMinScale = std::min(lo, hi);
    mMaxScale = std::max(lo, hi);
}

void IGraphics::Resize(int w, int h, float scale) {
    scale = std::clamp(scale, mMinScale, mMaxScale);
    // Compared after the clamp, so dragging on beyond a limit does not recreate the buffer.
    if (w == mWidth && h == mHeight && scale == mDrawScale)
        return;
    mWidth = w;
    mHeight = h;
    mDrawScale = scale;
    // Follows the new size and scale, from which it computes the pixels, and precedes the
    // callbacks, so controls see a consistent context in OnRescale and OnResize.
    CreateBackBuffer();
    ForAllControls([](IControl& c) {
        c.OnRescale();
        c.OnResize();
    });
    SetAllControlsDirty();
    const int pw = static_cast<int>(std::ceil(w * scale));
    const int ph = static_cast<int>(std::ceil(h * scale));
    PlatformResize(pw, ph);
    if (mResizeListener)
        mResizeListener(pw, ph);
}

void IGraphics::SetResizingInProcess(bool on) {
    mResizingInProcess = on;
    if (on) {
        mDragStartScale = mDrawScale;
        // OnMouseDown stores the position before it calls the control, so when the resizer raises
        // the flag from its handler this is the point of the press.
        mDragStartPX = mMouseX * mDrawScale;
        mDragStartPY = mMouseY * mDrawScale;
    }
    if (mCornerResizer)
        mCornerResizer->SetDirty(false);
}

// ---------------------------------------------------------------------------------------------
// Frames

bool IGraphics::IsDirty() const {
    if (!mInvalid.Empty() || mOverlayDirty)
        return true;
    for (const auto& c : mControls)
        if (c->IsDirty())
            return true;
    return mCornerResizer && mCornerResizer->IsDirty();
}

void IGraphics::SetAllControlsDirty() {
    mInvalid = GetBounds();
    ForAllControls([](IControl& c) { c.SetDirty(false); });
}

IRECT IGraphics::DrawDirty() {
    IRECT region = mInvalid;
    ForAllControls([&region](IControl& c) {
        if (!c.IsDirty())
            return;
        // What the control covered when it was last drawn is redrawn too: a text or a bitmap
        // may reach beyond its rectangle, and a hidden control shows nothing now.
        region = region.Union(c.GetRECT()).Union(c.mDrawnRECT);
        if (c.IsHidden())
            c.mDrawnRECT = IRECT();
        // Cleared before drawing: a control that marks itself dirty inside Draw, as an animation
        // may, stays dirty for the next frame. The pending mark remembers for DrawRegion that it
        // changed in this one.
        c.ClearDirty();
        c.mRedrawPending = true;
    });
    if (mOverlayDirty) {
        region = GetBounds(); // overlays are small; redraw all under them
        mOverlayDirty = false;
    }
    // Reset before drawing as well, so that an area invalidated while controls draw is kept for
    // the next frame.
    mInvalid = IRECT();
    const auto limit = [this](const IRECT& r) {
        if (r.Empty())
            return IRECT();
        // Antialiased edges reach one pixel beyond a rectangle.
        const IRECT padded = r.GetPadded(1.f), bounds = GetBounds();
        return IRECT(std::max(padded.L, bounds.L), std::max(padded.T, bounds.T),
                     std::min(padded.R, bounds.R), std::min(padded.B, bounds.B));
    };
    region = limit(region);
    if (region.Empty())
        return IRECT();

    mCR = cairo_create(mBackBuffer);
    // A changed control may now reach beyond the region (a longer text than before): what it
    // reaches is redrawn as well, with every control there, until nothing reaches further.
    IRECT drawn = region;
    // Example at scale 1: a label at 10 to 50 gives the padded region 9 to 51. Its new text
    // reaches 70, so the reach is 9 to 71, which is not inside what was drawn, and a second pass
    // covers it. That pass reaches no further and the loop ends. The pass limit stops controls
    // whose reach keeps growing.
    for (int pass = 0; pass < kMaxRedrawPasses && !region.Empty(); ++pass) {
        const IRECT reach = limit(DrawRegion(region));
        region = drawn.Union(reach) == drawn ? IRECT() : reach;
        drawn = drawn.Union(reach);
    }
    cairo_destroy(mCR);
    mCR = nullptr;
    // Cairo must finish pending drawing before the surface's pixels are read directly.
    cairo_surface_flush(mBackBuffer);
    // Has to wait until the loop is done, because each pass uses the marks to tell changed
    // controls from the others.
    ForAllControls([](IControl& c) { c.mRedrawPending = false; });
    return drawn;
}

IRECT IGraphics::DrawRegion(const IRECT& region) {
    const double s = mDrawScale;
    // The clip is widened to whole device pixels. A fractional edge would be antialiased and blend
    // old pixels with new ones, leaving a seam. At scale 1.5 a region from 9 to 51 covers 13.5 to
    // 76.5 and is clipped to 13 to 77.
    const double x0 = std::floor(region.L * s), y0 = std::floor(region.T * s);
    cairo_reset_clip(mCR);
    cairo_rectangle(mCR, x0, y0, std::ceil(region.R * s) - x0, std::ceil(region.B * s) - y0);
    cairo_clip(mCR);
    // Opaque black wipes the old picture, so everything that touches the region has to be drawn
    // again, changed or not.
    cairo_set_source_rgb(mCR, 0, 0, 0);
    cairo_paint(mCR);
    IRECT reach;
    const auto draw = [this, &region, &reach](IControl& c) {
        // The area covered at the last drawing counts too; otherwise text that overhangs its
        // control would be wiped by the paint above and not come back.
        if (c.IsHidden() || !c.GetRECT().Union(c.mDrawnRECT).Intersects(region))
            return;
        mDrawnArea = IRECT();
        mRecordingDrawn = true;
        c.Draw(*this);
        mRecordingDrawn = false;
        c.mDrawnRECT = mDrawnArea;
        // The others drew what they drew before: only a changed control can reach further.
        if (c.mRedrawPending)
            reach = reach.Union(mDrawnArea);
    };
    for (const auto& c : mControls)
        draw(*c);
    if (mCornerResizer)
        draw(*mCornerResizer);
    DrawOverlays();
    return reach;
}

void IGraphics::OnFrame() {
    // Comes before the dirty check, so values from other threads show in this same frame.
    ApplyParkedValues();
    PollChildren();
    if (IsPopupMenuOpen())
        PopupArrowScroll();
    if (mTooltipsEnabled && mMouseOverControl && !mMouseCapture && !IsPopupMenuOpen() &&
        !IsTextEntryOpen() && !mMsgBox.open && mShownTooltip.empty() &&
        *mMouseOverControl->GetTooltip()) {
        // Tooltips appear after half a second of hovering.
        if (++mHoverFrames >= std::max(1, mFPS / 2)) {
            mShownTooltip = mMouseOverControl->GetTooltip();
            const IRECT size = MeasureText(IText(12.f, COLOR_BLACK), mShownTooltip.c_str());
            float x = mMouseX + 8.f, y = mMouseY + 16.f;
            const float w = size.W() + 10.f, h = 18.f;
            x = std::min(x, static_cast<float>(mWidth) - w);
            // Flips above the pointer when there is no room below. In an editor 400 high with the
            // mouse at 380, y would be 396 and the bottom 414, so y becomes 380 - 18 - 4 = 358.
            y = y + h > static_cast<float>(mHeight) ? mMouseY - h - 4.f : y;
            // The limit of 0 is applied last: a tooltip wider than the editor keeps its beginning
            // visible and loses its end.
            mTooltipRect = IRECT::MakeXYWH(std::max(0.f, x), std::max(0.f, y), w, h);
            mOverlayDirty = true;
        }
    }
    const IRECT region = IsDirty() ? DrawDirty() : IRECT();
    if (!region.Empty())
        PlatformPresent(region);
}

bool IGraphics::EncodePNG(std::string& png) const {
    png.clear();
    if (!mBackBuffer)
        return false;
    const auto append = [](void* out, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(out)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
    };
    // After a failure the string may hold part of a file, so its content counts only when the
    // result is true.
    return cairo_surface_write_to_png_stream(mBackBuffer, append, &png) == CAIRO_STATUS_SUCCESS;
}

bool IGraphics::WritePNG(const char* path) const {
    std::string png;
    iplug::os::WriteFailure failure;
    // The order matters: a null path is refused before any encoding, and the target is not touched
    // unless the whole picture was encoded. The details in failure are not passed on.
    return path != nullptr && EncodePNG(png) && iplug::os::WriteFileAtomic(path, png, failure);
}

} // namespace iplug::igraphics
