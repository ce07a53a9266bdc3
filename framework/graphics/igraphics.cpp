#include "framework/graphics/igraphics.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "framework/graphics/desktop_tools.h"
#include "framework/iparam.h"
#include "framework/os.h"

namespace iplug::igraphics {

// ---------------------------------------------------------------------------------------------
// Resources, bitmaps and fonts

const ResourceEntry* ResourceTable::Find(const char* fileName) const {
    if (!fileName)
        return nullptr;
    for (std::size_t i = 0; i < count; ++i)
        if (strcasecmp(entries[i].name, fileName) == 0)
            return &entries[i];
    return nullptr;
}

IBitmap::IBitmap(cairo_surface_t* surface, int nFrames, bool framesAreHorizontal,
                 float resourceScale, const std::string& name)
    : mN(std::max(1, nFrames)), mHorizontal(framesAreHorizontal), mScale(resourceScale),
      mName(name) {
    if (!surface)
        return;
    cairo_surface_reference(surface);
    mSurface.reset(surface, cairo_surface_destroy);
    mW = static_cast<float>(cairo_image_surface_get_width(surface)) / resourceScale;
    mH = static_cast<float>(cairo_image_surface_get_height(surface)) / resourceScale;
}

namespace {

struct PngReader {
    const unsigned char* data;
    unsigned long size;
    unsigned long pos;
};

cairo_status_t ReadPng(void* closure, unsigned char* out, unsigned int length) {
    auto* r = static_cast<PngReader*>(closure);
    if (r->pos + length > r->size)
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, r->data + r->pos, length);
    r->pos += length;
    return CAIRO_STATUS_SUCCESS;
}

// One FreeType library for the process; faces made from it may outlive any context, since
// cairo keeps font faces in its caches.
FT_Library SharedFreeType() {
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        FT_Init_FreeType(&lib);
        return lib;
    }();
    return library;
}

const cairo_user_data_key_t kFaceKey{};

void DoneFace(void* face) { FT_Done_Face(static_cast<FT_Face>(face)); }

// A menu separator is a thin rule; every other item is a row of the menu's item height.
constexpr float kSeparatorH = 7.f;

float RowHeight(const IPopupMenu::Item& item, float itemH) {
    return item.GetIsSeparator() ? kSeparatorH : itemH;
}

// Calls f with each line of the text, split at line feeds; an empty text is one empty line.
template <typename F> void ForEachLine(const std::string& text, F&& f) {
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find('\n', start);
        f(text.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
}

void SetSource(cairo_t* cr, const IColor& c, const IBlend* blend) {
    const double w = blend ? blend->mWeight : 1.0;
    cairo_set_source_rgba(cr, c.R / 255.0, c.G / 255.0, c.B / 255.0, c.A / 255.0 * w);
}

} // namespace

struct IGraphics::FontRecord {
    cairo_font_face_t* face = nullptr;
    double ascent = 0.8;  // per line height
    double descent = 0.2; // per line height
    double emPerHeight = 1.0;

    ~FontRecord() {
        if (face)
            cairo_font_face_destroy(face);
    }
};

const ResourceEntry* IGraphics::FindResource(const std::string& name) const {
    return mResources ? mResources->Find(name.c_str()) : nullptr;
}

IBitmap IGraphics::LoadBitmap(const char* fileName, int nStates, bool framesAreHorizontal,
                              int targetScale) {
    const std::string name = fileName ? fileName : "";
    const std::string key =
        name + "|" + std::to_string(nStates) + (framesAreHorizontal ? "h" : "v");
    if (auto it = mBitmapCache.find(key); it != mBitmapCache.end())
        return it->second;

    const size_t dot = name.rfind('.');
    const std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
    std::vector<int> scales;
    if (targetScale > 0)
        scales.push_back(targetScale);
    for (int s : {2, 1, 3, 4})
        if (std::find(scales.begin(), scales.end(), s) == scales.end())
            scales.push_back(s);

    const ResourceEntry* entry = nullptr;
    int scale = 1;
    for (int s : scales) {
        entry = FindResource(base + "@" + std::to_string(s) + "x" + ext);
        if (entry) {
            scale = s;
            break;
        }
    }
    if (!entry) {
        entry = FindResource(name);
        scale = 1;
    }
    if (!entry)
        return IBitmap();
    PngReader reader{entry->data, entry->size, 0};
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(ReadPng, &reader);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return IBitmap();
    }
    IBitmap bitmap(surface, nStates, framesAreHorizontal, static_cast<float>(scale), name);
    cairo_surface_destroy(surface);
    mBitmapCache[key] = bitmap;
    return bitmap;
}

