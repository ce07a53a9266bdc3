/*
 * Shows the plug-in's popup menu and carries out what the user picks. Each mouse press rebuilds
 * the menu from the current parameter values and records where its items and submenus ended up;
 * OnPopupMenuSelection later uses those records to find what a choice means. A choice then becomes
 * an editor action, a parameter change or the opening of a file, folder or web page. The records
 * describe the last menu built, so they must be refilled together with it.
 */
#include "editor/ib_info_menu_vx.h"

#include "editor/bitmap_frames.h"
#include "editor/editor_action.h"
#include "editor/file_message.h"
#include "framework/graphics/desktop_tools.h"
#include "framework/graphics/igraphics.h"
#include "framework/iparam.h"
#include "framework/os.h"

using namespace iplug::igraphics;

namespace {

// One item per display text of the parameter, for the values 0, 1, ... in value order.
IPopupMenu* MakeValueSubmenu(const iplug::IParam& param) {
    auto* submenu = new IPopupMenu(param.GetName());
    // A missing text still gets an empty item, because the item number is used as the parameter
    // value; leaving one out would shift the values after it.
    for (int v = 0; v < param.NDisplayTexts(); ++v) {
        const char* text = param.GetDisplayText(v);
        submenu->AddItem(text ? text : "");
    }
    return submenu;
}

} // namespace

IBInfoMenuVx::IBInfoMenuVx(float x, float y, const IBitmap& bitmap, int aboutAction,
                           int updateCheckAction, std::string dataFolder, std::string changelogURL,
                           int tooltipsParam, int resetScaleAction, int minScaleAction,
                           std::vector<int> twoStateParams,
                           std::vector<iplug::IParam*> editorOnlyParams, int firstEditorOnlyAction)
    : IControl(IRECT(x, y, x + bitmap.FW(), y + bitmap.FH())), IBitmapBase(bitmap),
      mChangelogURL(std::move(changelogURL)), mDataFolder(std::move(dataFolder)),
      mAboutAction(aboutAction), mUpdateCheckAction(updateCheckAction),
      mTooltipsParam(tooltipsParam), mResetScaleAction(resetScaleAction),
      mMinScaleAction(minScaleAction), mTwoStateParams(std::move(twoStateParams)),
      mEditorOnlyParams(std::move(editorOnlyParams)),
      mFirstEditorOnlyAction(firstEditorOnlyAction) {}

void IBInfoMenuVx::OnMouseDown(float, float, const IMouseMod&) {
    SetDirty(false);
    BuildMenu();
}

void IBInfoMenuVx::OnMouseUp(float, float, const IMouseMod&) { SetDirty(false); }

void IBInfoMenuVx::Draw(IGraphics& g) {
    g.DrawBitmapFrame(mBitmap, mRECT, StateFrame(mBitmap, mMouseIsOver), &mBlend);
}

// Returns null without a delegate or for an index outside 0 to NParams() - 1, so an index of -1
// can stand for an absent parameter. Callers then leave out the item or do nothing.
iplug::IParam* IBInfoMenuVx::GetHostParam(int paramIdx) const {
    iplug::IEditorDelegate* d = GetDelegate();
    if (!d || paramIdx < 0 || paramIdx >= d->NParams())
        return nullptr;
    return d->GetParam(paramIdx);
}

void IBInfoMenuVx::BuildMenu() {
    // The lists point to submenus of the previous menu, so they are emptied along with it.
    mParamMenus.clear();
    mParamMenuParams.clear();
    mEditorOnlyMenus.clear();
    mEditorOnlyMenuActions.clear();
    mMenu.Clear();
    mPositions = Positions();

    // Returns the new item's position as read back from the menu, so items can be added or moved
    // without renumbering anything by hand.
    auto add = [this](const char* text) {
        mMenu.AddItem(text);
        return mMenu.NItems() - 1;
    };
    add(">> Plugin menu <<");
    mMenu.AddSeparator();
    mPositions.about = add("About ...");
    mMenu.AddSeparator();
    mPositions.manual = add("Open manual ...");
    mPositions.changelog = add("Changelog ...");
    mPositions.updateCheck = add("Check for update ...");
    mMenu.AddSeparator();
    mPositions.dataFolder = add("Open data folder ...");
    mMenu.AddSeparator();
    mPositions.tooltips = add("Tooltips");
    if (const iplug::IParam* tooltips = GetHostParam(mTooltipsParam))
        mMenu.CheckItem(mPositions.tooltips, tooltips->Int() == 1);
    mMenu.AddSeparator();
    mPositions.resetScale = add("Reset GUI scale");
    mPositions.minScale = add("Set min GUI scale");
    mMenu.AddSeparator();
    for (const int paramIdx : mTwoStateParams) {
        const iplug::IParam* param = GetHostParam(paramIdx);
        // A skipped parameter enters neither list, so entry i of mParamMenus and entry i of
        // mParamMenuParams keep belonging together.
        if (!param)
            continue;
        IPopupMenu* submenu = MakeValueSubmenu(*param);
        submenu->CheckItemAlone(param->Int());
        mMenu.AddItem(param->GetName(), submenu);
        mParamMenus.push_back(submenu);
        mParamMenuParams.push_back(paramIdx);
    }
    mMenu.AddSeparator();
    for (size_t i = 0; i < mEditorOnlyParams.size(); ++i) {
        const iplug::IParam* param = mEditorOnlyParams[i];
        if (!param)
            continue;
        IPopupMenu* submenu = MakeValueSubmenu(*param);
        mMenu.AddItem(param->GetName(), submenu);
        mEditorOnlyMenus.push_back(submenu);
        // The action follows the position in mEditorOnlyParams, not in the menu. With a first
        // action of 100 and a null second entry, the third parameter still gets 102.
        mEditorOnlyMenuActions.push_back(mFirstEditorOnlyAction + static_cast<int>(i));
    }

    if (IGraphics* g = GetUI())
        g->CreatePopupMenu(*this, mMenu, mRECT);
}

