#pragma once

// The editor's graphics context. It owns the controls, dispatches mouse and key input to
// them, keeps the dirty region and redraws it through cairo into a back buffer of the design
// size times the draw scale. The text entry, tooltips and message boxes are drawn by the
// context itself on top of the controls; so are popup menus, unless the platform shows each
// level of a menu in a window of its own. A platform subclass shows the back buffer in a
// window; without one the context renders offscreen.

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/child_process.h"
#include "framework/editor_delegate.h"
#include "framework/graphics/icontrol.h"
#include "framework/graphics/igraphics_structs.h"
#include "framework/graphics/resource_table.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_font_face cairo_font_face_t;
typedef struct _cairo_font_options cairo_font_options_t;

namespace iplug::igraphics {

class IGraphics : public iplug::IEditorView {
public:
    IGraphics(iplug::IEditorDelegate& delegate, int w, int h, int fps = 60, float scale = 1.f);
    ~IGraphics() override;
    IGraphics(const IGraphics&) = delete;
    IGraphics& operator=(const IGraphics&) = delete;

    // --- resources ---------------------------------------------------------------------
    // The module's built-in resources (the counterpart of a module instance handle).
    void SetPlatformInstance(const ResourceTable* resources) { mResources = resources; }
    const ResourceTable* GetPlatformInstance() const { return mResources; }
    // Loads "<name>@<s>x<ext>" for the best resource scale s (2 first, then 1, 3, 4),
    // then the plain name. An invalid bitmap when nothing is found.
    IBitmap LoadBitmap(const char* fileName, int nStates = 1, bool framesAreHorizontal = false,
                       int targetScale = 0);
    // Registers a TrueType font of the resources under a name. False when not found.
    bool LoadFont(const char* fontID, const char* fileNameOrResID);
    bool HasFont(const char* fontID) const { return mFonts.count(fontID) != 0; }

    // --- controls ----------------------------------------------------------------------
    // Takes ownership. False (and the control deleted) when the tag is already taken.
    bool AttachControl(IControl* control, int tag = kNoTag, const char* group = "");
    // The third argument is accepted and not used: a resize rescales the controls and never
    // lays them out anew.
    void AttachCornerResizer(ICornerResizerControl* control,
                             EUIResizerMode mode = EUIResizerMode::Scale,
                             bool layoutOnResize = false);
    // The text entry and the popup menu are part of the context; this sets the popup's text
    // style.
    void AttachPopupMenuControl(const IText& text = IText(), const IRECT& bounds = IRECT());
    void RemoveAllControls();

    // Safe from any thread.
    int NControls() const override { return mNControls.load(std::memory_order_acquire); }
    IControl* GetControl(int idx) const;
    IControl* GetControlWithTag(int tag) const;
    int GetControlIdx(const IControl* control) const;
    ICornerResizerControl* GetCornerResizer() const { return mCornerResizer.get(); }
    void ForAllControls(const std::function<void(IControl&)>& f);
    void ForControlWithParam(int paramIdx, const std::function<void(IControl&)>& f);
    void ForControlInGroup(const char* group, const std::function<void(IControl&)>& f);
    // On the editor's thread (the one that created the context) the controls bound to the
    // parameter take the value at once. From any other thread the value is parked without a
    // lock or an allocation and handed over at the next frame; the newest value wins.
    void SetControlValueFromDelegate(int paramIdx, double normalized) override;
    void HideControl(int paramIdx, bool hide);

    // --- input -------------------------------------------------------------------------
    // Positions in design units. Platforms convert from pixels by dividing by the draw scale.
    void OnMouseDown(float x, float y, const IMouseMod& mod);
    void OnMouseUp(float x, float y, const IMouseMod& mod);
    void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod);
    void OnMouseDblClick(float x, float y, const IMouseMod& mod);
    void OnMouseWheel(float x, float y, const IMouseMod& mod, float d);
    // Mouse moved without a button.
    void OnMouseOver(float x, float y, const IMouseMod& mod);
    // Mouse left the editor.
    void OnMouseOut();
    // True when the key was used (by the text entry, a popup or a message box).
    bool OnKeyDown(const IKeyPress& key);

