// Resource loading of the graphics context: bitmaps and fonts from the module's built-in
// resources.
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "framework/graphics/font_record.h"
#include "framework/graphics/igraphics.h"

namespace iplug::igraphics {

// Names match without regard to case, and the first of two equal names wins. A null name or no
// match gives null; otherwise the pointer leads into the table itself.
const ResourceEntry* ResourceTable::Find(const char* fileName) const {
    if (!fileName)
        return nullptr;
    for (std::size_t i = 0; i < count; ++i)
        if (strcasecmp(entries[i].name, fileName) == 0)
            return &entries[i];
    return nullptr;
}

// At least one frame is kept, so FW() and FH() never divide by zero. A null surface leaves the
// bitmap invalid with zero size.
IBitmap::IBitmap(cairo_surface_t* surface, int nFrames, bool framesAreHorizontal,
                 float resourceScale, const std::string& name)
    : mN(std::max(1, nFrames)), mHorizontal(framesAreHorizontal), mScale(resourceScale),
      mName(name) {
    if (!surface)
        return;
    // This extra reference is the one the shared pointer's deleter gives back; the caller still
    // has to release its own.
    cairo_surface_reference(surface);
    mSurface.reset(surface, cairo_surface_destroy);
    // A surface 128 pixels wide at resource scale 2 is 64 design units wide.
    mW = static_cast<float>(cairo_image_surface_get_width(surface)) / resourceScale;
    mH = static_cast<float>(cairo_image_surface_get_height(surface)) / resourceScale;
}

namespace {

struct PngReader {
    const unsigned char* data;
    unsigned long size;
    unsigned long pos;
};

// cairo calls this repeatedly while decoding, and pos carries the place between calls. A request
// past the end copies nothing and fails, which LoadBitmap sees as the surface's error status.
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

// cairo tells user data apart by the key's address, so the contents don't matter.
const cairo_user_data_key_t kFaceKey{};

void DoneFace(void* face) { FT_Done_Face(static_cast<FT_Face>(face)); }

} // namespace

const ResourceEntry* IGraphics::FindResource(const std::string& name) const {
    return mResources ? mResources->Find(name.c_str()) : nullptr;
}

IBitmap IGraphics::LoadBitmap(const char* fileName, int nStates, bool framesAreHorizontal,
                              int targetScale) {
    const std::string name = fileName ? fileName : "";
    // Frame count and direction are part of the key because the same image cut differently yields
    // another bitmap.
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
    // A file without a scale suffix counts as one pixel per design unit.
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
    // The bitmap holds its own reference by now, so this drops only the one from decoding.
    cairo_surface_destroy(surface);
    mBitmapCache[key] = bitmap;
    return bitmap;
}

bool IGraphics::LoadFont(const char* fontID, const char* fileNameOrResID) {
    if (!fontID || !fileNameOrResID)
        return false;
    // An ID that is already loaded keeps its font, whatever resource is named.
    if (HasFont(fontID))
        return true;
    const ResourceEntry* entry = FindResource(fileNameOrResID);
    FT_Library lib = SharedFreeType();
    if (!entry || !lib)
        return false;
    FT_Face ft = nullptr;
    // FreeType reads from this memory without copying it, so the resource bytes must outlive the
    // face.
    if (FT_New_Memory_Face(lib, entry->data, static_cast<FT_Long>(entry->size), 0, &ft) != 0)
        return false;
    auto record = std::make_unique<FontRecord>();
    record->face = cairo_ft_font_face_create_for_ft_face(ft, 0);
    // Ties the FreeType face to the cairo face, so DoneFace runs only when cairo drops its last
    // reference. If attaching fails, no callback will run and the face is freed by hand, after the
    // cairo face that uses it.
    if (cairo_font_face_set_user_data(record->face, &kFaceKey, ft, DoneFace) !=
        CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(record->face);
        record->face = nullptr;
        FT_Done_Face(ft);
        return false;
    }
    // FreeType's descender is normally negative, hence the sign change. Ascender 900, descender
    // -300 and 1000 units per em give height 1200, ascent 0.75, descent 0.25 and emPerHeight 0.83.
    const double asc = ft->ascender, desc = -static_cast<double>(ft->descender);
    const double height = asc + desc > 0 ? asc + desc : ft->units_per_EM;
    record->ascent = asc / height;
    record->descent = desc / height;
    record->emPerHeight = ft->units_per_EM / height;
    mFonts[fontID] = std::move(record);
    return true;
}

// An unknown ID falls back to the default font; null comes back only when that isn't loaded
// either.
IGraphics::FontRecord* IGraphics::FindFont(const std::string& id) {
    if (auto it = mFonts.find(id); it != mFonts.end())
        return it->second.get();
    if (auto it = mFonts.find(kDefaultFont); it != mFonts.end())
        return it->second.get();
    return nullptr;
}
} // namespace iplug::igraphics
