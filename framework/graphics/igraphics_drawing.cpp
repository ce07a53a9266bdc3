// Drawing primitives of the graphics context, valid only while DrawDirty runs: bitmaps, text,
// rectangles and lines, in design units times the draw scale.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "framework/graphics/font_record.h"
#include "framework/graphics/igraphics.h"
#include "framework/os.h"

namespace iplug::igraphics {

namespace {

// The blend weight scales only the alpha and leaves the colour as it is; a null blend counts as
// weight 1. With c.A 128 and a weight of 0.5, cairo gets 128 / 255 * 0.5, about 0.25.
void SetSource(cairo_t* cr, const IColor& c, const IBlend* blend) {
    const double w = blend ? blend->mWeight : 1.0;
    cairo_set_source_rgba(cr, c.R / 255.0, c.G / 255.0, c.B / 255.0, c.A / 255.0 * w);
}

} // namespace

// Callers pass device pixels, while mDrawnArea is kept in design units. Rounding outwards before
// the division makes the area cover partly touched pixels too: at scale 1.5, 10.4 to 20.2 becomes
// 10 to 21 pixels, stored as 6.67 to 14 units.
void IGraphics::NoteDrawn(double x0, double y0, double x1, double y1) {
    if (!mRecordingDrawn)
        return;
    const double s = mDrawScale;
    mDrawnArea = mDrawnArea.Union(
        IRECT(static_cast<float>(std::floor(x0) / s), static_cast<float>(std::floor(y0) / s),
              static_cast<float>(std::ceil(x1) / s), static_cast<float>(std::ceil(y1) / s)));
}

// Two scales meet here: dest is multiplied by the draw scale to reach device pixels, srcX and srcY
// by the bitmap's resource scale to reach pixels of its surface.
void IGraphics::DrawBitmap(const IBitmap& bitmap, const IRECT& dest, float srcX, float srcY,
                           const IBlend* blend) {
    if (!mCR || !bitmap.IsValid() || dest.Empty())
        return;
    const double s = mDrawScale, rs = bitmap.GetResourceScale();
    // Snap the destination to whole device pixels, so edges stay sharp at every scale.
    const double dx0 = std::round(dest.L * s), dy0 = std::round(dest.T * s);
    // Each edge is rounded by itself, not the width, so rectangles that share an edge still meet.
    // At scale 1.5, 1 to 4 gives pixels 2 to 6 and 4 to 7 gives 6 to 11: no gap, though the widths
    // differ.
    const double dx1 = std::round(dest.R * s), dy1 = std::round(dest.B * s);
    // A very thin destination can round to nothing. It must leave here, since a scale of zero
    // further down would put the cairo context into an error state.
    if (dx1 <= dx0 || dy1 <= dy0)
        return;
    cairo_surface_t* surface = bitmap.GetSurface();
    const double bw = cairo_image_surface_get_width(surface);
    const double bh = cairo_image_surface_get_height(surface);
    // The source is kept inside the surface: the origin is clamped, then the size is cut to what
    // remains. With a surface 100 pixels wide, resource scale 2, srcX 40 and a dest 20 wide, sx is
    // 80 and sw is min(40, 20) = 20.
    const double sx = std::clamp(srcX * rs, 0.0, bw), sy = std::clamp(srcY * rs, 0.0, bh);
    const double sw = std::min(dest.W() * rs, bw - sx), sh = std::min(dest.H() * rs, bh - sy);
    if (sw <= 0.0 || sh <= 0.0)
        return;
    // A sub-surface with padded edges keeps neighbouring frames from bleeding in.
    cairo_surface_t* region = cairo_surface_create_for_rectangle(surface, sx, sy, sw, sh);
    NoteDrawn(dx0, dy0, dx1, dy1);
    cairo_save(mCR);
    // The coordinates are device pixels already, so a transform left on the context would be
    // applied on top of them. The restore brings it back.
    cairo_identity_matrix(mCR);
    cairo_rectangle(mCR, dx0, dy0, dx1 - dx0, dy1 - dy0);
    // The padded source has no outer limit and the paint fills the whole clip, so this clip alone
    // confines the bitmap to its destination.
    cairo_clip(mCR);
    cairo_translate(mCR, dx0, dy0);
    // Translating first puts source pixel 0,0 on the destination's corner. Both steps must precede
    // setting the source, because cairo fixes a pattern to the matrix in force at that moment. A
    // source 20 pixels wide on 30 device pixels gives a factor of 1.5.
    cairo_scale(mCR, (dx1 - dx0) / sw, (dy1 - dy0) / sh);
    cairo_set_source_surface(mCR, region, 0, 0);
    // The pattern belongs to the context and is not destroyed here, unlike region, whose reference
    // this method owns.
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
    // Frames count from 1, and a number out of range shows the nearest end of the strip. In a
    // horizontal strip with FW() 40, frame 3 starts at (3 - 1) * 40 = 80.
    frame = std::clamp(frame, 1, bitmap.N());
    const IRECT dest = bounds.GetCentredInside(bitmap.FW(), bitmap.FH());
    const float srcX = bitmap.GetFramesAreHorizontal() ? (frame - 1) * bitmap.FW() : 0.f;
    const float srcY = bitmap.GetFramesAreHorizontal() ? 0.f : (frame - 1) * bitmap.FH();
    DrawBitmap(bitmap, dest, srcX, srcY, blend);
}

// Works on mCR, which must be set, and changes its font state, so callers wrap it in a save and
// restore. The text size is a line height; emPerHeight turns it into the em size cairo expects:
// size 12 at scale 2 with a factor of 0.8 gives 19.2. The fallback face takes the height as it is.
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
    // The result points either at str or into repaired, so the caller's buffer must outlive its
    // use.
    const std::string_view text(str);
    if (std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; }) ||
        os::Utf8ToUtf16(text))
        return str;
    repaired.clear();
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The high bits of the lead byte tell the length of the sequence; 0 marks a byte that
        // cannot start one.
        const size_t len = lead < 0x80             ? 1
                           : (lead & 0xE0) == 0xC0 ? 2
                           : (lead & 0xF0) == 0xE0 ? 3
                           : (lead & 0xF8) == 0xF0 ? 4
                                                   : 0;
        // For the bytes 43 61 66 E9, E9 announces three bytes but only one is left, so it falls
        // through and becomes é.
        if (len > 0 && i + len <= text.size() && os::Utf8ToUtf16(text.substr(i, len))) {
            repaired.append(text.substr(i, len));
            i += len;
        } else {
            repaired += os::Cp1252ToUtf8(text.substr(i, 1));
            // Only one byte is skipped, so a good character right after a broken lead is still
            // found.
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
    // Font metrics, not the ink of this string, set the baseline, so "a" and "g" sit at the same
    // height.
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
    // Centres the line from ascent to descent: t 0, b 20, ascent 8 and descent 2 give a baseline
    // of 13, so the line spans 5 to 15.
    if (text.mVAlign == EVAlign::Middle)
        y = 0.5 * (t + b) - 0.5 * (ascent + descent) + ascent;
    else if (text.mVAlign == EVAlign::Bottom)
        y = b - descent;
    SetSource(mCR, text.mFGColor, blend);
    // Rounded before the area is noted, so that the noted ink matches what is drawn.
    x = std::round(x);
    y = std::round(y);
    // The ink, and a pixel around it for the antialiased edges.
    NoteDrawn(x + te.x_bearing - 1.0, y + te.y_bearing - 1.0, x + te.x_bearing + te.width + 1.0,
              y + te.y_bearing + te.height + 1.0);
    cairo_move_to(mCR, x, y);
    cairo_show_text(mCR, str);
    cairo_restore(mCR);
}