bool IGraphics::LoadFont(const char* fontID, const char* fileNameOrResID) {
    if (!fontID || !fileNameOrResID)
        return false;
    if (HasFont(fontID))
        return true;
    const ResourceEntry* entry = FindResource(fileNameOrResID);
    FT_Library lib = SharedFreeType();
    if (!entry || !lib)
        return false;
    FT_Face ft = nullptr;
    if (FT_New_Memory_Face(lib, entry->data, static_cast<FT_Long>(entry->size), 0, &ft) != 0)
        return false;
    auto record = std::make_unique<FontRecord>();
    record->face = cairo_ft_font_face_create_for_ft_face(ft, 0);
    if (cairo_font_face_set_user_data(record->face, &kFaceKey, ft, DoneFace) !=
        CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(record->face);
        record->face = nullptr;
        FT_Done_Face(ft);
        return false;
    }
    const double asc = ft->ascender, desc = -static_cast<double>(ft->descender);
    const double height = asc + desc > 0 ? asc + desc : ft->units_per_EM;
    record->ascent = asc / height;
    record->descent = desc / height;
    record->emPerHeight = ft->units_per_EM / height;
    mFonts[fontID] = std::move(record);
    return true;
}

IGraphics::FontRecord* IGraphics::FindFont(const std::string& id) {
    if (auto it = mFonts.find(id); it != mFonts.end())
        return it->second.get();
    if (auto it = mFonts.find(kDefaultFont); it != mFonts.end())
        return it->second.get();
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Life cycle and controls

IGraphics::IGraphics(iplug::IEditorDelegate& delegate, int w, int h, int fps, float scale)
    : mDelegate(&delegate), mWidth(w), mHeight(h), mFPS(fps > 0 ? fps : 60),
      mDrawScale(scale > 0.f ? scale : 1.f), mOwnerThread(std::this_thread::get_id()) {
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
    RemoveAllControls();
    if (mBackBuffer)
        cairo_surface_destroy(mBackBuffer);
    cairo_font_options_destroy(mFontOptions);
}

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
    if (tag != kNoTag && GetControlWithTag(tag)) {
        delete control;
        return false;
    }
    control->SetAttachment(this, tag, group);
    mControls.emplace_back(control);
    mNControls.store(static_cast<int>(mControls.size()), std::memory_order_release);
    control->OnAttached();
    control->SetDirty(false);
    return true;
}

void IGraphics::AttachCornerResizer(ICornerResizerControl* control, EUIResizerMode mode, bool) {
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
    mPopup = PopupState();
    mEntry = EntryState();
    mMsgBox = MsgBoxState();
    mMouseCapture = nullptr;
    mMouseOverControl = nullptr;
    mMouseOverIdx = -1;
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
        ApplyControlValue(paramIdx, normalized);
        return;
    }
    if (paramIdx < 0 || paramIdx >= mNParkSlots)
        return;
    mParkedValues[static_cast<size_t>(paramIdx)].store(normalized, std::memory_order_relaxed);
    mParked[static_cast<size_t>(paramIdx)].store(true, std::memory_order_release);
    mAnyParked.store(true, std::memory_order_release);
}

void IGraphics::ApplyParkedValues() {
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
    if (mCornerResizer && !mCornerResizer->IsHidden() && mCornerResizer->IsHit(x, y))
        return mCornerResizer.get();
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
        return;
    }
    if (IsPopupMenuOpen()) {
        PopupMouseDown(x, y);
        return;
    }
    if (IsTextEntryOpen()) {
        if (!mEntry.bounds.Contains(x, y))
            CommitTextEntry();
        return;
    }
    IControl* c = GetMouseControl(x, y);
    mMouseCapture = c;
    if (c)
        c->OnMouseDown(x, y, mod);
}

void IGraphics::OnMouseUp(float x, float y, const IMouseMod& mod) {
    mMouseX = x;
    mMouseY = y;
    IControl* c = mMouseCapture;
    mMouseCapture = nullptr;
    if (c && !mMsgBox.open)
        c->OnMouseUp(x, y, mod);
    if (mResizingInProcess) {
        SetResizingInProcess(false);
        if (mResizeMode == EUIResizerMode::Scale)
            ForAllControls([](IControl& ctl) { ctl.OnRescale(); });
    }
}