    // The topmost visible control taking mouse input at the point, or nullptr.
    IControl* GetMouseControl(float x, float y) const;
    int GetMouseOver() const { return mMouseOverIdx; }
    void SetMouseOver(int idx) { mMouseOverIdx = idx; }
    IControl* GetCapturedControl() const { return mMouseCapture; }
    // Forgets the control that holds the mouse and shows a hidden cursor again.
    void ReleaseMouseCapture();
    void EnableMouseOver(bool enable) { mEnableMouseOver = enable; }
    bool MouseOverEnabled() const { return mEnableMouseOver; }

    // --- cursor ------------------------------------------------------------------------
    // Hides the cursor; showing it again puts it back where it was hidden.
    virtual void HideMouseCursor(bool hide = true, bool lock = true);
    bool IsCursorHidden() const { return mCursorHidden; }
    virtual void SetMouseCursor(ECursor cursor) { mCursor = cursor; }
    ECursor GetMouseCursor() const { return mCursor; }

    // --- size and scale ----------------------------------------------------------------
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    float GetDrawScale() const { return mDrawScale; }
    // Whole-number pixel ratio of the screen (1 on this platform).
    virtual int GetScreenScale() const { return 1; }
    int FPS() const { return mFPS; }
    IRECT GetBounds() const {
        return {0.f, 0.f, static_cast<float>(mWidth), static_cast<float>(mHeight)};
    }
    void SetScaleConstraints(float lo, float hi);
    float GetMinScale() const { return mMinScale; }
    float GetMaxScale() const { return mMaxScale; }
    // Resizes the editor; the scale is limited to the scale constraints. Every control gets
    // OnRescale and OnResize; everything is redrawn.
    void Resize(int w, int h, float scale);
    // Called after every resize with the new window size in pixels (for the host's frame).
    void SetResizeListener(std::function<void(int, int)> f) { mResizeListener = std::move(f); }
    void SetResizeMode(EUIResizerMode mode) { mResizeMode = mode; }
    EUIResizerMode GetResizeMode() const { return mResizeMode; }
    // The corner resizer raises this on mouse down; the context then scales while dragging.
    void SetResizingInProcess(bool on);
    bool GetResizingInProcess() const { return mResizingInProcess; }

    // --- drawing -----------------------------------------------------------------------
    // Draws a bitmap region: the destination in design units, the source offset in bitmap
    // design units (the region has the destination's size).
    void DrawBitmap(const IBitmap& bitmap, const IRECT& dest, float srcX, float srcY,
                    const IBlend* blend = nullptr);
    // Draws frame n (1-based) of a bitmap centred in the rectangle.
    void DrawBitmapFrame(const IBitmap& bitmap, const IRECT& bounds, int frame,
                         const IBlend* blend = nullptr);
    void DrawText(const IText& text, const char* str, const IRECT& bounds,
                  const IBlend* blend = nullptr);
    // Width and height of a text in design units.
    IRECT MeasureText(const IText& text, const char* str);
    void FillRect(const IColor& color, const IRECT& bounds, const IBlend* blend = nullptr);
    void DrawRect(const IColor& color, const IRECT& bounds, float thickness = 1.f);
    void DrawLine(const IColor& color, float x1, float y1, float x2, float y2,
                  float thickness = 1.f);

    // --- frames ------------------------------------------------------------------------
    // True when something needs redrawing.
    bool IsDirty() const;
    // Redraws the dirty region into the back buffer. Returns the region (empty when none).
    IRECT DrawDirty();
    // Everything is redrawn on the next frame.
    void SetAllControlsDirty();
    // One frame tick: counts the hover time for tooltips, then redraws what is dirty.
    virtual void OnFrame();
    cairo_surface_t* GetBackBuffer() const { return mBackBuffer; }
    // The back buffer as a PNG file; false when there is none or it cannot be encoded.
    bool EncodePNG(std::string& png) const;
    // Writes EncodePNG's file whole or not at all (the old file stays on failure).
    bool WritePNG(const char* path) const;

