// The plug-in's editor: the graphics context it asks for, and the layout that fills a new
// context with the fonts, the corner resizer and the controls of all three measurement types.

#include <string>

#include "core/nivolux5nogpu.h"
#include "editor/editor_styles.h"
#include "editor/ib_bitmap_control_vx.h"
#include "editor/ib_corner_resizer_control_vx.h"
#include "editor/ib_info_menu_vx.h"
#include "editor/ib_meter_control_vx.h"
#include "editor/ib_popup_menu_vx.h"
#include "editor/ib_preset_menu_vx.h"
#include "editor/ib_push_control_vx.h"
#include "editor/ib_switch_control_vx.h"
#include "editor/ib_update_control_vx.h"
#include "editor/iv_click_control_hidden_menu_vx.h"
#include "editor/iv_parameter_control_hidden_vx.h"
#include "editor/iv_parameter_control_vx.h"
#include "editor/iv_text_control_vx.h"
#include "framework/graphics/igraphics_win.h"
#include "nivolux_resources.h"

using namespace iplug::igraphics;

namespace {

constexpr double kValueBoxGearing = 16.0;
constexpr int kShownPresetNameChars = 19;

// Parameters that no visible control shows, each bound to an invisible control so that it
// still receives its value: the editor-only settings and the output parameters.
constexpr int kHiddenParams[] = {
    kGUIScale,     kToggleTooltips,    kOnlineUpdateCheck, kTruePeak,     kNoResetOnSync,
    kNoOutputLink, kOutRMSIL,          kOutRMSML,          kOutRMSMLMax,  kOutRMSPeakMax,
    kOutRMSTPMax,  kOutRMSCrest,       kOutEBUIL,          kOutEBUML,     kOutEBUMLMax,
    kOutEBUSL,     kOutEBUSLMax,       kOutEBUTPMax,       kOutEBULRA,    kOutDIALIL,
    kOutDIALLRA,   kOutDIALPercentage, kOutDIALSL,         kOutDIALSLMax, kOutDIALTPMax,
    kOutDIALLRAD};

// One control of a type's settings row at y = 69: a popup button, an on/off switch, or a
// value box with its "value.png" frame behind it.
struct SettingControl {
    // Selects the branch in attachType that builds the control; a new kind needs a case there, as
    // the switch has no default.
    enum Kind { kPopup, kSwitch, kValueBox };
    Kind kind;
    int x;
    int paramIdx;
    const char* bitmap; // popup buttons only
    const char* tooltip;
};

enum class ReadoutSize { kLarge, kSmall };

// A read-out: the value text, the match button beside it (paramIdx -1: none) and its unit.
struct ReadoutControl {
    IRECT value;
    ReadoutSize size;
    const char* initialText;
    const char* valueTooltip; // never shown: read-outs take no mouse input
    // Any value from 0 up is taken as a parameter index and produces a button; the position and
    // tooltip that follow are ignored when it is negative.
    int matchParam;
    int matchX, matchY;
    const char* matchTooltip;
    IRECT unit;
    const char* unitText;
};

// The tables of one measurement type with their lengths, so that a single routine in
// BuildEditorLayout can build all three types.
struct TypeControls {
    const SettingControl* settings;
    int nSettings;
    // Row i fills entry i of the type's index array, and the idle refresh addresses the read-outs
    // by that number, so the row order is part of the contract.
    const ReadoutControl* readouts;
    int nReadouts;
    bool dialStyles; // the DIAL read-outs have their own font and colours
};

// Takes position and size, while IRECT stores edges: R(25, 142, 100, 35) spans x from 25 to 125
// and y from 142 to 177.
IRECT R(float x, float y, float w, float h) { return IRECT::MakeXYWH(x, y, w, h); }

constexpr const char* kChannelConfigTip = "Channel configuration";
constexpr const char* kPreGainTip = "Pre gain";
constexpr const char* kReferenceTip = "Reference level";
constexpr const char* kOffsetTip = "Enable reference level as offset";
constexpr const char* kMatchTip = "Match loudness";

// Positions overlap with those of the other two types on purpose: each type's controls go into
// their own group, and the groups share the same area.
const SettingControl kRMSSettings[] = {
    {SettingControl::kPopup, 133, kRMSChannelConfig, "rmschmode.png", kChannelConfigTip},
    {SettingControl::kValueBox, 185, kRMSGain, nullptr, kPreGainTip},
    {SettingControl::kValueBox, 269, kRMSRefLevel, nullptr, kReferenceTip},
    {SettingControl::kSwitch, 357, kRMSDelta, nullptr, kOffsetTip},
    {SettingControl::kPopup, 397, kRMSMode, "rmsmode.png", "Measurement method"},
    {SettingControl::kValueBox, 449, kRMSWindow, nullptr, "Measurement window"},
    {SettingControl::kPopup, 533, kRMSWFilterMode, "rmsfilter.png", "Pre filter"},
};

const SettingControl kEBUSettings[] = {
    {SettingControl::kPopup, 133, kEBUChannelConfig, "ebuchmode.png", kChannelConfigTip},
    {SettingControl::kValueBox, 185, kEBUGain, nullptr, kPreGainTip},
    {SettingControl::kValueBox, 269, kEBURefLevel, nullptr, kReferenceTip},
    {SettingControl::kSwitch, 357, kEBUDelta, nullptr, kOffsetTip},
};

// Uses the same x positions as the RMS row for the controls both have, so the window box sits at
// 449 and the place at 397 stays empty.
const SettingControl kDIALSettings[] = {
    {SettingControl::kPopup, 133, kDIALChannelConfig, "dialchmode.png", kChannelConfigTip},
    {SettingControl::kValueBox, 185, kDIALGain, nullptr, kPreGainTip},
    {SettingControl::kValueBox, 269, kDIALRefLevel, nullptr, kReferenceTip},
    {SettingControl::kSwitch, 357, kDIALDelta, nullptr, kOffsetTip},
    {SettingControl::kValueBox, 449, kDIALWindow, nullptr, "SL measurement window"},
};

// Short names that keep the table rows readable; attachType also compares against kL to choose a
// text style.
constexpr ReadoutSize kL = ReadoutSize::kLarge;
constexpr ReadoutSize kS = ReadoutSize::kSmall;

// Integrated, momentary, momentary maximum, peak maximum, true-peak maximum, crest.
const ReadoutControl kRMSReadouts[] = {
    {R(25, 142, 100, 35), kL, "-144.0", "Integrated Loudness", kMatchRMSI, 19, 185,
     "Match Loudness", R(89, 184, 42, 13), "dBFS"},
    {R(145, 142, 100, 35), kL, "-144.0", "Momentary Loudness", -1, 0, 0, nullptr,
     R(209, 184, 42, 13), "dBFS"},
    {R(265, 142, 100, 35), kL, "-144.0", "Momentary Loudness max", kMatchRMSMLMax, 259, 185,
     kMatchTip, R(329, 184, 42, 13), "dBFS"},
    {R(25, 250, 100, 35), kL, "-144.0", "Peak Max", kMatchRMSPeakMax, 19, 293, kMatchTip,
     R(99, 292, 32, 13), "dBFS"},
    {R(145, 250, 100, 35), kL, "-144.0", "True Peak Max", kMatchRMSTPMax, 139, 293, kMatchTip,
     R(219, 292, 32, 13), "dBTP"},
    {R(265, 250, 100, 35), kL, "0.0", "Crest", -1, 0, 0, nullptr, R(339, 292, 32, 13), "dB"},
};

// Integrated, short-term, short-term maximum, momentary, momentary maximum, true-peak maximum,
// loudness range.
const ReadoutControl kEBUReadouts[] = {
    {R(25, 142, 100, 35), kL, "-144.0", nullptr, kMatchEBUI, 19, 185, kMatchTip, R(99, 184, 32, 13),
     "LUFS"},
    {R(145, 142, 100, 35), kL, "-144.0", nullptr, -1, 0, 0, nullptr, R(219, 184, 32, 13), "LUFS"},
    {R(265, 142, 100, 35), kL, "-144.0", nullptr, kMatchEBUSLMax, 259, 185,
     "Match loudness STL Max", R(339, 184, 32, 13), "LUFS"},
    {R(25, 250, 69, 35), kS, "-144.0", nullptr, -1, 0, 0, nullptr, R(68, 292, 32, 13), "LUFS"},
    {R(115, 250, 69, 35), kS, "-144.0", nullptr, kMatchEBUMLMax, 109, 293, "Match loudness ML Max",
     R(159, 292, 32, 13), "LUFS"},
    {R(205, 250, 69, 35), kS, "-144.0", nullptr, kMatchEBUTPMax, 199, 293, kMatchTip,
     R(249, 292, 32, 13), "dBTP"},
    {R(295, 250, 69, 35), kS, "-144.0", nullptr, -1, 0, 0, nullptr, R(339, 292, 32, 13), "LU"},
};

// Integrated, S-window, S-window maximum, speech loudness range, speech share, true-peak
// maximum, loudness range.
const ReadoutControl kDIALReadouts[] = {
    {R(25, 142, 100, 35), kL, "-144.0", nullptr, kMatchDIALI, 19, 185, kMatchTip,
     R(99, 184, 32, 13), "LKFS"},
    {R(145, 142, 100, 35), kL, "-144.0", nullptr, -1, 0, 0, nullptr, R(219, 184, 32, 13), "LKFS"},
    {R(265, 142, 100, 35), kL, "-144.0", nullptr, kMatchDIALSLMax, 259, 185, kMatchTip,
     R(339, 184, 32, 13), "LKFS"},
    {R(25, 250, 69, 35), kS, "-144.0", nullptr, -1, 0, 0, nullptr, R(68, 292, 32, 13), "LK"},
    {R(115, 250, 69, 35), kS, "-144.0", nullptr, -1, 0, 0, nullptr, R(159, 292, 32, 13), "%"},
    {R(205, 250, 69, 35), kS, "-144.0", nullptr, kMatchDIALTPMax, 199, 293, kMatchTip,
     R(249, 292, 32, 13), "dBTP"},
    {R(295, 250, 69, 35), kS, "-144.0", nullptr, -1, 0, 0, nullptr, R(339, 292, 32, 13), "LK"},
};

// Deduces the length from the array type, so row counts follow the tables by themselves. A pointer
// does not compile here, which rules out a wrong count.
template <typename T, int N> constexpr int Count(const T (&)[N]) { return N; }

const TypeControls kRMSControls{kRMSSettings, Count(kRMSSettings), kRMSReadouts,
                                Count(kRMSReadouts), false};
const TypeControls kEBUControls{kEBUSettings, Count(kEBUSettings), kEBUReadouts,
                                Count(kEBUReadouts), false};
const TypeControls kDIALControls{kDIALSettings, Count(kDIALSettings), kDIALReadouts,
                                 Count(kDIALReadouts), true};

// Channel strips: six side by side, 32 units apart.
constexpr int kStripPitch = 32;

} // namespace

