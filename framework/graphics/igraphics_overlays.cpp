// The overlays that the graphics context draws on top of the controls: tooltips, popup menus,
// the text entry with the value prompt, and the message box; and the desktop's file dialogs
// and URL opening.
#include <algorithm>
#include <cmath>

#include "framework/graphics/desktop_tools.h"
#include "framework/graphics/igraphics.h"
#include "framework/iparam.h"

namespace iplug::igraphics {

namespace {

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

} // namespace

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
    // While the popup was open the mouse moved over the popup only; the control under the
    // mouse now takes the hover (and its tooltip), not the one that opened the popup.
    UpdateHover(mMouseX, mMouseY, IMouseMod());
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
// Message box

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

} // namespace iplug::igraphics