    // --- tooltips ----------------------------------------------------------------------
    void EnableTooltips(bool enable);
    bool TooltipsEnabled() const { return mTooltipsEnabled; }
    // The tooltip shown now (empty when none).
    const std::string& GetShownTooltip() const { return mShownTooltip; }

    // --- prompts -----------------------------------------------------------------------
    // Opens a popup menu at the anchor; the choice arrives later through the control's
    // OnPopupMenuSelection (or the completion function when given).
    void CreatePopupMenu(IControl& control, IPopupMenu& menu, const IRECT& anchor, int valIdx = 0);
    void CreatePopupMenu(IPopupMenu& menu, const IRECT& anchor,
                         std::function<void(IPopupMenu*)> completion);
    bool IsPopupMenuOpen() const { return mPopup.root != nullptr; }
    // Where an item of an open menu lies (level 0 is the root menu, then open submenus), in
    // design units from the editor's top left. False for an item scrolled out of view.
    bool GetPopupItemBounds(int level, int itemIdx, IRECT& bounds) const;
    // The open levels (0 while no menu is open) and the box of each, its scroll arrows
    // included, in design units from the editor's top left.
    int NPopupLevels() const { return static_cast<int>(mPopup.open.size()); }
    IRECT GetPopupLevelBounds(int level) const;
    // Draws a level into an image surface of the level's size in pixels (its box times the
    // draw scale), for a platform that shows it in a window of its own.
    void DrawPopupLevel(int level, cairo_surface_t* surface);
    // Opens the text entry over the bounds with a starting text; the confirmed text goes to
    // the control's OnTextEntryCompletion.
    void CreateTextEntry(IControl& control, const IText& text, const IRECT& bounds, const char* str,
                         int valIdx = 0);
    bool IsTextEntryOpen() const { return mEntry.control != nullptr; }
    const std::string& GetTextEntryText() const { return mEntry.text; }
    // The value prompt of a control (IControl::PromptUserInput).
    void PromptUserInput(IControl& control, const IRECT& bounds, int valIdx);

    // A modal box drawn inside the editor: every other input waits until a button is
    // clicked (or Return / Escape). The result goes to the completion function.
    void ShowMessageBox(const char* text, const char* caption, EMsgBoxType type,
                        std::function<void(EMsgBoxResult)> completion = nullptr);
    bool IsMessageBoxOpen() const { return mMsgBox.open; }
    const std::string& GetMessageBoxText() const { return mMsgBox.text; }
    const std::string& GetMessageBoxCaption() const { return mMsgBox.caption; }
    // Opens a file dialog (zenity, else kdialog) as a program of its own and returns at once,
    // so the editor and the host go on drawing while it is open. The chosen path (empty when
    // the dialog was cancelled) reaches the completion on the editor's thread at a later frame
    // (PollChildren); when no dialog program exists, at once with an empty path. The dialog
    // starts in `folder`. False, and nothing else happens, while another dialog is open.
    bool PromptForFile(EFileAction action, const std::string& folder, const char* ext,
                       std::function<void(const std::string& path)> completion);
    bool IsFileDialogOpen() const { return mFileDialog.child.Running(); }
    // The pipe on which the open dialog's answer arrives, -1 while none is open. The listener
    // hears the pipe when a dialog opens and -1 when it ends, so that a host's run loop can
    // watch it and call PollChildren as soon as the answer arrives.
    int GetFileDialogFd() const { return mFileDialog.child.OutputFd(); }
    void SetFileDialogListener(std::function<void(int fd)> f) { mDialogListener = std::move(f); }
    // Ends an open dialog and the programs it started, without an answer (the editor closes).
    void CloseFileDialog();
    // Opens a web address, or a file address ("file://"), with the desktop's opener
    // (xdg-open). A web address needs a network connection, which is tested first; a local
    // file or folder does not. False when not connected or the opener cannot be started. When
    // the opener later ends with a failure, onFailure (when given) gets its exit status at a
    // frame.
    virtual bool OpenURL(const char* url, std::function<void(int exitCode)> onFailure = nullptr);
    // Takes the open dialog's answer and the openers' results that have arrived; every frame
    // calls it.
    void PollChildren();
    // Lets the openers that still run go on without the editor (the editor closes).
    void ReleaseOpeners();