// The width is the advance in design units, not the ink, and the height is simply the text size.
// An advance of 90 pixels at scale 1.5 measures 60. Null is measured as empty text.
IRECT IGraphics::MeasureText(const IText& text, const char* str) {
    // Measuring needs a context even between frames.
    cairo_t* saved = mCR;
    cairo_t* cr = mCR ? mCR : cairo_create(mBackBuffer);
    // SetFont reads the member, so a temporary context has to be lent to it. The old value must
    // come back at the end: a null mCR is what makes the drawing methods return between frames.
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
    // Whole-pixel edges leave no half-covered pixels, so fills that share an edge show no seam.
    const double x0 = std::round(bounds.L * s), y0 = std::round(bounds.T * s);
    const double x1 = std::round(bounds.R * s), y1 = std::round(bounds.B * s);
    NoteDrawn(x0, y0, x1, y1);
    cairo_rectangle(mCR, x0, y0, x1 - x0, y1 - y0);
    SetSource(mCR, color, blend);
    cairo_fill(mCR);
    cairo_restore(mCR);
}

void IGraphics::DrawRect(const IColor& color, const IRECT& bounds, float thickness) {
    if (!mCR)
        return;
    const double s = mDrawScale;
    // The border is a whole number of pixels and at least one, so it does not fade at small
    // scales.
    const double lw = std::max(1.0, std::round(thickness * s));
    cairo_save(mCR);
    cairo_identity_matrix(mCR);
    // cairo strokes half the width on each side of the path, so the path is moved inwards by that
    // half. Bounds of 10 to 20 with a width of 1 give a path from 10.5 to 19.5, and the ink fills
    // exactly 10 to 20.
    const double x0 = std::round(bounds.L * s) + lw / 2, y0 = std::round(bounds.T * s) + lw / 2;
    const double x1 = std::round(bounds.R * s) - lw / 2, y1 = std::round(bounds.B * s) - lw / 2;
    NoteDrawn(x0 - lw / 2, y0 - lw / 2, x1 + lw / 2, y1 + lw / 2);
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
    const double half = thickness * s / 2 + 1.0; // round caps, antialiased
    // The ends may come in either order, hence min and max. Unlike the rectangles, lines are not
    // snapped to pixels, so a slanted or moving line keeps its exact position.
    NoteDrawn(std::min(x1, x2) * s - half, std::min(y1, y2) * s - half, std::max(x1, x2) * s + half,
              std::max(y1, y2) * s + half);
    cairo_move_to(mCR, x1 * s, y1 * s);
    cairo_line_to(mCR, x2 * s, y2 * s);
    cairo_set_line_width(mCR, thickness * s);
    cairo_set_line_cap(mCR, CAIRO_LINE_CAP_ROUND);
    SetSource(mCR, color, nullptr);
    cairo_stroke(mCR);
    cairo_restore(mCR);
}

} // namespace iplug::igraphics