void IGraphics::OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) {
    mMouseX = x;
    mMouseY = y;
    if (mMsgBox.open || IsPopupMenuOpen())
        return;
    if (mResizingInProcess) {
        // The corner follows the pointer in pixels, relative to where the drag started.
        const float px = x * mDrawScale, py = y * mDrawScale;
        const float grow = std::max((px - mDragStartPX) / static_cast<float>(mWidth),
                                    (py - mDragStartPY) / static_cast<float>(mHeight));
        if (mResizeMode == EUIResizerMode::Scale) {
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
        mMouseOverIdx = GetControlIdx(c);
        mHoverFrames = 0;
        ClearTooltip();
    }
    if (c && mEnableMouseOver)
        c->OnMouseOver(x, y, mod);
}

bool IGraphics::OnKeyDown(const IKeyPress& key) {
    if (mMsgBox.open) {
        if (key.key == IKeyPress::kReturn && !mMsgBox.buttons.empty())
            CloseMessageBox(mMsgBox.buttons.front().second);
        else if (key.key == IKeyPress::kEscape && !mMsgBox.buttons.empty())
            CloseMessageBox(mMsgBox.buttons.back().second);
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

void IGraphics::SetScaleConstraints(float lo, float hi) {
    mMinScale = std::min(lo, hi);
    mMaxScale = std::max(lo, hi);
}

void IGraphics::Resize(int w, int h, float scale) {
    scale = std::clamp(scale, mMinScale, mMaxScale);
    if (w == mWidth && h == mHeight && scale == mDrawScale)
        return;
    mWidth = w;
    mHeight = h;
    mDrawScale = scale;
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
        mDragStartPX = mMouseX * mDrawScale;
        mDragStartPY = mMouseY * mDrawScale;
    }
    if (mCornerResizer)
        mCornerResizer->SetDirty(false);
}

// ---------------------------------------------------------------------------------------------
// Drawing primitives (valid only while DrawDirty runs)

void IGraphics::DrawBitmap(const IBitmap& bitmap, const IRECT& dest, float srcX, float srcY,
                           const IBlend* blend) {
    if (!mCR || !bitmap.IsValid() || dest.Empty())
        return;
    const double s = mDrawScale, rs = bitmap.GetResourceScale();
    // Snap the destination to whole device pixels, so edges stay sharp at every scale.
    const double dx0 = std::round(dest.L * s), dy0 = std::round(dest.T * s);
    const double dx1 = std::round(dest.R * s), dy1 = std::round(dest.B * s);
    if (dx1 <= dx0 || dy1 <= dy0)
        return;
    cairo_surface_t* surface = bitmap.GetSurface();
    const double bw = cairo_image_surface_get_width(surface);
    const double bh = cairo_image_surface_get_height(surface);
    const double sx = std::clamp(srcX * rs, 0.0, bw), sy = std::clamp(srcY * rs, 0.0, bh);
    const double sw = std::min(dest.W() * rs, bw - sx), sh = std::min(dest.H() * rs, bh - sy);
    if (sw <= 0.0 || sh <= 0.0)
        return;
    // A sub-surface with padded edges keeps neighbouring frames from bleeding in.
    cairo_surface_t* region = cairo_surface_create_for_rectangle(surface, sx, sy, sw, sh);
    cairo_save(mCR);
    cairo_identity_matrix(mCR);
    cairo_rectangle(mCR, dx0, dy0, dx1 - dx0, dy1 - dy0);
    cairo_clip(mCR);
    cairo_translate(mCR, dx0, dy0);
    cairo_scale(mCR, (dx1 - dx0) / sw, (dy1 - dy0) / sh);
    cairo_set_source_surface(mCR, region, 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(mCR);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
    cairo_paint_with_alpha(mCR, blend ? blend->mWeight : 1.0);
    cairo_restore(mCR);
    cairo_surface_destroy(region);
}

void IGraphics::DrawBitmapFrame(const IBitmap& bitmap, const IRECT& bounds, int frame,
                                const IBlend* blend) {
    if (!bitmap.IsValid())
        return;
    frame = std::clamp(frame, 1, bitmap.N());
    const IRECT dest = bounds.GetCentredInside(bitmap.FW(), bitmap.FH());
    const float srcX = bitmap.GetFramesAreHorizontal() ? (frame - 1) * bitmap.FW() : 0.f;
    const float srcY = bitmap.GetFramesAreHorizontal() ? 0.f : (frame - 1) * bitmap.FH();
    DrawBitmap(bitmap, dest, srcX, srcY, blend);
}

void IGraphics::SetFont(const IText& text) {
    const double px = text.mSize * mDrawScale;
    if (FontRecord* f = FindFont(text.mFont)) {
        cairo_set_font_face(mCR, f->face);
        cairo_set_font_size(mCR, px * f->emPerHeight);
    } else {
        cairo_select_font_face(mCR, "sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(mCR, px);
    }
    cairo_set_font_options(mCR, mFontOptions);
}

namespace {

// cairo refuses text that is not well-formed UTF-8 and then stays in an error state, so
// every later drawing of the frame would be lost. A preset name cut inside a character or
// read from a foreign file must not blank the editor: each byte that starts no well-formed
// sequence is shown as its Windows-1252 character, the code page of stored preset names.
const char* DrawableText(const char* str, std::string& repaired) {
    const std::string_view text(str);
    if (std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; }) ||
        os::Utf8ToUtf16(text))
        return str;
    repaired.clear();
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t len = lead < 0x80             ? 1
                           : (lead & 0xE0) == 0xC0 ? 2
                           : (lead & 0xF0) == 0xE0 ? 3
                           : (lead & 0xF8) == 0xF0 ? 4
                                                   : 0;
        if (len > 0 && i + len <= text.size() && os::Utf8ToUtf16(text.substr(i, len))) {
            repaired.append(text.substr(i, len));
            i += len;
        } else {
            repaired += os::Cp1252ToUtf8(text.substr(i, 1));
            ++i;
        }
    }
    return repaired.c_str();
}

} // namespace

void IGraphics::DrawText(const IText& text, const char* str, const IRECT& bounds,
                         const IBlend* blend) {
    if (!mCR || !str || !*str)
        return;
    std::string repaired;
    str = DrawableText(str, repaired);
    cairo_save(mCR);
    cairo_identity_matrix(mCR);
    SetFont(text);
    const FontRecord* f = FindFont(text.mFont);
    const double s = mDrawScale, px = text.mSize * s;
    const double ascent = px * (f ? f->ascent : 0.8), descent = px * (f ? f->descent : 0.2);
    cairo_text_extents_t te;
    cairo_text_extents(mCR, str, &te);
    const double l = bounds.L * s, r = bounds.R * s, t = bounds.T * s, b = bounds.B * s;
    double x = l;
    if (text.mAlign == EAlign::Center)
        x = 0.5 * (l + r - te.x_advance);
    else if (text.mAlign == EAlign::Far)
        x = r - te.x_advance;
    double y = t + ascent;
    if (text.mVAlign == EVAlign::Middle)
        y = 0.5 * (t + b) - 0.5 * (ascent + descent) + ascent;
    else if (text.mVAlign == EVAlign::Bottom)
        y = b - descent;
    SetSource(mCR, text.mFGColor, blend);
    cairo_move_to(mCR, std::round(x), std::round(y));
    cairo_show_text(mCR, str);
    cairo_restore(mCR);
}

IRECT IGraphics::MeasureText(const IText& text, const char* str) {
    // Measuring needs a context even between frames.
    cairo_t* saved = mCR;
    cairo_t* cr = mCR ? mCR : cairo_create(mBackBuffer);
    mCR = cr;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    SetFont(text);
    std::string repaired;
    cairo_text_extents_t te;
    cairo_text_extents(cr, DrawableText(str ? str : "", repaired), &te);
    cairo_restore(cr);
    if (!saved)
        cairo_destroy(cr);
    mCR = saved;
    return {0.f, 0.f, static_cast<float>(te.x_advance / mDrawScale), text.mSize};
}

void IGraphics::FillRect(const IColor& color, const IRECT& bounds, const IBlend* blend) {
    if (!mCR)
        return;
    const double s = mDrawScale;
    cairo_save(mCR);
    cairo_identity_matrix(mCR);
    const double x0 = std::round(bounds.L * s), y0 = std::round(bounds.T * s);
    cairo_rectangle(mCR, x0, y0, std::round(bounds.R * s) - x0, std::round(bounds.B * s) - y0);
    SetSource(mCR, color, blend);
    cairo_fill(mCR);
    cairo_restore(mCR);
}

void IGraphics::DrawRect(const IColor& color, const IRECT& bounds, float thickness) {
    if (!mCR)
        return;
    const double s = mDrawScale;
    const double lw = std::max(1.0, std::round(thickness * s));
    cairo_save(mCR);
    cairo_identity_matrix(mCR);
    const double x0 = std::round(bounds.L * s) + lw / 2, y0 = std::round(bounds.T * s) + lw / 2;
    const double x1 = std::round(bounds.R * s) - lw / 2, y1 = std::round(bounds.B * s) - lw / 2;
    cairo_rectangle(mCR, x0, y0, x1 - x0, y1 - y0);
    cairo_set_line_width(mCR, lw);
    SetSource(mCR, color, nullptr);
    cairo_stroke(mCR);
    cairo_restore(mCR);
}

void IGraphics::DrawLine(const IColor& color, float x1, float y1, float x2, float y2,
                         float thickness) {
    if (!mCR)
        return;
    const double s = mDrawScale;
    cairo_save(mCR);
    cairo_identity_matrix(mCR);
    cairo_move_to(mCR, x1 * s, y1 * s);
    cairo_line_to(mCR, x2 * s, y2 * s);
    cairo_set_line_width(mCR, thickness * s);
    cairo_set_line_cap(mCR, CAIRO_LINE_CAP_ROUND);
    SetSource(mCR, color, nullptr);
    cairo_stroke(mCR);
    cairo_restore(mCR);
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
        if (c.IsDirty()) {
            region = region.Union(c.GetRECT());
            c.ClearDirty();
        }
    });
    if (mOverlayDirty) {
        region = GetBounds(); // overlays are small; redraw all under them
        mOverlayDirty = false;
    }
    mInvalid = IRECT();
    // Antialiased edges reach one pixel beyond a rectangle.
    if (region.Empty())
        return IRECT();
    region = region.GetPadded(1.f);
    const IRECT bounds = GetBounds();
    region = IRECT(std::max(region.L, bounds.L), std::max(region.T, bounds.T),
                   std::min(region.R, bounds.R), std::min(region.B, bounds.B));
    if (region.Empty())
        return IRECT();

    mCR = cairo_create(mBackBuffer);
    const double s = mDrawScale;
    const double x0 = std::floor(region.L * s), y0 = std::floor(region.T * s);
    cairo_rectangle(mCR, x0, y0, std::ceil(region.R * s) - x0, std::ceil(region.B * s) - y0);
    cairo_clip(mCR);
    cairo_set_source_rgb(mCR, 0, 0, 0);
    cairo_paint(mCR);
    for (const auto& c : mControls)
        if (!c->IsHidden() && c->GetRECT().Intersects(region))
            c->Draw(*this);
    if (mCornerResizer && !mCornerResizer->IsHidden())
        mCornerResizer->Draw(*this);
    DrawOverlays();
    cairo_destroy(mCR);
    mCR = nullptr;
    cairo_surface_flush(mBackBuffer);
    return region;
}

