// Popup menus of the graphics context: their layout in the area the platform offers, hover,
// choice and scrolling, and the drawing of each open level. Where the platform shows levels in
// windows of their own, a level is drawn into its window's image; otherwise the levels are
// drawn over the controls.
#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "framework/graphics/igraphics.h"

namespace iplug::igraphics {

namespace {

// A separator is a thin rule; every other item is a row of the menu's item height.
constexpr float kSeparatorH = 7.f;
// Space above the first row and below the last.
constexpr float kMenuPad = 2.f;
// A box that scrolls keeps this much at either end for its arrow.
constexpr float kScrollArrowH = 12.f;
// One notch of the wheel scrolls three rows, as desktop menus do.
constexpr float kWheelRows = 3.f;
// While the pointer rests on an arrow, the rows move at this pace.
constexpr float kArrowRowsPerSecond = 12.f;

float RowHeight(const IPopupMenu::Item& item, float itemH) {
    return item.GetIsSeparator() ? kSeparatorH : itemH;
}

} // namespace

IRECT IGraphics::OpenMenu::Rows() const {
    if (!Scrolls())
        return bounds;
    return IRECT(bounds.L, bounds.T + kScrollArrowH, bounds.R,
                 std::max(bounds.T + kScrollArrowH, bounds.B - kScrollArrowH));
}

float IGraphics::OpenMenu::RowTop(int i) const {
    float top = Rows().T + kMenuPad - scroll;
    for (int k = 0; k < i; ++k)
        top += RowHeight(*menu->GetItem(k), itemH);
    return top;
}

// A root menu opens at (x, y), a submenu at (x, y) beside its parent's box. A box that would
// leave the area on the right goes to the other side of its parent (a root menu moves left);
// a box taller than the area takes its whole height and scrolls.
IGraphics::OpenMenu IGraphics::LayoutMenu(IPopupMenu& menu, float x, float y, const IRECT* parent) {
    const IText& t = mPopupText;
    const IRECT& area = mPopup.area;
    OpenMenu m;
    m.menu = &menu;
    m.itemH = std::round(t.mSize * 1.4f);
    float w = 60.f;
    m.contentH = 2.f * kMenuPad;
    for (int i = 0; i < menu.NItems(); ++i) {
        const IPopupMenu::Item* item = menu.GetItem(i);
        m.contentH += RowHeight(*item, m.itemH);
        w = std::max(w, MeasureText(t, item->GetText()).W() + 44.f);
    }
    w = std::min(w, area.W());
    const float h = std::min(m.contentH, area.H());
    if (parent && x + w > area.R)
        x = parent->L + 2.f - w;
    x = std::clamp(x, area.L, std::max(area.L, area.R - w));
    y = std::clamp(y, area.T, std::max(area.T, area.B - h));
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
    mPopup.area = PlatformMenuArea();
    menu.SetChosenItemIdx(-1);
    mPopup.open.push_back(LayoutMenu(menu, anchor.L, anchor.B, nullptr));
    PopupChanged();
}

void IGraphics::PopupChanged() {
    if (!PlatformHasMenuWindows())
        mOverlayDirty = true;
    PlatformMenusChanged();
}

void IGraphics::DismissPopupMenu() {
    if (IsPopupMenuOpen())
        ClosePopup(nullptr);
}

IGraphics::PopupHit IGraphics::HitPopup(float x, float y) const {
    PopupHit hit;
    for (int m = NPopupLevels() - 1; m >= 0; --m) {
        const OpenMenu& om = mPopup.open[static_cast<size_t>(m)];
        if (!om.bounds.Contains(x, y))
            continue;
        hit.level = m;
        const IRECT rows = om.Rows();
        if (y < rows.T || y >= rows.B) {
            hit.arrow = y < rows.T ? -1 : 1;
            return hit;
        }
        float top = om.RowTop(0);
        for (int i = 0; i < om.menu->NItems() && top <= y; ++i) {
            const float h = RowHeight(*om.menu->GetItem(i), om.itemH);
            if (y < top + h) {
                hit.item = i;
                break;
            }
            top += h;
        }
        return hit;
    }
    return hit;
}

bool IGraphics::GetPopupItemBounds(int level, int itemIdx, IRECT& bounds) const {
    if (level < 0 || level >= NPopupLevels())
        return false;
    const OpenMenu& om = mPopup.open[static_cast<size_t>(level)];
    const IPopupMenu::Item* item = om.menu->GetItem(itemIdx);
    if (!item)
        return false;
    const float top = om.RowTop(itemIdx);
    const IRECT rows = om.Rows();
    const float eps = 0.01f;
    if (top < rows.T - eps || top + RowHeight(*item, om.itemH) > rows.B + eps)
        return false;
    bounds = IRECT(om.bounds.L, top, om.bounds.R, top + RowHeight(*item, om.itemH));
    return true;
}

IRECT IGraphics::GetPopupLevelBounds(int level) const {
    return level >= 0 && level < NPopupLevels() ? mPopup.open[static_cast<size_t>(level)].bounds
                                                : IRECT();
}

void IGraphics::PopupHover(float x, float y) {
    const PopupHit hit = HitPopup(x, y);
    mPopup.hoverArrowLevel = hit.arrow != 0 ? hit.level : -1;
    mPopup.hoverArrow = hit.arrow;
    const int m = hit.item >= 0 ? hit.level : -1, i = hit.item;
    if (m == mPopup.hoverMenu && i == mPopup.hoverItem)
        return;
    mPopup.hoverMenu = m;
    mPopup.hoverItem = i;
    if (m >= 0) {
        // Hovering an item of a menu closes the submenus opened deeper than it; hovering a
        // submenu item opens that submenu beside it.
        mPopup.open.resize(static_cast<size_t>(m) + 1);
        const IRECT parent = mPopup.open[static_cast<size_t>(m)].bounds;
        const IPopupMenu::Item* item = mPopup.open[static_cast<size_t>(m)].menu->GetItem(i);
        IRECT row;
        if (item && item->GetSubmenu() && GetPopupItemBounds(m, i, row)) {
            item->GetSubmenu()->SetChosenItemIdx(-1);
            OpenMenu sub = LayoutMenu(*item->GetSubmenu(), parent.R - 2.f, row.T, &parent);
            mPopup.open.push_back(sub);
        }
    }
    PopupChanged();
}

void IGraphics::ScrollPopupLevel(int level, float delta) {
    OpenMenu& om = mPopup.open[static_cast<size_t>(level)];
    const float scroll = std::clamp(om.scroll + delta, 0.f, om.MaxScroll());
    if (scroll == om.scroll)
        return;
    om.scroll = scroll;
    // A submenu stays beside the row it was opened from: scrolling closes it, and the row
    // that comes under the pointer takes the hover.
    mPopup.open.resize(static_cast<size_t>(level) + 1);
    mPopup.hoverMenu = mPopup.hoverItem = -1;
    PopupHover(mMouseX, mMouseY);
    PopupChanged();
}

void IGraphics::PopupWheel(float x, float y, float d) {
    mMouseX = x;
    mMouseY = y;
    const PopupHit hit = HitPopup(x, y);
    if (hit.level >= 0)
        ScrollPopupLevel(hit.level,
                         -d * kWheelRows * mPopup.open[static_cast<size_t>(hit.level)].itemH);
}

void IGraphics::PopupArrowScroll() {
    const int level = mPopup.hoverArrowLevel;
    if (level < 0 || level >= NPopupLevels())
        return;
    const float step = kArrowRowsPerSecond * mPopup.open[static_cast<size_t>(level)].itemH /
                       static_cast<float>(std::max(1, mFPS));
    ScrollPopupLevel(level, static_cast<float>(mPopup.hoverArrow) * step);
}

bool IGraphics::PopupMouseDown(float x, float y) {
    const PopupHit hit = HitPopup(x, y);
    if (hit.level < 0) {
        ClosePopup(nullptr); // a click outside dismisses the menu
        return false;
    }
    if (hit.item < 0)
        return true; // padding and scroll arrows
    PopupHover(x, y);
    IPopupMenu* menu = mPopup.open[static_cast<size_t>(hit.level)].menu;
    const IPopupMenu::Item* item = menu->GetItem(hit.item);
    if (!item || !item->GetEnabled() || item->GetSubmenu())
        return true; // separators, titles and submenu headers choose nothing
    menu->SetChosenItemIdx(hit.item);
    ClosePopup(menu);
    return true;
}

void IGraphics::ClosePopup(IPopupMenu* chosen) {
    PopupState state = std::move(mPopup);
    mPopup = PopupState();
    if (!PlatformHasMenuWindows())
        mInvalid = GetBounds();
    // The platform closes its windows (and gives the pointer back) before the choice is
    // carried out, which may open a dialog of its own.
    PlatformMenusChanged();
    // While the popup was open the mouse moved over the popup only; the control under the
    // mouse now takes the hover (and its tooltip), not the one that opened the popup.
    UpdateHover(mMouseX, mMouseY, IMouseMod());
    if (state.completion)
        state.completion(chosen);
    else if (state.control)
        state.control->OnPopupMenuSelection(chosen, state.valIdx);
}

void IGraphics::DrawPopupLevel(int level, cairo_surface_t* surface) {
    if (level < 0 || level >= NPopupLevels() || !surface)
        return;
    const OpenMenu& om = mPopup.open[static_cast<size_t>(level)];
    const double s = mDrawScale;
    cairo_surface_set_device_offset(surface, -std::round(om.bounds.L * s),
                                    -std::round(om.bounds.T * s));
    cairo_t* saved = mCR;
    mCR = cairo_create(surface);
    cairo_set_source_rgb(mCR, 0, 0, 0);
    cairo_paint(mCR);
    DrawPopupBox(om, level);
    cairo_destroy(mCR);
    mCR = saved;
    cairo_surface_set_device_offset(surface, 0, 0);
    cairo_surface_flush(surface);
}

void IGraphics::DrawPopupBox(const OpenMenu& om, int level) {
    const IText& t = mPopupText;
    FillRect(IColor(250, 245, 245, 245), om.bounds);
    DrawRect(IColor(255, 90, 90, 90), om.bounds);
    const IRECT rows = om.Rows();
    if (om.Scrolls()) {
        // A chevron at either end, grey once that end is reached.
        const auto chevron = [this, &om](float cy, float dir, bool active) {
            const IColor c = active ? IColor(255, 60, 60, 60) : IColor(255, 190, 190, 190);
            const float cx = om.bounds.MW();
            DrawLine(c, cx - 5.f, cy + 2.5f * dir, cx, cy - 2.5f * dir, 1.5f);
            DrawLine(c, cx, cy - 2.5f * dir, cx + 5.f, cy + 2.5f * dir, 1.5f);
        };
        chevron(0.5f * (om.bounds.T + rows.T), 1.f, om.scroll > 0.f);
        chevron(0.5f * (rows.B + om.bounds.B), -1.f, om.scroll < om.MaxScroll());
        // Rows scrolled partly out of view stop at the arrows.
        const double s = mDrawScale;
        const double top = std::round(rows.T * s), bottom = std::round(rows.B * s);
        cairo_save(mCR);
        cairo_identity_matrix(mCR);
        cairo_rectangle(mCR, std::round(om.bounds.L * s), top,
                        std::round(om.bounds.R * s) - std::round(om.bounds.L * s), bottom - top);
        cairo_clip(mCR);
    }
    float top = om.RowTop(0);
    for (int i = 0; i < om.menu->NItems() && top < rows.B; ++i) {
        const IPopupMenu::Item* item = om.menu->GetItem(i);
        const float h = RowHeight(*item, om.itemH);
        if (top + h <= rows.T) {
            top += h;
            continue; // only the rows in view are drawn: a list may hold thousands
        }
        if (item->GetIsSeparator()) {
            FillRect(IColor(255, 190, 190, 190),
                     IRECT(om.bounds.L + 4.f, top + 3.f, om.bounds.R - 4.f, top + 4.f));
            top += h;
            continue;
        }
        const IRECT row(om.bounds.L + 1.f, top, om.bounds.R - 1.f, top + om.itemH);
        const bool hovered = mPopup.hoverMenu == level && mPopup.hoverItem == i;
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
        top += h;
    }
    if (om.Scrolls())
        cairo_restore(mCR);
}

} // namespace iplug::igraphics