// Creates an empty context only; BuildEditorLayout fills it with controls later. Size and scale
// come from the same sources as the resize in OnIdle, so a reopened editor takes up the last
// stored scale.
IGraphics* Nivolux5nogpu::MakeEditorGraphics() {
    auto* ui = new IGraphicsWin(*this, GetEditorWidth(), GetEditorHeight(),
                                static_cast<int>(mEditorFrameRate),
                                static_cast<float>(mGUIScale.load(std::memory_order_relaxed)));
    // The library's own resources stand in for the module instance handle.
    ui->SetPlatformInstance(&NivoluxResources());
    return ui;
}

// New controls go to the end of the list, so the newest has index count minus one. The result is
// -1 without an editor and also for a context that has no controls yet.
int32_t Nivolux5nogpu::LastControlIndex() const { return GetUI() ? GetUI()->NControls() - 1 : -1; }

// The index is looked up through GetUI() and not through the argument, so ui has to be the context
// that GetUI() returns at that moment.
int32_t Nivolux5nogpu::AttachControlIndex(IGraphics* ui, IControl* control, int tag,
                                          const char* group) {
    ui->AttachControl(control, tag, group);
    return LastControlIndex();
}

void Nivolux5nogpu::SetControlValue(int32_t controlIdx, double value) {
    IControl* control = GetUI() ? GetUI()->GetControl(controlIdx) : nullptr;
    // An index without a control and a closed editor both end here. So does an unchanged value,
    // which keeps a steady meter from being redrawn on every refresh.
    if (!control || control->GetValue() == value)
        return;
    control->SetValue(value);
    control->SetDirty(true); // bars and lights have no parameter: this only redraws
}