void IBInfoMenuVx::OnPopupMenuSelection(IPopupMenu* menu, int) {
    SetValue(0.0);
    SetDirty(false);
    // A menu closed without a choice ends here and changes nothing.
    if (!menu || menu->GetChosenItemIdx() < 0)
        return;
    const int item = menu->GetChosenItemIdx();
    // Menus are told apart by address, which is why the main menu is a member and the submenu
    // pointers are kept after BuildMenu returns.
    if (menu == &mMenu) {
        ChooseInMainMenu(item);
        return;
    }
    for (size_t i = 0; i < mParamMenus.size(); ++i)
        if (menu == mParamMenus[i]) {
            SetParamFromMenuIndex(mParamMenuParams[i], item);
            return;
        }
    for (size_t i = 0; i < mEditorOnlyMenus.size(); ++i)
        if (menu == mEditorOnlyMenus[i]) {
            // Editor-only parameters are not host parameters: the host hears nothing.
            const int action = mEditorOnlyMenuActions[i];
            // Subtracting the first action gives back the parameter's position, 102 - 100 = 2 for
            // example. The value is set before the action is sent, so whoever handles the action
            // can read the new value.
            if (iplug::IParam* param =
                    mEditorOnlyParams[static_cast<size_t>(action - mFirstEditorOnlyAction)])
                param->Set(item);
            SendEditorAction(*this, action);
            return;
        }
}

// Compares the item with the positions noted by BuildMenu. An item that matches none of them, such
// as the title row, does nothing.
void IBInfoMenuVx::ChooseInMainMenu(int item) {
    const Positions& p = mPositions;
    if (item == p.about) {
        SendEditorAction(*this, mAboutAction);
    } else if (item == p.updateCheck) {
        SendEditorAction(*this, mUpdateCheckAction);
    } else if (item == p.manual) {
        // With an empty folder the joined path would start at the file system root, so nothing is
        // opened.
        if (!mDataFolder.empty())
            OpenLocal(mDataFolder + "/" + kManualFileName, false, "Open manual", "The manual");
    } else if (item == p.changelog) {
        OpenURL(mChangelogURL);
    } else if (item == p.dataFolder) {
        if (!mDataFolder.empty())
            OpenLocal(mDataFolder, true, "Open data folder", "The data folder");
    } else if (item == p.tooltips) {
        // The new value comes from the parameter and not from the check mark: 1 becomes 0,
        // anything else becomes 1.
        if (const iplug::IParam* tooltips = GetHostParam(mTooltipsParam))
            SetParamFromMenu(mTooltipsParam, tooltips->Int() == 1 ? 0.0 : 1.0);
    } else if (item == p.resetScale) {
        SendEditorAction(*this, mResetScaleAction);
    } else if (item == p.minScale) {
        SendEditorAction(*this, mMinScaleAction);
    }
}

void IBInfoMenuVx::SetParamFromMenu(int paramIdx, double value) {
    iplug::IParam* param = GetHostParam(paramIdx);
    // Choosing the value already set stops here, so the host is not sent a change that is none.
    if (!param || param->Value() == value)
        return;
    ApplyFromMenu(paramIdx, *param, value);
}

void IBInfoMenuVx::SetParamFromMenuIndex(int paramIdx, int itemNumber) {
    iplug::IParam* param = GetHostParam(paramIdx);
    // Compared as integers, since the item number stands for the parameter's integer value.
    if (!param || param->Int() == itemNumber)
        return;
    ApplyFromMenu(paramIdx, *param, itemNumber);
}

// The value is stored first because the normalized one is read back from the parameter. The
// controls and the host then receive the same number.
void IBInfoMenuVx::ApplyFromMenu(int paramIdx, iplug::IParam& param, double value) {
    param.Set(value);
    const double normalized = param.GetNormalized();
    if (IGraphics* g = GetUI())
        g->SetControlValueFromDelegate(paramIdx, normalized);
    if (iplug::IEditorDelegate* d = GetDelegate())
        d->SendParameterValueFromUI(paramIdx, normalized);
}

void IBInfoMenuVx::OpenURL(const std::string& url) {
    if (IGraphics* g = GetUI())
        g->OpenURL(url.c_str());
}

void IBInfoMenuVx::OpenLocal(const std::string& path, bool folder, const char* caption,
                             const char* what) {
    IGraphics* g = GetUI();
    if (!g)
        return;
    // The exit callback can run after this call has returned, so it holds its own copies of the
    // name and path. The caption is kept as a bare pointer and must live as long; the callers here
    // pass string literals.
    const std::string name = what;
    // Tested before the opener is started, so that a missing target gets its own message and a
    // file in place of a folder, or the reverse, counts as missing.
    if (folder ? !iplug::os::IsFolder(path) : !iplug::os::IsRegularFile(path)) {
        ShowFileMessage(*g, caption, path,
                        name + " was not found: there is no " + (folder ? "folder" : "file") +
                            " of that name.");
        return;
    }
    // The message comes from the graphics context, which outlives its openers; this control
    // may not.
    const bool started = g->OpenURL(FileURL(path).c_str(), [g, path, caption, name](int exitCode) {
        ShowFileMessage(*g, caption, path,
                        name + " could not be opened: xdg-open ended with exit code " +
                            std::to_string(exitCode) + ".");
    });
    // Covers an opener that did not start at all; the callback above reports one that ran and
    // ended with an exit code.
    if (!started)
        ShowFileMessage(*g, caption, path,
                        name + " could not be opened: the desktop's opener (xdg-open) is missing.");
}
