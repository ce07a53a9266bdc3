// The overlays that the graphics context draws on top of the controls: tooltips, the text
// entry with the value prompt, and the message box; and the desktop's file dialogs and URL
// opening. Popup menus have a file of their own.
#include <algorithm>
#include <cmath>

#include "framework/graphics/desktop_tools.h"
#include "framework/graphics/igraphics.h"
#include "framework/iparam.h"

namespace iplug::igraphics {

namespace {

// Calls f with each line of the text, split at line feeds; an empty text is one empty line.
template <typename F> void ForEachLine(const std::string& text, F&& f) {
    size_t start = 0;
    // The test includes the end of the text, so a trailing line feed yields a last empty line:
    // "a\n" gives "a" and "".
    while (start <= text.size()) {
        const size_t end = text.find('\n', start);
        // Without a further line feed, end is npos and the count is huge; substr cuts it to the
        // rest of the text.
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
    // The hover count restarts even when no tooltip is showing, so one that was about to appear is
    // put off as well.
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
// Text entry and value prompt

void IGraphics::CreateTextEntry(IControl& control, const IText& text, const IRECT& bounds,
                                const char* str, int valIdx) {
    // An entry still open is dropped, not committed: its control hears nothing of the typed text.
    if (IsTextEntryOpen())
        CloseTextEntry();
    ClearTooltip();
    // Only a pointer is kept, so the control must live until the entry is committed or closed. The
    // text is copied, so str may be a temporary, as it is in PromptUserInput.
    mEntry.control = &control;
    mEntry.valIdx = valIdx;
    mEntry.style = text;
    mEntry.bounds = bounds;
    mEntry.text = str ? str : "";
    mOverlayDirty = true;
    PlatformTextEntryOpened();
}

void IGraphics::CommitTextEntry() {
    // The state is moved out and reset before the control is told, because its handler may open
    // another entry, which a later reset would wipe out. The local copy also keeps the text alive
    // during the call.
    EntryState entry = std::move(mEntry);
    mEntry = EntryState();
    mInvalid = mInvalid.Union(entry.bounds.GetPadded(2.f));
    if (entry.control)
        entry.control->OnTextEntryCompletion(entry.text.c_str(), entry.valIdx);
}

void IGraphics::CloseTextEntry() {
    // The bounds must be read before the reset clears them. Unlike CommitTextEntry, this discards
    // the text without calling the control.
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
    // With the left edge at 10 and text 30 wide, the caret of near-aligned text stands at 42, two
    // units after the text.
    float x = mEntry.bounds.L + 2.f + w;
    if (t.mAlign == EAlign::Center)
        x = mEntry.bounds.MW() + 0.5f * w;
    else if (t.mAlign == EAlign::Far)
        x = mEntry.bounds.R;
    // Text wider than the box would push the caret out of sight; this holds the one-unit bar
    // inside the right edge. Far-aligned text always ends up here.
    x = std::min(x, mEntry.bounds.R - 1.f);
    FillRect(t.mTextEntryFGColor, IRECT(x, mEntry.bounds.T + 2.f, x + 1.f, mEntry.bounds.B - 2.f));
}

// Offers a menu when the parameter has display texts and a text entry otherwise. An index without
// a parameter does nothing.
void IGraphics::PromptUserInput(IControl& control, const IRECT& bounds, int valIdx) {
    const IParam* param = control.GetParam(valIdx);
    if (!param)
        return;
    if (param->NDisplayTexts() > 0) {
        // The menu is a member reused by each prompt, so the previous items have to go first.
        mPromptMenu.Clear();
        const double current = param->FromNormalized(control.GetValue(valIdx));
        for (int i = 0; i < param->NDisplayTexts(); ++i) {
            double value = 0.0;
            const char* text = param->GetDisplayTextAtIdx(i, &value);
            IPopupMenu::Item* item = mPromptMenu.AddItem(text);
            // Both sides are plain parameter values, compared exactly: a current value between two
            // listed ones leaves every item unchecked.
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
    // Popup and text entry are closed without a result, so that none of them stays open beneath
    // the box.
    if (IsPopupMenuOpen())
        ClosePopup(nullptr);
    if (IsTextEntryOpen())
        CloseTextEntry();
    ClearTooltip();
    // A full reset also empties buttonRects, which is filled by push_back below and must match
    // buttons index by index. If a box was already open, its completion is dropped without being
    // run.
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
        // The 32 units are the 16-unit margins DrawMessageBox leaves on either side of the text.
        // Font and size must stay the same in both places, or lines would outgrow the box.
        w = std::max(w, MeasureText(body, line.c_str()).W() + 32.f);
        ++lines;
    });
    w = std::min(w, mWidth - 20.f);
    // Three lines give 40 + 48 + 36 = 124: the text runs from 32 to 80 below the top and the
    // buttons from 92 to 114. The 16 per line is the step DrawMessageBox uses.
    const float h = std::min(40.f + lines * 16.f + 36.f, mHeight - 20.f);
    mMsgBox.box = GetBounds().GetCentredInside(w, h);
    const float bw = 70.f, gap = 8.f;
    // Places the row so that its last button ends 12 units from the right edge. With that edge at
    // 400 and three buttons, x starts at 400 - 12 - 234 + 8 = 162, and the last button spans 318
    // to 388.
    float x = mMsgBox.box.R - 12.f - mMsgBox.buttons.size() * (bw + gap) + gap;
    for (size_t i = 0; i < mMsgBox.buttons.size(); ++i, x += bw + gap)
        mMsgBox.buttonRects.push_back(IRECT::MakeXYWH(x, mMsgBox.box.B - 32.f, bw, 22.f));
    mOverlayDirty = true;
}

void IGraphics::CloseMessageBox(EMsgBoxResult result) {
    // Taken out before the reset, so the completion runs with the box already closed and may open
    // the next one.
    auto completion = std::move(mMsgBox.completion);
    mMsgBox = MsgBoxState();
    // The dimming covered the whole window, so all of it needs repainting, not just the box.
    mInvalid = GetBounds();
    if (completion)
        completion(result);
}

void IGraphics::DrawMessageBox() {
    // The translucent black dims everything drawn so far, so it has to come before the box.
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

// Later calls paint over earlier ones. Popup levels go from the outermost inwards, so a submenu
// covers its parent, and the message box comes last because it dims all the rest. Popups are left
// out when the platform shows menus in windows of their own.
void IGraphics::DrawOverlays() {
    if (!PlatformHasMenuWindows())
        for (int level = 0; level < NPopupLevels(); ++level)
            DrawPopupBox(mPopup.open[static_cast<size_t>(level)], level);
    if (IsTextEntryOpen())
        DrawTextEntry();
    DrawTooltip();
    if (mMsgBox.open)
        DrawMessageBox();
}

} // namespace iplug::igraphics