    iplug::IEditorDelegate* GetDelegate() const { return mDelegate; }

protected:
    // Platform hooks.
    // Whether the machine is connected; asked before every address the editor opens.
    virtual bool IsConnected() const;
    virtual void PlatformResize(int pixelW, int pixelH) {
        (void)pixelW;
        (void)pixelH;
    }
    virtual void PlatformHideCursor(bool hide) { (void)hide; }
    virtual void PlatformTextEntryOpened() {}
    // Shows the back buffer's region (design units) after it was redrawn.
    virtual void PlatformPresent(const IRECT& region) { (void)region; }
    // Popup menus. Where they may lie, in design units from the editor's top left: the
    // editor itself while they are drawn inside it; asked each time a menu opens.
    virtual IRECT PlatformMenuArea() { return GetBounds(); }
    // True while the platform shows each open level in a window of its own; the context then
    // draws none of them over its controls.
    virtual bool PlatformHasMenuWindows() const { return false; }
    // The open levels changed: opened, closed, hovered or scrolled.
    virtual void PlatformMenusChanged() {}
    // Closes an open menu as a click outside it does (the platform lost its windows).
    void DismissPopupMenu();

private:
    struct FontRecord;
    struct OpenMenu {
        IPopupMenu* menu = nullptr;
        IRECT bounds; // the whole box, its scroll arrows included
        float itemH = 0.f;
        float contentH = 0.f; // every row and the padding above and below them
        float scroll = 0.f;   // how far the rows are moved up
        // A box lower than its rows scrolls them between an arrow at either end.
        bool Scrolls() const { return contentH > bounds.H() + 0.01f; }
        IRECT Rows() const;
        float MaxScroll() const { return std::max(0.f, contentH - Rows().H()); }
        // The top of row i as it shows now.
        float RowTop(int i) const;
    };
    // What lies under a point: a level (-1 none), its item (-1 none) or one of its scroll
    // arrows (-1 up, 1 down, 0 none).
    struct PopupHit {
        int level = -1, item = -1, arrow = 0;
    };
    struct PopupState {
        IPopupMenu* root = nullptr;
        IControl* control = nullptr;
        int valIdx = 0;
        std::function<void(IPopupMenu*)> completion;
        IRECT area;                 // where the levels may lie
        std::vector<OpenMenu> open; // root first, then opened submenus
        int hoverMenu = -1, hoverItem = -1;
        int hoverArrowLevel = -1, hoverArrow = 0;
    };
    struct EntryState {
        IControl* control = nullptr;
        int valIdx = 0;
        IText style;
        IRECT bounds;
        std::string text;
    };
    struct FileDialogState {
        iplug::os::ChildProcess child;
        EFileAction action = EFileAction::Open;
        std::string ext;
        std::function<void(const std::string&)> completion;
    };
    struct Opener {
        std::unique_ptr<iplug::os::ChildProcess> child;
        std::function<void(int)> onFailure;
    };
    struct MsgBoxState {
        bool open = false;
        std::string text, caption;
        std::vector<std::pair<std::string, EMsgBoxResult>> buttons;
        std::function<void(EMsgBoxResult)> completion;
        IRECT box;
        std::vector<IRECT> buttonRects;
    };