void IGraphics::OnFrame() {
    ApplyParkedValues();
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
            y = y + h > static_cast<float>(mHeight) ? mMouseY - h - 4.f : y;
            mTooltipRect = IRECT::MakeXYWH(std::max(0.f, x), std::max(0.f, y), w, h);
            mOverlayDirty = true;
        }
    }
    const IRECT region = IsDirty() ? DrawDirty() : IRECT();
    if (!region.Empty())
        PlatformPresent(region);
}

bool IGraphics::WritePNG(const char* path) const {
    return mBackBuffer && cairo_surface_write_to_png(mBackBuffer, path) == CAIRO_STATUS_SUCCESS;
}

// ---------------------------------------------------------------------------------------------
// Tooltips

void IGraphics::EnableTooltips(bool enable) {
    mTooltipsEnabled = enable;
    if (!enable)
        ClearTooltip();
}

void IGraphics::ClearTooltip() {
    mHoverFrames = 0;
    if (!mShownTooltip.empty()) {
        mShownTooltip.clear();
        Invalidate(mTooltipRect.GetPadded(1.f));
    }
}

void IGraphics::DrawTooltip() {
    if (mShownTooltip.empty())
        return;
    FillRect(IColor(240, 255, 255, 225), mTooltipRect);
    DrawRect(IColor(255, 60, 60, 60), mTooltipRect);
    DrawText(IText(12.f, COLOR_BLACK), mShownTooltip.c_str(), mTooltipRect);
}

