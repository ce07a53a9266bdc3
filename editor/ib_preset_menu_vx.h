#pragma once

#include <string>

#include "editor/preset_menu_host.h"
#include "framework/graphics/icontrol.h"

// The text cut to at most maxChars bytes by replacing its middle with " ... ": the first
// maxChars / 2 - 2 bytes, " ... " and the last bytes up to maxChars. A text shorter than
// maxChars, or a maxChars below 7, leaves the text as it is.
std::string ShortenTextMiddle(const std::string& text, int maxChars);

// The preset strip at the top of the editor: the current preset's name (a click opens the
// preset menu) and two arrows that step through the factory presets. The menu loads and
// saves preset files through the file dialogs (the plug-in does the file work when it gets
// the load or save action), restores the default preset, and recalls factory and user
// presets. A double click counts as a single click, so it steps twice.
class IBPresetMenuVx : public iplug::igraphics::IControl {
public:
    IBPresetMenuVx(IPresetMenuHost& presets, const iplug::igraphics::IRECT& bounds,
                   const iplug::igraphics::IRECT& nameArea, const iplug::igraphics::IRECT& textArea,
                   const iplug::igraphics::IText& text, float previousX, float previousY,
                   const iplug::igraphics::IBitmap& previous, float nextX, float nextY,
                   const iplug::igraphics::IBitmap& next, int loadAction, int saveAction,
                   int saveDefaultAction, int openAction, std::string dialogFolder,
                   std::string extension, int maxNameLength);

    void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseUp(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void OnResize() override { SetDirty(false); }
    void OnPopupMenuSelection(iplug::igraphics::IPopupMenu* menu, int valIdx) override;
    void Draw(iplug::igraphics::IGraphics& g) override;

    // Builds the menu from the preset lists and opens it below the strip.
    void BuildMenu();

    // The full path chosen in the last file dialog that has answered; empty when it was
    // cancelled.
    const std::string& GetChosenFilePath() const { return mChosenFilePath; }
    const std::string& GetDialogFolder() const { return mDialogFolder; }
    int GetFactoryIndex() const { return mFactoryIdx; }
    // The name as the strip shows it.
    std::string GetShownText() const override;
    const iplug::igraphics::IPopupMenu& GetMenu() const { return mMenu; }

private:
    struct Positions {
        int load = -1, reset = -1, save = -1, saveDefault = -1;
    };

    // Opens the file dialog; its answer becomes the chosen path and sends the action.
    void ChooseFile(iplug::igraphics::EFileAction action, int editorAction);

    IPresetMenuHost& mPresets;
    std::string mDialogFolder;
    std::string mChosenFilePath;
    std::string mExtension;
    iplug::igraphics::IPopupMenu mMenu;
    iplug::igraphics::IPopupMenu* mFactoryMenu = nullptr; // owned by its item
    iplug::igraphics::IPopupMenu* mUserMenu = nullptr;
    int mSaveAction;
    int mSaveDefaultAction;
    int mLoadAction;
    int mOpenAction;
    Positions mPositions;
    int mMaxNameLength;
    int mFactoryIdx = 0;
    bool mPreviousPressed = false;
    bool mNextPressed = false;
    iplug::igraphics::IRECT mNameArea;
    iplug::igraphics::IRECT mTextArea;
    iplug::igraphics::IRECT mPreviousArea;
    iplug::igraphics::IRECT mNextArea;
    iplug::igraphics::IBitmap mPreviousBitmap;
    iplug::igraphics::IBitmap mNextBitmap;
};