    void CreateBackBuffer();
    void ApplyControlValue(int paramIdx, double normalized);
    void ApplyParkedValues();
    void Invalidate(const IRECT& r) { mInvalid = mInvalid.Union(r); }
    // Redraws every control that covers part of the region, clipped to it; returns the area
    // that the drawing of the changed ones covered.
    IRECT DrawRegion(const IRECT& region);
    // Called by the drawing primitives with the device pixels they cover.
    void NoteDrawn(double x0, double y0, double x1, double y1);
    void DrawOverlays();
    void DrawTextEntry();
    void DrawTooltip();
    void DrawMessageBox();
    OpenMenu LayoutMenu(IPopupMenu& menu, float x, float y, const IRECT* parent);
    void DrawPopupBox(const OpenMenu& om, int level);
    bool PopupMouseDown(float x, float y);
    void PopupHover(float x, float y);
    void PopupWheel(float x, float y, float d);
    void PopupArrowScroll();
    void ScrollPopupLevel(int level, float delta);
    void PopupChanged();
    void ClosePopup(IPopupMenu* chosen);
    PopupHit HitPopup(float x, float y) const;
    void CommitTextEntry();
    void CloseTextEntry();
    void CloseMessageBox(EMsgBoxResult result);
    void UpdateHover(float x, float y, const IMouseMod& mod);
    void ClearTooltip();
    FontRecord* FindFont(const std::string& id);
    void SetFont(const IText& text);
    const ResourceEntry* FindResource(const std::string& name) const;

    iplug::IEditorDelegate* mDelegate;
    const ResourceTable* mResources = nullptr;
    int mWidth, mHeight, mFPS;
    float mDrawScale;
    float mMinScale = 0.5f, mMaxScale = 3.f;
    std::vector<std::unique_ptr<IControl>> mControls;
    std::atomic<int> mNControls{0};
    std::thread::id mOwnerThread;
    // Values sent from other threads, one slot per parameter.
    std::unique_ptr<std::atomic<double>[]> mParkedValues;
    std::unique_ptr<std::atomic<bool>[]> mParked;
    int mNParkSlots = 0;
    std::atomic<bool> mAnyParked{false};
    std::unique_ptr<ICornerResizerControl> mCornerResizer;
    IText mPopupText;

    IControl* mMouseCapture = nullptr;
    int mMouseOverIdx = -1;
    IControl* mMouseOverControl = nullptr;
    float mMouseX = 0.f, mMouseY = 0.f;
    bool mEnableMouseOver = false;
    bool mCursorHidden = false;
    ECursor mCursor = ECursor::Arrow;

    EUIResizerMode mResizeMode = EUIResizerMode::Scale;
    bool mResizingInProcess = false;
    float mDragStartScale = 1.f;
    float mDragStartPX = 0.f, mDragStartPY = 0.f;
    std::function<void(int, int)> mResizeListener;

    bool mTooltipsEnabled = true;
    int mHoverFrames = 0;
    std::string mShownTooltip;
    IRECT mTooltipRect;

    PopupState mPopup;
    EntryState mEntry;
    MsgBoxState mMsgBox;
    FileDialogState mFileDialog;
    std::function<void(int)> mDialogListener;
    std::vector<Opener> mOpeners;
    IPopupMenu mPromptMenu; // the value prompt's list of display texts

    std::map<std::string, std::unique_ptr<FontRecord>> mFonts;
    std::map<std::string, IBitmap> mBitmapCache;
    cairo_surface_t* mBackBuffer = nullptr;
    cairo_t* mCR = nullptr;             // valid while drawing
    cairo_font_options_t* mFontOptions; // the same for every text, made once
    IRECT mInvalid;
    bool mOverlayDirty = false;
    // While a control draws: the area its drawing covers, in design units.
    bool mRecordingDrawn = false;
    IRECT mDrawnArea;
    // Enough for a control that reaches a neighbour which reaches the next one.
    static constexpr int kMaxRedrawPasses = 4;
};

} // namespace iplug::igraphics