// ---------------------------------------------------------------------------------------------
// Popup menus

IGraphics::OpenMenu IGraphics::LayoutMenu(IPopupMenu& menu, float x, float y) {
    const IText& t = mPopupText;
    OpenMenu m;
    m.menu = &menu;
    m.itemH = std::round(t.mSize * 1.4f);
    float w = 60.f, h = 4.f;
    for (int i = 0; i < menu.NItems(); ++i) {
        const IPopupMenu::Item* item = menu.GetItem(i);
        h += RowHeight(*item, m.itemH);
        w = std::max(w, MeasureText(t, item->GetText()).W() + 44.f);
    }
    w = std::min(w, static_cast<float>(mWidth));
    h = std::min(h, static_cast<float>(mHeight));
    x = std::clamp(x, 0.f, std::max(0.f, mWidth - w));
    y = std::clamp(y, 0.f, std::max(0.f, mHeight - h));
    m.bounds = IRECT::MakeXYWH(x, y, w, h);
    return m;
}

void IGraphics::CreatePopupMenu(IControl& control, IPopupMenu& menu, const IRECT& anchor,
                                int valIdx) {
    CreatePopupMenu(menu, anchor, nullptr);
    mPopup.control = &control;
    mPopup.valIdx = valIdx;
}

void IGraphics::CreatePopupMenu(IPopupMenu& menu, const IRECT& anchor,
                                std::function<void(IPopupMenu*)> completion) {
    if (IsPopupMenuOpen())
        ClosePopup(nullptr);
    ClearTooltip();
    mPopup = PopupState();
    mPopup.root = &menu;
    mPopup.completion = std::move(completion);
    menu.SetChosenItemIdx(-1);
    mPopup.open.push_back(LayoutMenu(menu, anchor.L, anchor.B));
    mOverlayDirty = true;
}

