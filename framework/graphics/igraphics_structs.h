#pragma once

// Small value types of the graphics layer: rectangles, colours, text styles, mouse state,
// bitmaps and popup menus. Every position is in unscaled design units.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace iplug::igraphics {

constexpr int kNoParameter = -1;
constexpr int kNoValIdx = -1;
constexpr int kNoTag = -1;

struct IRECT {
    float L = 0.f, T = 0.f, R = 0.f, B = 0.f;

    IRECT() = default;
    IRECT(float l, float t, float r, float b) : L(l), T(t), R(r), B(b) {}
    static IRECT MakeXYWH(float x, float y, float w, float h) { return {x, y, x + w, y + h}; }

    float W() const { return R - L; }
    float H() const { return B - T; }
    float MW() const { return 0.5f * (L + R); }
    float MH() const { return 0.5f * (T + B); }
    bool Empty() const { return W() <= 0.f || H() <= 0.f; }
    // Half-open, so two rectangles that touch never both contain a point.
    bool Contains(float x, float y) const { return x >= L && x < R && y >= T && y < B; }
    bool Intersects(const IRECT& o) const {
        return !Empty() && !o.Empty() && L < o.R && o.L < R && T < o.B && o.T < B;
    }
    IRECT Union(const IRECT& o) const {
        if (Empty())
            return o;
        if (o.Empty())
            return *this;
        return {std::min(L, o.L), std::min(T, o.T), std::max(R, o.R), std::max(B, o.B)};
    }
    IRECT GetTranslated(float dx, float dy) const { return {L + dx, T + dy, R + dx, B + dy}; }
    IRECT GetPadded(float p) const { return {L - p, T - p, R + p, B + p}; }
    // A w x h rectangle with the same centre.
    IRECT GetCentredInside(float w, float h) const {
        const float x = MW() - 0.5f * w, y = MH() - 0.5f * h;
        return {x, y, x + w, y + h};
    }
    bool operator==(const IRECT& o) const { return L == o.L && T == o.T && R == o.R && B == o.B; }
};

struct IColor {
    int A = 255, R = 0, G = 0, B = 0;

    IColor() = default;
    IColor(int a, int r, int g, int b) : A(a), R(r), G(g), B(b) {}
    bool operator==(const IColor& o) const { return A == o.A && R == o.R && G == o.G && B == o.B; }
};

const IColor COLOR_BLACK(255, 0, 0, 0);
const IColor COLOR_WHITE(255, 255, 255, 255);
const IColor COLOR_TRANSPARENT(0, 0, 0, 0);
const IColor DEFAULT_TEXTENTRY_BGCOLOR(255, 255, 255, 255);
const IColor DEFAULT_TEXTENTRY_FGCOLOR(255, 0, 0, 0);

enum class EAlign { Near, Center, Far };
enum class EVAlign { Top, Middle, Bottom };

constexpr const char* kDefaultFont = "Roboto-Regular";

// A text style. The size is the font's line height (ascent plus descent) in design units.
struct IText {
    float mSize = 14.f;
    IColor mFGColor = COLOR_BLACK;
    std::string mFont = kDefaultFont;
    EAlign mAlign = EAlign::Center;
    EVAlign mVAlign = EVAlign::Middle;
    float mAngle = 0.f;
    IColor mTextEntryBGColor = DEFAULT_TEXTENTRY_BGCOLOR;
    IColor mTextEntryFGColor = DEFAULT_TEXTENTRY_FGCOLOR;

    IText() = default;
    IText(float size, const IColor& color, const char* font = kDefaultFont,
          EAlign align = EAlign::Center, EVAlign valign = EVAlign::Middle, float angle = 0.f,
          const IColor& entryBG = DEFAULT_TEXTENTRY_BGCOLOR,
          const IColor& entryFG = DEFAULT_TEXTENTRY_FGCOLOR)
        : mSize(size), mFGColor(color), mFont(font ? font : kDefaultFont), mAlign(align),
          mVAlign(valign), mAngle(angle), mTextEntryBGColor(entryBG), mTextEntryFGColor(entryFG) {}
};

struct IBlend {
    float mWeight = 1.f; // opacity
};

struct IMouseMod {
    bool L = false, R = false, S = false, C = false, A = false;

    IMouseMod() = default;
    IMouseMod(bool l, bool r = false, bool s = false, bool c = false, bool a = false)
        : L(l), R(r), S(s), C(c), A(a) {}
};

// A key typed while the text entry is open: printable UTF-8 text, or one of the keys.
struct IKeyPress {
    enum EKey { kText, kReturn, kEscape, kBackspace, kDelete, kLeft, kRight, kHome, kEnd, kTab };
    EKey key = kText;
    std::string utf8;
};

