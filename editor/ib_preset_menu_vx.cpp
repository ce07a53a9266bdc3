#include "editor/ib_preset_menu_vx.h"

#include "editor/bitmap_frames.h"
#include "editor/editor_action.h"
#include "framework/graphics/igraphics.h"

using namespace iplug::igraphics;

std::string ShortenTextMiddle(const std::string& text, int maxChars) {
    const auto length = static_cast<int>(text.size());
    if (maxChars < 7 || text.empty() || length < maxChars)
        return text;
    const int half = maxChars / 2;
    const auto tail = static_cast<size_t>(maxChars - half - 3);
    return text.substr(0, static_cast<size_t>(half - 2)) + " ... " +
           text.substr(text.size() - tail);
}

IBPresetMenuVx::IBPresetMenuVx(IPresetMenuHost& presets, const IRECT& bounds, const IRECT& nameArea,
                               const IRECT& textArea, const IText& text, float previousX,
                               float previousY, const IBitmap& previous, float nextX, float nextY,
                               const IBitmap& next, int loadAction, int saveAction,
                               int saveDefaultAction, int openAction, std::string dialogFolder,
                               std::string extension, int maxNameLength)
    : IControl(bounds), mPresets(presets), mDialogFolder(std::move(dialogFolder)),
      mExtension(std::move(extension)), mSaveAction(saveAction),
      mSaveDefaultAction(saveDefaultAction), mLoadAction(loadAction), mOpenAction(openAction),
      mMaxNameLength(maxNameLength), mNameArea(nameArea), mTextArea(textArea),
      mPreviousArea(previousX, previousY, previousX + previous.FW(), previousY + previous.FH()),
      mNextArea(nextX, nextY, nextX + next.FW(), nextY + next.FH()), mPreviousBitmap(previous),
      mNextBitmap(next) {
    mText = text;
    SetMouseDblAsSingleClick(true);
}

std::string IBPresetMenuVx::GetShownText() const {
    return ShortenTextMiddle(mPresets.GetCurrentPresetName(), mMaxNameLength);
}

void IBPresetMenuVx::Draw(IGraphics& g) {
    g.DrawBitmapFrame(mPreviousBitmap, mPreviousArea, StateFrame(mPreviousBitmap, mPreviousPressed),
                      &mBlend);
    g.DrawBitmapFrame(mNextBitmap, mNextArea, StateFrame(mNextBitmap, mNextPressed), &mBlend);
    const std::string shown = GetShownText();
    IText style = mText;
    if (mMouseIsOver)
        style.mFGColor = IColor(style.mFGColor.A, 255, 255, 255);
    if (!shown.empty())
        g.DrawText(style, shown.c_str(), mTextArea, &mBlend);
    SetTooltip((std::string("Preset menu: ") + mPresets.GetCurrentPresetName()).c_str());
}

void IBPresetMenuVx::OnMouseDown(float x, float y, const IMouseMod&) {
    if (mNameArea.Contains(x, y)) {
        // The plug-in rebuilds the user list from the data folder before the menu shows it.
        SendEditorAction(*this, mOpenAction);
        SetDirty(false);
        BuildMenu();
        SetDirty(false);
    } else if (mPreviousArea.Contains(x, y)) {
        if (--mFactoryIdx < 0)
            mFactoryIdx = 0;
        else
            mPresets.RestoreFactoryPreset(mFactoryIdx);
        mPreviousPressed = true;
        SetDirty(false);
    } else if (mNextArea.Contains(x, y)) {
        const int count = mPresets.NFactoryPresets();
        if (++mFactoryIdx >= count)
            mFactoryIdx = count - 1;
        else
            mPresets.RestoreFactoryPreset(mFactoryIdx);
        mNextPressed = true;
        SetDirty(false);
    }
}

void IBPresetMenuVx::OnMouseUp(float, float, const IMouseMod&) {
    mPreviousPressed = mNextPressed = false;
    SetDirty(false);
}

void IBPresetMenuVx::BuildMenu() {
    mMenu.Clear();
    mPositions = Positions();
    auto add = [this](const char* text) {
        mMenu.AddItem(text);
        return mMenu.NItems() - 1;
    };
    add(">> Preset menu <<");
    mMenu.AddSeparator();
    mPositions.load = add("Load preset ...");
    mPositions.reset = add("Reset to default");
    mMenu.AddSeparator();
    mPositions.save = add("Save preset ...");
    mPositions.saveDefault = add("Save as default");
    // One submenu per preset list, after a separator; none for an empty list.
    auto addList = [this](const char* title, int count, auto nameAt) -> IPopupMenu* {
        if (count <= 0)
            return nullptr;
        auto* submenu = new IPopupMenu(title);
        for (int i = 0; i < count; ++i)
            submenu->AddItem(nameAt(i));
        mMenu.AddSeparator();
        mMenu.AddItem(title, submenu);
        return submenu;
    };
    mFactoryMenu = addList("Factory", mPresets.NFactoryPresets(),
                           [this](int i) { return mPresets.GetFactoryPresetName(i); });
    mUserMenu = addList("User", mPresets.NUserPresets(),
                        [this](int i) { return mPresets.GetUserPresetName(i); });
    if (IGraphics* g = GetUI())
        g->CreatePopupMenu(*this, mMenu, mRECT);
}

void IBPresetMenuVx::OnPopupMenuSelection(IPopupMenu* menu, int) {
    if (!menu || menu->GetChosenItemIdx() < 0)
        return;
    const int item = menu->GetChosenItemIdx();
    if (menu == &mMenu) {
        if (item == mPositions.load) {
            ChooseFile(EFileAction::Open, mLoadAction);
        } else if (item == mPositions.reset) {
            mPresets.RestoreDefaultPreset();
        } else if (item == mPositions.save) {
            ChooseFile(EFileAction::Save, mSaveAction);
        } else if (item == mPositions.saveDefault) {
            SendEditorAction(*this, mSaveDefaultAction);
        }
    } else if (menu == mFactoryMenu) {
        mFactoryIdx = item;
        mPresets.RestoreFactoryPreset(item);
    } else if (menu == mUserMenu) {
        mFactoryIdx = 0;
        mPresets.RestoreUserPreset(item);
    }
    SetDirty(false);
}

void IBPresetMenuVx::ChooseFile(EFileAction action, int editorAction) {
    IGraphics* g = GetUI();
    if (!g)
        return;
    // The answer arrives at a later frame; while one dialog is open, the next click on load or
    // save does nothing. The graphics context ends the dialog before it deletes this control.
    g->PromptForFile(action, mDialogFolder, mExtension.c_str(),
                     [this, editorAction](const std::string& path) {
                         // A cancelled dialog leaves the path empty, and the plug-in then does
                         // nothing.
                         mChosenFilePath = path;
                         if (const size_t slash = path.rfind('/'); slash != std::string::npos)
                             mDialogFolder = path.substr(0, slash);
                         SendEditorAction(*this, editorAction);
                         SetDirty(false);
                     });
}
