#pragma once

#include <string>
#include <vector>

#include "framework/graphics/icontrol.h"

namespace iplug {
class IParam;
} // namespace iplug

// The plug-in menu button in the top left corner. A click opens a menu, rebuilt from the
// current values each time: the about box, the manual, the changelog page, the version
// check, the data folder, the tooltips switch, the GUI scale commands and one submenu per
// two-state setting and per editor-only parameter. The about box, the version check and the
// scale commands go to the plug-in as editor actions; pages and folders open at once, and a
// missing manual or folder, or an opener that fails, is shown in the message box.
class IBInfoMenuVx : public iplug::igraphics::IControl, public iplug::igraphics::IBitmapBase {
public:
    // The manual's file name in the data folder.
    static constexpr const char* kManualFileName = "Nivolux5nogpu manual.pdf";

    IBInfoMenuVx(float x, float y, const iplug::igraphics::IBitmap& bitmap, int aboutAction,
                 int updateCheckAction, std::string dataFolder, std::string changelogURL,
                 int tooltipsParam, int resetScaleAction, int minScaleAction,
                 std::vector<int> twoStateParams, std::vector<iplug::IParam*> editorOnlyParams,
                 int firstEditorOnlyAction);

    void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseUp(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void OnPopupMenuSelection(iplug::igraphics::IPopupMenu* menu, int valIdx) override;
    void Draw(iplug::igraphics::IGraphics& g) override;

    // Builds the menu from the current parameter values and opens it below the button.
    void BuildMenu();
    // Sets a host parameter as an editor change: nothing when it already has the value;
    // else the value (stepped and clamped) goes to the controls, the host and the plug-in.
    void SetParamFromMenu(int paramIdx, double value);
    // The same for a submenu item number, compared with the whole-number part of the value.
    void SetParamFromMenuIndex(int paramIdx, int itemNumber);

    const iplug::igraphics::IPopupMenu& GetMenu() const { return mMenu; }

private:
    struct Positions {
        int about = -1, manual = -1, changelog = -1, updateCheck = -1, dataFolder = -1,
            tooltips = -1, resetScale = -1, minScale = -1;
    };

    iplug::IParam* GetHostParam(int paramIdx) const;
    void ApplyFromMenu(int paramIdx, iplug::IParam& param, double value);
    void OpenURL(const std::string& url);
    // Opens a file or folder of the data folder with the desktop's opener; when it is missing
    // or the opener fails, the message box says so, naming what and where.
    void OpenLocal(const std::string& path, bool folder, const char* caption, const char* what);
    void ChooseInMainMenu(int item);

    std::string mChangelogURL;
    std::string mDataFolder;
    iplug::igraphics::IPopupMenu mMenu;
    int mAboutAction;
    int mUpdateCheckAction;
    int mTooltipsParam;
    int mResetScaleAction;
    int mMinScaleAction;
    std::vector<int> mTwoStateParams;
    std::vector<iplug::IParam*> mEditorOnlyParams; // not owned
    int mFirstEditorOnlyAction;
    Positions mPositions;
    // The submenus of the last build (owned by their items) and what each one sets.
    std::vector<iplug::igraphics::IPopupMenu*> mParamMenus;
    std::vector<int> mParamMenuParams;
    std::vector<iplug::igraphics::IPopupMenu*> mEditorOnlyMenus;
    std::vector<int> mEditorOnlyMenuActions;
};