enum class ECursor { Arrow, Hand, SizeNWSE };
enum class EUIResizerMode { Scale, Size };

// An image with one or more frames. Width and height are in design units (the pixel size
// divided by the resource scale). Copies share the pixels.
class IBitmap {
public:
    IBitmap() = default;
    // Takes a reference to the surface; resourceScale is its pixels per design unit.
    IBitmap(cairo_surface_t* surface, int nFrames, bool framesAreHorizontal, float resourceScale,
            const std::string& name);

    bool IsValid() const { return mSurface != nullptr; }
    cairo_surface_t* GetSurface() const { return mSurface.get(); }
    float W() const { return mW; }
    float H() const { return mH; }
    int N() const { return mN; }
    bool GetFramesAreHorizontal() const { return mHorizontal; }
    float FW() const { return mHorizontal ? mW / static_cast<float>(mN) : mW; }
    float FH() const { return mHorizontal ? mH : mH / static_cast<float>(mN); }
    float GetResourceScale() const { return mScale; }
    const std::string& GetResourceName() const { return mName; }

private:
    std::shared_ptr<cairo_surface_t> mSurface;
    float mW = 0.f, mH = 0.f;
    int mN = 1;
    bool mHorizontal = false;
    float mScale = 1.f;
    std::string mName;
};

// A popup menu: items with optional check marks and submenus (owned by their items).
class IPopupMenu {
public:
    class Item {
    public:
        enum EFlags { kNoFlags = 0, kDisabled = 1, kTitle = 2, kChecked = 4, kSeparator = 8 };

        Item(const char* text, int flags = kNoFlags, int tag = -1)
            : mText(text ? text : ""), mFlags(flags), mTag(tag) {}
        Item(const char* text, IPopupMenu* submenu) : mText(text ? text : ""), mSubmenu(submenu) {}

        const char* GetText() const { return mText.c_str(); }
        int GetFlags() const { return mFlags; }
        int GetTag() const { return mTag; }
        bool GetEnabled() const { return !(mFlags & (kDisabled | kTitle | kSeparator)); }
        bool GetChecked() const { return (mFlags & kChecked) != 0; }
        bool GetIsSeparator() const { return (mFlags & kSeparator) != 0; }
        bool GetIsTitle() const { return (mFlags & kTitle) != 0; }
        void SetChecked(bool on) { mFlags = on ? (mFlags | kChecked) : (mFlags & ~kChecked); }
        void SetText(const char* text) { mText = text ? text : ""; }
        IPopupMenu* GetSubmenu() const { return mSubmenu.get(); }

    private:
        std::string mText;
        int mFlags = kNoFlags;
        int mTag = -1;
        std::unique_ptr<IPopupMenu> mSubmenu;
    };

    explicit IPopupMenu(const char* rootTitle = "") : mRootTitle(rootTitle ? rootTitle : "") {}

    Item* AddItem(const char* text, int flags = Item::kNoFlags, int tag = -1) {
        mItems.push_back(std::make_unique<Item>(text, flags, tag));
        return mItems.back().get();
    }
    // Takes ownership of the submenu.
    Item* AddItem(const char* text, IPopupMenu* submenu) {
        mItems.push_back(std::make_unique<Item>(text, submenu));
        return mItems.back().get();
    }
    Item* AddSeparator() { return AddItem("", Item::kSeparator); }
    void Clear() {
        mItems.clear();
        mChosenItemIdx = -1;
    }
    int NItems() const { return static_cast<int>(mItems.size()); }
    Item* GetItem(int idx) const {
        return idx >= 0 && idx < NItems() ? mItems[static_cast<size_t>(idx)].get() : nullptr;
    }
    void CheckItem(int idx, bool on) {
        if (Item* item = GetItem(idx))
            item->SetChecked(on);
    }
    void CheckItemAlone(int idx) {
        for (int i = 0; i < NItems(); ++i)
            CheckItem(i, i == idx);
    }
    const char* GetRootTitle() const { return mRootTitle.c_str(); }

    // The item chosen in this menu (-1 before a choice or when dismissed).
    int GetChosenItemIdx() const { return mChosenItemIdx; }
    void SetChosenItemIdx(int idx) { mChosenItemIdx = idx; }
    const Item* GetChosenItem() const { return GetItem(mChosenItemIdx); }

private:
    std::string mRootTitle;
    std::vector<std::unique_ptr<Item>> mItems;
    int mChosenItemIdx = -1;
};

enum class EMsgBoxType { OK, OKCancel, YesNo, YesNoCancel };
enum class EMsgBoxResult { kNoResult, kOK, kCancel, kYes, kNo };
enum class EFileAction { Open, Save };

} // namespace iplug::igraphics