bool IGraphics::HitPopupItem(float x, float y, int& menuIdx, int& itemIdx) const {
    for (int m = static_cast<int>(mPopup.open.size()) - 1; m >= 0; --m) {
        const OpenMenu& om = mPopup.open[static_cast<size_t>(m)];
        if (!om.bounds.Contains(x, y))
            continue;
        float top = om.bounds.T + 2.f;
        for (int i = 0; i < om.menu->NItems(); ++i) {
            const float h = RowHeight(*om.menu->GetItem(i), om.itemH);
            if (y >= top && y < top + h) {
                menuIdx = m;
                itemIdx = i;
                return true;
            }
            top += h;
        }
        menuIdx = m;
        itemIdx = -1;
        return true;
    }
    return false;
}

bool IGraphics::GetPopupItemBounds(int level, int itemIdx, IRECT& bounds) const {
    if (level < 0 || level >= static_cast<int>(mPopup.open.size()))
        return false;
    const OpenMenu& om = mPopup.open[static_cast<size_t>(level)];
    float top = om.bounds.T + 2.f;
    for (int i = 0; i < om.menu->NItems(); ++i) {
        const float h = RowHeight(*om.menu->GetItem(i), om.itemH);
        if (i == itemIdx) {
            bounds = IRECT(om.bounds.L, top, om.bounds.R, top + h);
            return true;
        }
        top += h;
    }
    return false;
}

void IGraphics::PopupHover(float x, float y) {
    int m = -1, i = -1;
    if (!HitPopupItem(x, y, m, i))
        m = i = -1;
    if (m == mPopup.hoverMenu && i == mPopup.hoverItem)
        return;
    mPopup.hoverMenu = m;
    mPopup.hoverItem = i;
    mOverlayDirty = true;
    if (m < 0 || i < 0)
        return;
    // Hovering an item of a menu closes the submenus opened deeper than it; hovering a
    // submenu item opens that submenu beside it.
    mPopup.open.resize(static_cast<size_t>(m) + 1);
    const OpenMenu& om = mPopup.open[static_cast<size_t>(m)];
    const IPopupMenu::Item* item = om.menu->GetItem(i);
    IRECT row;
    if (item && item->GetSubmenu() && GetPopupItemBounds(m, i, row)) {
        item->GetSubmenu()->SetChosenItemIdx(-1);
        mPopup.open.push_back(LayoutMenu(*item->GetSubmenu(), om.bounds.R - 2.f, row.T));
    }
}

bool IGraphics::PopupMouseDown(float x, float y) {
    int m = -1, i = -1;
    if (!HitPopupItem(x, y, m, i)) {
        ClosePopup(nullptr); // a click outside dismisses the menu
        return false;
    }
    if (i < 0)
        return true;
    PopupHover(x, y);
    IPopupMenu* menu = mPopup.open[static_cast<size_t>(m)].menu;
    const IPopupMenu::Item* item = menu->GetItem(i);
    if (!item || !item->GetEnabled() || item->GetSubmenu())
        return true; // separators, titles and submenu headers choose nothing
    menu->SetChosenItemIdx(i);
    ClosePopup(menu);
    return true;
}

void IGraphics::ClosePopup(IPopupMenu* chosen) {
    PopupState state = std::move(mPopup);
    mPopup = PopupState();
    mInvalid = GetBounds();
    if (state.completion)
        state.completion(chosen);
    else if (state.control)
        state.control->OnPopupMenuSelection(chosen, state.valIdx);
}