void Nivolux5nogpu::SetControlText(int32_t controlIdx, const char* text) {
    IGraphics* ui = GetUI();
    // The cast yields null for a missing control and for one that is not a text control, so such
    // an index is ignored. SetStr itself skips the redraw when the text is the same.
    if (auto* control = ui ? dynamic_cast<ITextControl*>(ui->GetControl(controlIdx)) : nullptr)
        control->SetStr(text);
}

// Fills a new context once. Attach order matters because later controls are drawn over earlier
// ones: backgrounds come first, then the shared controls, the rows and read-outs of each type, and
// the channel strips.
void Nivolux5nogpu::BuildEditorLayout(IGraphics* ui) {
    // A context that already has controls is left alone; building twice would double every control
    // and overwrite the stored indices.
    if (!ui || ui->NControls() > 0)
        return;
    EditorControlIndices& idx = mControlIdx;
    // The index structure outlives a single editor window. Without clearing, reopening the editor
    // would append a second set of indices to the lists of the first; the single indices are
    // simply overwritten.
    idx.rmsGroup.clear();
    idx.ebuGroup.clear();
    idx.dialGroup.clear();

    // Fonts are loaded before any text control that names them is attached.
    for (const EditorFontSpec& font : kEditorFonts)
        ui->LoadFont(font.fontName, font.fileName);
    ui->AttachPopupMenuControl(IText(), IRECT());
    ui->EnableMouseOver(true);

    // Each bitmap with the frame count of the editor's bitmap table.
    auto load = [ui](const char* fileName) {
        // A file that is not in the bitmap table counts as a single frame, so a strip with several
        // frames must be listed there or it is treated as one picture.
        int frames = 1;
        // Building a string makes this a comparison of characters; comparing the two pointers
        // would depend on where the literals are stored. The loop does not stop at a hit, so the
        // last matching entry wins.
        for (const EditorBitmapSpec& spec : kEditorBitmaps)
            if (std::string(spec.fileName) == fileName)
                frames = spec.frames;
        return ui->LoadBitmap(fileName, frames);
    };
    const IBitmap resizer = load("button_resize.png");
    // Works in scale mode: dragging the corner changes the draw scale and not the layout size. The
    // first action makes RunEditorAction store the scale the editor already has, while the second
    // sets 1.0 and requests a resize.
    ui->AttachCornerResizer(new IBCornerResizerControlVx(ui->GetBounds(), resizer,
                                                         kActionScaleFromEditor, kActionResetScale,
                                                         -1, -1, 0.f, 0.f),
                            EUIResizerMode::Scale, false);
    // Dragging is limited to the parameter's own range, so the scale reported afterwards is one
    // that kGUIScale can hold.
    const iplug::IParam* scale = GetParam(kGUIScale);
    ui->SetScaleConstraints(static_cast<float>(scale->GetMin()),
                            static_cast<float>(scale->GetMax()));

    const EditorTextStyles styles = MakeEditorTextStyles();

    // Attaches a control, gives it its tooltip and appends it to the groups; its index.
    auto attach = [&](IControl* control, const char* tooltip = nullptr,
                      std::vector<int32_t>* group = nullptr,
                      std::vector<int32_t>* secondGroup = nullptr, int tag = kNoTag) {
        // The framework's group name stays empty; the index lists in mControlIdx do the grouping,
        // which lets one control belong to two types.
        const int32_t i = AttachControlIndex(ui, control, tag, "");
        if (tooltip)
            ui->GetControl(i)->SetTooltip(tooltip);
        if (group)
            group->push_back(i);
        if (secondGroup)
            secondGroup->push_back(i);
        return i;
    };

    // These take up positions in the control list like any other control, so indices must come
    // from attach and never from counting visible controls.
    for (int paramIdx : kHiddenParams)
        attach(new IVParameterControlHiddenVx(paramIdx));

    // Both this background and the next are in the RMS group and cover the same place. The group
    // alone cannot tell which one is to be seen, so each also has its own index.
    idx.rmsBackground =
        attach(new IBBitmapControlVx(0, 0, load("background0.png")), nullptr, &idx.rmsGroup);
    idx.leqMBackground =
        attach(new IBBitmapControlVx(0, 0, load("background3.png")), nullptr, &idx.rmsGroup);
    attach(new IBBitmapControlVx(0, 0, load("background1.png")), nullptr, &idx.ebuGroup);
    attach(new IBBitmapControlVx(0, 0, load("background2.png")), nullptr, &idx.dialGroup);
    // The two labels share one position and belong to no group, so they can be told apart only by
    // their stored indices.
    idx.peakLabel = attach(new IBBitmapControlVx(592, 93, load("meterlabelpk.png")));
    idx.truePeakLabel = attach(new IBBitmapControlVx(592, 93, load("meterlabeltp.png")));

    // The complete list goes to the menu in its original order. RunEditorAction finds a parameter
    // again by subtracting mFirstEditorOnlyAction, so action mFirstEditorOnlyAction + 2 means
    // entry 2; leaving one out would shift all that follow.
    std::vector<iplug::IParam*> editorOnly;
    for (int i = 0; i < mEditorOnlyParams.GetSize(); ++i)
        editorOnly.push_back(mEditorOnlyParams.Get(i));
    attach(new IBInfoMenuVx(7, 7, load("pluginmenu.png"), kActionAbout, kActionVersionCheck,
                            GetDataFolder(), ChangelogURL(), kToggleTooltips, kActionResetScale,
                            kActionSmallestScale, {kTruePeak, kNoResetOnSync, kNoOutputLink},
                            editorOnly, mFirstEditorOnlyAction),
           "Plugin menu and info", nullptr, nullptr, kTagInfoMenu);
    // The areas nest: the whole control spans x from 235 to 475, the middle part ends at 419, just
    // before the first arrow at 423, and the name text ends at 397. The tag is needed as well:
    // RunEditorAction finds the menu by it, and without it loading and saving presets would do
    // nothing.
    attach(new IBPresetMenuVx(*this, R(235, 7, 240, 24), R(235, 7, 184, 24), R(239, 7, 158, 24),
                              styles.presetName, 423, 7, load("button_previous.png"), 451, 7,
                              load("button_next.png"), kActionLoadPreset, kActionSavePreset,
                              kActionSaveDefault, kActionRebuildUserPresets, GetDataFolder(), "nxp",
                              kShownPresetNameChars),
           "Preset menu", nullptr, nullptr, kTagPresetMenu);
    // This area reaches to x = 615 and so covers the place of the update icon at 601. The icon is
    // attached afterwards and therefore lies on top.
    attach(new IVClickControlHiddenMenuVx(R(485, 7, 130, 25), kActionHiddenClick), nullptr, nullptr,
           nullptr, kTagHiddenClickArea);
    // Attached without a tooltip or group; its index is kept so that it can be reached on its own.
    // It sends the same action as the version check in the plug-in menu.
    idx.updateIcon = AttachControlIndex(
        ui, new IBUpdateControlVx(601, 7, load("iconupdateavailable.png"), kActionVersionCheck),
        kNoTag, "");

    // This control and the switches and reset button below get no group, because they apply to all
    // three measurement types.
    attach(new IBPopupMenuVx(13, 69, kType, load("pluginmode.png")),
           "Measurement type: RMS/EBU/DIAL");
    // Loaded once and shared by these switches and the offset switches that attachType creates
    // further down.
    const IBitmap offOn = load("offon.png");
    attach(new IBSwitchControlVx(53, 69, kSync, offOn), "Sync measurement with DAW start/stop");
    attach(new IBSwitchControlVx(93, 69, kWriteAutomationData, offOn),
           "Enable automation data writing");
    attach(new IBPushControlVx(312, 328, kResetMeters, load("reset.png")), "Reset measurement");

    const IBitmap match = load("match.png");
    // Builds one type: first the settings row, then the read-outs. The array behind readouts must
    // have at least nReadouts entries, as it is written without a bounds check.
    auto attachType = [&](const TypeControls& type, std::vector<int32_t>& group,
                          EditorControlIndices::Readout* readouts) {
        for (int i = 0; i < type.nSettings; ++i) {
            const SettingControl& s = type.settings[i];
            switch (s.kind) {
            case SettingControl::kPopup:
                attach(new IBPopupMenuVx(s.x, 69, s.paramIdx, load(s.bitmap)), s.tooltip, &group);
                break;
            case SettingControl::kSwitch:
                attach(new IBSwitchControlVx(s.x, 69, s.paramIdx, offOn), s.tooltip, &group);
                break;
            case SettingControl::kValueBox: {
                const IBitmap frame = load("value.png");
                // The frame picture goes in before the box so that the text is drawn over it. Both
                // join the group, otherwise an empty frame would stay behind when the type
                // changes.
                attach(new IBBitmapControlVx(s.x, 69, frame), nullptr, &group);
                attach(
                    new IVParameterControlVx(R(static_cast<float>(s.x), 69, frame.FW(), frame.FH()),
                                             s.paramIdx, styles.valueBox, kValueBoxGearing),
                    s.tooltip, &group);
                break;
            }
            }
        }
        for (int i = 0; i < type.nReadouts; ++i) {
            const ReadoutControl& r = type.readouts[i];
            // Two choices give four styles. The speech share, a small DIAL read-out, gets
            // smallDialReadout, while the small EBU read-outs get smallReadout.
            const IText& valueStyle =
                type.dialStyles ? (r.size == kL ? styles.largeDialReadout : styles.smallDialReadout)
                                : (r.size == kL ? styles.largeReadout : styles.smallReadout);
            // The starting text stays until the first refresh writes to this index.
            readouts[i].value = attach(new IVTextControlVx(r.value, valueStyle, r.initialText),
                                       r.valueTooltip, &group);
            if (r.matchParam >= 0)
                attach(new IBPushControlVx(r.matchX, r.matchY, r.matchParam, match), r.matchTooltip,
                       &group);
            // Value and unit are separate controls with separate indices, so refreshing the number
            // leaves the unit untouched.
            readouts[i].unit =
                attach(new IVTextControlVx(r.unit, type.dialStyles ? styles.dialUnit : styles.unit,
                                           r.unitText),
                       nullptr, &group);
        }
    };
    // The index arrays are passed as plain pointers, so their length is not checked against the
    // tables. The order of these three calls is free, since later access goes through the stored
    // indices.
    attachType(kRMSControls, idx.rmsGroup, idx.rms);
    attachType(kEBUControls, idx.ebuGroup, idx.ebu);
    attachType(kDIALControls, idx.dialGroup, idx.dial);

    const IBitmap clip = load("clip.png");
    const IBitmap dialClip = load("clip1.png");
    const IBitmap bar = load("meter0.png");
    const IBitmap dialBar = load("meter1.png");
    for (int k = 0; k < EditorControlIndices::kStrips; ++k) {
        EditorControlIndices::Strip& strip = idx.strips[k];
        // Strip 0 starts at x = 408 and strip 2 at 408 + 32 * 2 = 472.
        const int x = 408 + kStripPitch * k;
        const float textX = static_cast<float>(x);
        // All strips start with the same text; the stored index allows each label to be rewritten
        // separately. Like the peak text below, it is in no group and serves every type.
        strip.label =
            attach(new IVTextControlVx(R(textX - 2, 93, 20, 12), styles.channelLabel, "LFE"));
        // One light serves both RMS and EBU and is therefore listed in two groups. DIAL has a
        // second light with its own picture at the same place, and the bars follow the same
        // pattern.
        strip.clipLight =
            attach(new IBBitmapControlVx(x, 107, clip), nullptr, &idx.rmsGroup, &idx.ebuGroup);
        strip.dialClipLight =
            attach(new IBBitmapControlVx(x, 107, dialClip), nullptr, &idx.dialGroup);
        strip.meterBar =
            attach(new IBMeterControlVx(x, 112, bar), nullptr, &idx.rmsGroup, &idx.ebuGroup);
        strip.dialMeterBar = attach(new IBMeterControlVx(x, 112, dialBar), nullptr, &idx.dialGroup);
        // At 30 units wide the text nearly fills the pitch of 32: strip 0 covers x from 400 to 430
        // and strip 1 begins at 432. A wider box would run into its neighbour.
        strip.peak =
            attach(new IVTextControlVx(R(textX - 8, 333, 30, 12), styles.channelPeak, "-144.0"));
    }

    // Set only when every group and index is filled. The visibility update comes last because it
    // needs them complete; until it has run, the overlapping controls of all types are still as
    // they were attached.
    mLayoutDone.store(true, std::memory_order_relaxed);
    UpdateControlVisibility();
}