void IGraphics::DrawPopup() {
    const IText& t = mPopupText;
    for (size_t m = 0; m < mPopup.open.size(); ++m) {
        const OpenMenu& om = mPopup.open[m];
        FillRect(IColor(250, 245, 245, 245), om.bounds);
        DrawRect(IColor(255, 90, 90, 90), om.bounds);
        float top = om.bounds.T + 2.f;
        for (int i = 0; i < om.menu->NItems(); ++i) {
            const IPopupMenu::Item* item = om.menu->GetItem(i);
            if (item->GetIsSeparator()) {
                FillRect(IColor(255, 190, 190, 190),
                         IRECT(om.bounds.L + 4.f, top + 3.f, om.bounds.R - 4.f, top + 4.f));
                top += kSeparatorH;
                continue;
            }
            const IRECT row(om.bounds.L + 1.f, top, om.bounds.R - 1.f, top + om.itemH);
            const bool hovered = mPopup.hoverMenu == static_cast<int>(m) && mPopup.hoverItem == i;
            if (hovered && item->GetEnabled())
                FillRect(IColor(255, 60, 120, 200), row);
            IText it = t;
            it.mAlign = EAlign::Near;
            it.mFGColor = !item->GetEnabled() && !item->GetSubmenu() ? IColor(255, 130, 130, 130)
                          : hovered                                  ? COLOR_WHITE
                                                                     : COLOR_BLACK;
            if (item->GetChecked()) {
                // A drawn tick: no font needs to hold a check-mark glyph.
                const float cy = row.MH();
                DrawLine(it.mFGColor, row.L + 6.f, cy, row.L + 9.f, cy + 3.f, 1.5f);
                DrawLine(it.mFGColor, row.L + 9.f, cy + 3.f, row.L + 15.f, cy - 4.f, 1.5f);
            }
            DrawText(it, item->GetText(), IRECT(row.L + 20.f, row.T, row.R - 14.f, row.B));
            if (item->GetSubmenu())
                DrawText(it, ">", IRECT(row.R - 12.f, row.T, row.R, row.B));
            top += om.itemH;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Text entry and value prompt

void IGraphics::CreateTextEntry(IControl& control, const IText& text, const IRECT& bounds,
                                const char* str, int valIdx) {
    if (IsTextEntryOpen())
        CloseTextEntry();
    ClearTooltip();
    mEntry.control = &control;
    mEntry.valIdx = valIdx;
    mEntry.style = text;
    mEntry.bounds = bounds;
    mEntry.text = str ? str : "";
    mOverlayDirty = true;
    PlatformTextEntryOpened();
}

void IGraphics::CommitTextEntry() {
    EntryState entry = std::move(mEntry);
    mEntry = EntryState();
    mInvalid = mInvalid.Union(entry.bounds.GetPadded(2.f));
    if (entry.control)
        entry.control->OnTextEntryCompletion(entry.text.c_str(), entry.valIdx);
}

void IGraphics::CloseTextEntry() {
    mInvalid = mInvalid.Union(mEntry.bounds.GetPadded(2.f));
    mEntry = EntryState();
}

void IGraphics::DrawTextEntry() {
    IText t = mEntry.style;
    FillRect(t.mTextEntryBGColor, mEntry.bounds);
    t.mFGColor = t.mTextEntryFGColor;
    DrawText(t, mEntry.text.c_str(), mEntry.bounds);
    // Caret after the text.
    const float w = MeasureText(t, mEntry.text.c_str()).W();
    float x = mEntry.bounds.L + 2.f + w;
    if (t.mAlign == EAlign::Center)
        x = mEntry.bounds.MW() + 0.5f * w;
    else if (t.mAlign == EAlign::Far)
        x = mEntry.bounds.R;
    x = std::min(x, mEntry.bounds.R - 1.f);
    FillRect(t.mTextEntryFGColor, IRECT(x, mEntry.bounds.T + 2.f, x + 1.f, mEntry.bounds.B - 2.f));
}

void IGraphics::PromptUserInput(IControl& control, const IRECT& bounds, int valIdx) {
    const IParam* param = control.GetParam(valIdx);
    if (!param)
        return;
    if (param->NDisplayTexts() > 0) {
        mPromptMenu.Clear();
        const double current = param->FromNormalized(control.GetValue(valIdx));
        for (int i = 0; i < param->NDisplayTexts(); ++i) {
            double value = 0.0;
            const char* text = param->GetDisplayTextAtIdx(i, &value);
            IPopupMenu::Item* item = mPromptMenu.AddItem(text);
            item->SetChecked(value == current);
        }
        CreatePopupMenu(control, mPromptMenu, bounds, valIdx);
        return;
    }
    const std::string text =
        param->GetDisplayString(param->FromNormalized(control.GetValue(valIdx)), false);
    CreateTextEntry(control, control.GetText(), bounds, text.c_str(), valIdx);
}

// ---------------------------------------------------------------------------------------------
// Message box, file dialogs, URLs

void IGraphics::ShowMessageBox(const char* text, const char* caption, EMsgBoxType type,
                               std::function<void(EMsgBoxResult)> completion) {
    if (IsPopupMenuOpen())
        ClosePopup(nullptr);
    if (IsTextEntryOpen())
        CloseTextEntry();
    ClearTooltip();
    mMsgBox = MsgBoxState();
    mMsgBox.open = true;
    mMsgBox.text = text ? text : "";
    mMsgBox.caption = caption ? caption : "";
    mMsgBox.completion = std::move(completion);
    switch (type) {
    case EMsgBoxType::OK:
        mMsgBox.buttons = {{"OK", EMsgBoxResult::kOK}};
        break;
    case EMsgBoxType::OKCancel:
        mMsgBox.buttons = {{"OK", EMsgBoxResult::kOK}, {"Cancel", EMsgBoxResult::kCancel}};
        break;
    case EMsgBoxType::YesNo:
        mMsgBox.buttons = {{"Yes", EMsgBoxResult::kYes}, {"No", EMsgBoxResult::kNo}};
        break;
    case EMsgBoxType::YesNoCancel:
        mMsgBox.buttons = {{"Yes", EMsgBoxResult::kYes},
                           {"No", EMsgBoxResult::kNo},
                           {"Cancel", EMsgBoxResult::kCancel}};
        break;
    }
    // Size the box to the longest line; buttons sit along its bottom.
    const IText body(12.f, COLOR_BLACK, kDefaultFont, EAlign::Near);
    float w = 200.f;
    int lines = 0;
    ForEachLine(mMsgBox.text, [&](const std::string& line) {
        w = std::max(w, MeasureText(body, line.c_str()).W() + 32.f);
        ++lines;
    });
    w = std::min(w, mWidth - 20.f);
    const float h = std::min(40.f + lines * 16.f + 36.f, mHeight - 20.f);
    mMsgBox.box = GetBounds().GetCentredInside(w, h);
    const float bw = 70.f, gap = 8.f;
    float x = mMsgBox.box.R - 12.f - mMsgBox.buttons.size() * (bw + gap) + gap;
    for (size_t i = 0; i < mMsgBox.buttons.size(); ++i, x += bw + gap)
        mMsgBox.buttonRects.push_back(IRECT::MakeXYWH(x, mMsgBox.box.B - 32.f, bw, 22.f));
    mOverlayDirty = true;
}

void IGraphics::CloseMessageBox(EMsgBoxResult result) {
    auto completion = std::move(mMsgBox.completion);
    mMsgBox = MsgBoxState();
    mInvalid = GetBounds();
    if (completion)
        completion(result);
}

void IGraphics::DrawMessageBox() {
    FillRect(IColor(140, 0, 0, 0), GetBounds());
    const IRECT& b = mMsgBox.box;
    FillRect(IColor(255, 240, 240, 240), b);
    DrawRect(IColor(255, 80, 80, 80), b);
    const IText title(13.f, COLOR_BLACK, kDefaultFont, EAlign::Near);
    DrawText(title, mMsgBox.caption.c_str(), IRECT(b.L + 12.f, b.T + 6.f, b.R - 12.f, b.T + 26.f));
    const IText body(12.f, COLOR_BLACK, kDefaultFont, EAlign::Near);
    float y = b.T + 32.f;
    ForEachLine(mMsgBox.text, [&](const std::string& line) {
        DrawText(body, line.c_str(), IRECT(b.L + 16.f, y, b.R - 16.f, y + 16.f));
        y += 16.f;
    });
    const IText button(12.f, COLOR_BLACK);
    for (size_t i = 0; i < mMsgBox.buttons.size(); ++i) {
        FillRect(IColor(255, 220, 220, 220), mMsgBox.buttonRects[i]);
        DrawRect(IColor(255, 100, 100, 100), mMsgBox.buttonRects[i]);
        DrawText(button, mMsgBox.buttons[i].first.c_str(), mMsgBox.buttonRects[i]);
    }
}

void IGraphics::DrawOverlays() {
    if (IsPopupMenuOpen())
        DrawPopup();
    if (IsTextEntryOpen())
        DrawTextEntry();
    DrawTooltip();
    if (mMsgBox.open)
        DrawMessageBox();
}

void IGraphics::PromptForFile(std::string& fileName, std::string& path, EFileAction action,
                              const char* ext) {
    fileName = RunFileDialog(action, path, ext ? ext : "");
    if (const size_t slash = fileName.rfind('/'); slash != std::string::npos)
        path = fileName.substr(0, slash);
}

bool IGraphics::OpenURL(const char* url) { return url && OpenWithDesktop(url); }

} // namespace iplug::igraphics
