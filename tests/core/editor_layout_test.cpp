// The editor's layout: the controls in their order and places with their bindings, tooltips,
// tags and text styles; the indices and groups the plug-in keeps; a second layout and a
// reopened editor; the scale.
#include <algorithm>
#include <string>
#include <typeinfo>
#include <vector>

#include <cairo.h>
#include <gtest/gtest.h>

#include "editor/editor_styles.h"
#include "editor/ib_bitmap_control_vx.h"
#include "editor/ib_corner_resizer_control_vx.h"
#include "editor/ib_meter_control_vx.h"
#include "editor/ib_popup_menu_vx.h"
#include "editor/ib_push_control_vx.h"
#include "editor/ib_switch_control_vx.h"
#include "editor/iv_click_control_hidden_menu_vx.h"
#include "editor/iv_parameter_control_hidden_vx.h"
#include "editor/iv_parameter_control_vx.h"
#include "editor/iv_text_control_vx.h"
#include "open_editor.h"

namespace {

using namespace iplug::igraphics;

// Indices run from 0 to 150. The last six-control strip starts at 115 + 6 * 5 = 145 and ends at
// 150, so a control added or removed anywhere changes this number.
constexpr int kControls = 151;

// Other stands for any class that KindOf does not list. The table test therefore does not compare
// it for a single control, but checks where such controls occur in the whole editor.
enum class Kind { Hidden, Bitmap, Meter, Popup, Switch, Push, ValueBox, Text, ClickArea, Other };

// Tries the classes one after another and returns at the first cast that succeeds. A class that
// derives from another one in this list must therefore be tested before its base, or its controls
// would be reported as the base's kind. A null pointer fails each cast and gives Other.
Kind KindOf(IControl* c) {
    if (dynamic_cast<IVParameterControlHiddenVx*>(c))
        return Kind::Hidden;
    if (dynamic_cast<IBMeterControlVx*>(c))
        return Kind::Meter;
    if (dynamic_cast<IBBitmapControlVx*>(c))
        return Kind::Bitmap;
    if (dynamic_cast<IBPopupMenuVx*>(c))
        return Kind::Popup;
    if (dynamic_cast<IBSwitchControlVx*>(c))
        return Kind::Switch;
    if (dynamic_cast<IBPushControlVx*>(c))
        return Kind::Push;
    if (dynamic_cast<IVParameterControlVx*>(c))
        return Kind::ValueBox;
    if (dynamic_cast<IVTextControlVx*>(c))
        return Kind::Text;
    if (dynamic_cast<IVClickControlHiddenMenuVx*>(c))
        return Kind::ClickArea;
    return Kind::Other;
}

// One expected control. The place is left, top, width and height in design units, as the editor
// has them at scale 1. The index is the control's position in the context, which is also what the
// plug-in records for later access.
struct ControlCase {
    int idx;
    Kind kind;
    float x, y, w, h;
    int paramIdx;
    const char* tooltip;
    int tag;
    const char* text; // initial text of a text control
};

// A sample of every kind of control from each part of the table.
const ControlCase kControlCases[] = {
    {0, Kind::Hidden, 0, 0, 0, 0, kGUIScale, "", kNoTag, nullptr},
    {5, Kind::Hidden, 0, 0, 0, 0, kNoOutputLink, "", kNoTag, nullptr},
    {25, Kind::Hidden, 0, 0, 0, 0, kOutDIALLRAD, "", kNoTag, nullptr},
    {26, Kind::Bitmap, 0, 0, 616, 352, kNoParameter, "", kNoTag, nullptr},
    {29, Kind::Bitmap, 0, 0, 616, 352, kNoParameter, "", kNoTag, nullptr},
    {31, Kind::Bitmap, 592, 93, 22, 222, kNoParameter, "", kNoTag, nullptr},
    {32, Kind::Other, 7, 7, 24, 24, kNoParameter, "Plugin menu and info", 1, nullptr},
    {33, Kind::Other, 235, 7, 240, 24, kNoParameter, "Preset menu", 3, nullptr},
    {34, Kind::ClickArea, 485, 7, 130, 25, kNoParameter, "", 0, nullptr},
    {35, Kind::Other, 601, 7, 12, 24, kNoParameter, "Click to check for updates", kNoTag, nullptr},
    {36, Kind::Popup, 13, 69, 32, 18, kType, "Measurement type: RMS/EBU/DIAL", kNoTag, nullptr},
    {37, Kind::Switch, 53, 69, 32, 18, kSync, "Sync measurement with DAW start/stop", kNoTag,
     nullptr},
    {38, Kind::Switch, 93, 69, 32, 18, kWriteAutomationData, "Enable automation data writing",
     kNoTag, nullptr},
    {39, Kind::Push, 312, 328, 64, 18, kResetMeters, "Reset measurement", kNoTag, nullptr},
    {40, Kind::Popup, 133, 69, 48, 18, kRMSChannelConfig, "Channel configuration", kNoTag, nullptr},
    {41, Kind::Bitmap, 185, 69, 80, 18, kNoParameter, "", kNoTag, nullptr},
    {42, Kind::ValueBox, 185, 69, 80, 18, kRMSGain, "Pre gain", kNoTag, nullptr},
    {45, Kind::Switch, 357, 69, 32, 18, kRMSDelta, "Enable reference level as offset", kNoTag,
     nullptr},
    {46, Kind::Popup, 397, 69, 48, 18, kRMSMode, "Measurement method", kNoTag, nullptr},
    {48, Kind::ValueBox, 449, 69, 80, 18, kRMSWindow, "Measurement window", kNoTag, nullptr},
    {49, Kind::Popup, 533, 69, 64, 18, kRMSWFilterMode, "Pre filter", kNoTag, nullptr},
    {50, Kind::Text, 25, 142, 100, 35, kNoParameter, "Integrated Loudness", kNoTag, "-144.0"},
    {51, Kind::Push, 19, 185, 12, 12, kMatchRMSI, "Match Loudness", kNoTag, nullptr},
    {52, Kind::Text, 89, 184, 42, 13, kNoParameter, "", kNoTag, "dBFS"},
    {63, Kind::Text, 219, 292, 32, 13, kNoParameter, "", kNoTag, "dBTP"},
    {64, Kind::Text, 265, 250, 100, 35, kNoParameter, "Crest", kNoTag, "0.0"},
    {65, Kind::Text, 339, 292, 32, 13, kNoParameter, "", kNoTag, "dB"},
    {66, Kind::Popup, 133, 69, 48, 18, kEBUChannelConfig, "Channel configuration", kNoTag, nullptr},
    {70, Kind::ValueBox, 269, 69, 80, 18, kEBURefLevel, "Reference level", kNoTag, nullptr},
    {78, Kind::Push, 259, 185, 12, 12, kMatchEBUSLMax, "Match loudness STL Max", kNoTag, nullptr},
    {80, Kind::Text, 25, 250, 69, 35, kNoParameter, "", kNoTag, "-144.0"},
    {83, Kind::Push, 109, 293, 12, 12, kMatchEBUMLMax, "Match loudness ML Max", kNoTag, nullptr},
    {89, Kind::Text, 339, 292, 32, 13, kNoParameter, "", kNoTag, "LU"},
    {90, Kind::Popup, 133, 69, 48, 18, kDIALChannelConfig, "Channel configuration", kNoTag,
     nullptr},
    {97, Kind::ValueBox, 449, 69, 80, 18, kDIALWindow, "SL measurement window", kNoTag, nullptr},
    {107, Kind::Text, 68, 292, 32, 13, kNoParameter, "", kNoTag, "LK"},
    {109, Kind::Text, 159, 292, 32, 13, kNoParameter, "", kNoTag, "%"},
    {111, Kind::Push, 199, 293, 12, 12, kMatchDIALTPMax, "Match loudness", kNoTag, nullptr},
    {114, Kind::Text, 339, 292, 32, 13, kNoParameter, "", kNoTag, "LK"},
    {115, Kind::Text, 406, 93, 20, 12, kNoParameter, "", kNoTag, nullptr},
    {116, Kind::Bitmap, 408, 107, 16, 5, kNoParameter, "", kNoTag, nullptr},
    {119, Kind::Meter, 408, 112, 16, 216, kNoParameter, "", kNoTag, nullptr},
    {120, Kind::Text, 400, 333, 30, 12, kNoParameter, "", kNoTag, "-144.0"},
    {145, Kind::Text, 566, 93, 20, 12, kNoParameter, "", kNoTag, nullptr},
    {148, Kind::Meter, 568, 112, 16, 216, kNoParameter, "", kNoTag, nullptr},
    {150, Kind::Text, 560, 333, 30, 12, kNoParameter, "", kNoTag, "-144.0"},
};

// Checks the sampled controls in detail first, then walks all 151 for what a sample cannot show: a
// control of an unlisted class at an unexpected index, or a parameter that no control is bound to.
TEST(EditorLayout, AttachesTheControlTableInOrder) {
    PlugHarness h;
    OpenEditor e(h);
    // An assertion rather than an expectation, because the lookups below go up to index 150 and
    // make sense only when the count is right.
    ASSERT_EQ(e.ui->NControls(), kControls);
    for (const ControlCase& c : kControlCases) {
        SCOPED_TRACE("control " + std::to_string(c.idx));
        IControl* control = e.At(c.idx);
        ASSERT_NE(control, nullptr);
        // Rows of kind Other still have their place, parameter, tooltip and tag compared; their
        // class is covered by the list of indices built after this loop.
        if (c.kind != Kind::Other) {
            EXPECT_EQ(KindOf(control), c.kind);
        }
        // MakeXYWH turns a width and height into edges: the reset button at 312, 328 with size 64
        // x 18 becomes left 312, top 328, right 376, bottom 346.
        EXPECT_EQ(control->GetRECT(), IRECT::MakeXYWH(c.x, c.y, c.w, c.h));
        EXPECT_EQ(control->GetParamIdx(), c.paramIdx);
        // Compares characters, not pointers. A control without a tooltip must give an empty
        // string, since a null pointer does not count as equal to one.
        EXPECT_STREQ(control->GetTooltip(), c.tooltip);
        EXPECT_EQ(control->GetTag(), c.tag);
        // A null text in the table leaves the text unchecked, either because the control shows
        // none or because the row makes no claim about it, as for the strip labels 115 and 145.
        if (c.text) {
            EXPECT_EQ(e.Text(c.idx), c.text);
        }
    }
    // The three menus are the only controls of the maker's other classes, and every parameter
    // of the plug-in except the editor-only ones has a control bound to it.
    std::vector<int> others;
    // One flag per parameter, set when at least one control is bound to it. Several controls may
    // share a parameter without upsetting the check, which only asks that no flag stays false.
    std::vector<bool> bound(kNumParams, false);
    for (int i = 0; i < kControls; ++i) {
        if (KindOf(e.At(i)) == Kind::Other)
            others.push_back(i);
        // Controls without a parameter have a negative index, which the cast to size_t would turn
        // into a huge position far outside the vector.
        if (e.At(i)->GetParamIdx() >= 0)
            bound[static_cast<size_t>(e.At(i)->GetParamIdx())] = true;
    }
    // The loop goes upwards, so the indices arrive sorted and the two lists can be compared
    // directly.
    EXPECT_EQ(others, (std::vector<int>{32, 33, 35}));
    EXPECT_EQ(std::count(bound.begin(), bound.end(), false), 0);
    EXPECT_NE(dynamic_cast<IBCornerResizerControlVx*>(e.ui->GetCornerResizer()), nullptr);
    // The resizer is a 16 x 16 square in the bottom right corner of the 616 x 352 editor: 616 - 16
    // = 600 and 352 - 16 = 336.
    EXPECT_EQ(e.ui->GetCornerResizer()->GetRECT(), IRECT(600, 336, 616, 352));
}

// The colour is kept as hex text and converted when compared, so the expectation uses the same
// constants as the editor's styles.
struct StyleCase {
    int idx;
    const char* font;
    float size;
    const char* colour;
    EAlign align;
};

TEST(EditorLayout, TextControlsTakeTheirStyles) {
    PlugHarness h;
    OpenEditor e(h);
    const StyleCase cases[] = {
        {42, "Verdana Bold", 12, kColorValue, EAlign::Center},
        {50, "Verdana Bold", 30, kColorValue, EAlign::Far},
        {52, "Verdana Bold", 13, kColorUnit, EAlign::Far},
        {82, "Verdana Bold", 22, kColorValue, EAlign::Far},
        {98, "Repet Normal", 30, kColorDialValue, EAlign::Far},
        {106, "Repet Normal", 22, kColorDialValue, EAlign::Far},
        {100, "Verdana Bold", 13, kColorDialUnit, EAlign::Far},
        {115, "Verdana Bold", 13, kColorChannel, EAlign::Center},
        {120, "Verdana Normal", 10, kColorChannel, EAlign::Far},
    };
    // The cases mix one value box, 42, with large and small read-outs, their units, and a strip's
    // label and peak. Vertical alignment is the same for them all, so it is checked in the loop
    // and has no column.
    for (const StyleCase& c : cases) {
        const IText& text = e.At(c.idx)->GetText();
        EXPECT_EQ(text.mFont, c.font) << c.idx;
        EXPECT_FLOAT_EQ(text.mSize, c.size) << c.idx;
        EXPECT_EQ(text.mFGColor, ColorFromHexText(c.colour)) << c.idx;
        EXPECT_EQ(text.mAlign, c.align) << c.idx;
        EXPECT_EQ(text.mVAlign, EVAlign::Middle) << c.idx;
    }
    // Styles refer to fonts by name, so each name in the font table has to be known to the context
    // once the editor is open.
    for (const EditorFontSpec& f : kEditorFonts)
        EXPECT_TRUE(e.ui->HasFont(f.fontName)) << f.fontName;
}

// Both ends are included: Range(40, 65) gives 26 indices. When first is greater than last, the
// result is empty.
std::vector<int32_t> Range(int32_t first, int32_t last) {
    std::vector<int32_t> r;
    for (int32_t i = first; i <= last; ++i)
        r.push_back(i);
    return r;
}

// The groups as the control table gives them: the type's backgrounds, its own controls, then
// each strip's clip light and bar.
std::vector<int32_t> ExpectedGroup(std::vector<int32_t> head, int32_t first, int32_t last,
                                   int32_t stripOffset) {
    for (int32_t i : Range(first, last))
        head.push_back(i);
    // Offset 1 picks the clip light and bar that RMS and EBU share, 116 and 118 in the first
    // strip; offset 2 picks DIAL's own, 117 and 119. Each group thus gains twelve entries from the
    // six strips.
    for (int32_t k = 0; k < 6; ++k) {
        head.push_back(115 + 6 * k + stripOffset);
        head.push_back(115 + 6 * k + stripOffset + 2);
    }
    return head;
}

// Run after the first layout, after a repeated one, while the editor is closed and after it is
// reopened, so the same literal numbers must hold in all these states. A control inserted into the
// table shifts every index behind it and has to be followed up here.
void ExpectIndices(const EditorControlIndices& idx) {
    EXPECT_EQ(idx.peakLabel, 30);
    EXPECT_EQ(idx.truePeakLabel, 31);
    EXPECT_EQ(idx.rmsBackground, 26);
    EXPECT_EQ(idx.leqMBackground, 27);
    EXPECT_EQ(idx.updateIcon, 35);
    EXPECT_EQ(idx.rmsGroup, ExpectedGroup({26, 27}, 40, 65, 1));
    EXPECT_EQ(idx.ebuGroup, ExpectedGroup({28}, 66, 89, 1));
    EXPECT_EQ(idx.dialGroup, ExpectedGroup({29}, 90, 114, 2));
    // The sizes add up as backgrounds, own controls and strips: 2 + 26 + 12 = 40, 1 + 24 + 12 = 37
    // and 1 + 25 + 12 = 38.
    EXPECT_EQ(idx.rmsGroup.size(), 40u);
    EXPECT_EQ(idx.ebuGroup.size(), 37u);
    EXPECT_EQ(idx.dialGroup.size(), 38u);
    // Pairs of value and unit. Where a pair skips an index, as 50 and 52 or 77 and 79 do, the
    // match button of that read-out lies between them, here 51 and 78.
    const int32_t rms[6][2] = {{50, 52}, {53, 54}, {55, 57}, {58, 60}, {61, 63}, {64, 65}};
    const int32_t ebu[7][2] = {{72, 74}, {75, 76}, {77, 79}, {80, 81},
                               {82, 84}, {85, 87}, {88, 89}};
    const int32_t dial[7][2] = {{98, 100},  {101, 102}, {103, 105}, {106, 107},
                                {108, 109}, {110, 112}, {113, 114}};
    // RMS has six read-outs while EBU and DIAL have seven, hence the separate loops.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(idx.rms[i].value, rms[i][0]) << i;
        EXPECT_EQ(idx.rms[i].unit, rms[i][1]) << i;
    }
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(idx.ebu[i].value, ebu[i][0]) << i;
        EXPECT_EQ(idx.ebu[i].unit, ebu[i][1]) << i;
        EXPECT_EQ(idx.dial[i].value, dial[i][0]) << i;
        EXPECT_EQ(idx.dial[i].unit, dial[i][1]) << i;
    }
    // A strip takes six consecutive indices in a fixed order, so strip 5 has its label at 145, its
    // bars at 148 and 149 and its peak text at 150.
    for (int k = 0; k < 6; ++k) {
        const EditorControlIndices::Strip& s = idx.strips[k];
        EXPECT_EQ(s.label, 115 + 6 * k) << k;
        EXPECT_EQ(s.clipLight, 116 + 6 * k) << k;
        EXPECT_EQ(s.dialClipLight, 117 + 6 * k) << k;
        EXPECT_EQ(s.meterBar, 118 + 6 * k) << k;
        EXPECT_EQ(s.dialMeterBar, 119 + 6 * k) << k;
        EXPECT_EQ(s.peak, 120 + 6 * k) << k;
    }
}

TEST(EditorLayout, RecordsTheIndicesAndGroupsThatOtherCodeReaches) {
    PlugHarness h;
    // These two checks must come before the OpenEditor object, whose construction already runs the
    // layout. Until then the indices hold -1, which can be told from control 0.
    EXPECT_FALSE(h.plug().LayoutDone());
    EXPECT_EQ(h.plug().GetControlIndices().peakLabel, -1);
    OpenEditor e(h);
    EXPECT_TRUE(h.plug().LayoutDone());
    ExpectIndices(e.Idx());
}

TEST(EditorLayout, SecondLayoutOnTheSameContextAddsNothing) {
    PlugHarness h;
    OpenEditor e(h);
    // Calls the layout function directly on a context that already has its controls. A layout that
    // ran again would raise the count above 151, and one that only appended to the groups would
    // break the exact comparison of their contents.
    h.plug().mLayoutFunc(e.ui.get());
    EXPECT_EQ(e.ui->NControls(), kControls);
    ExpectIndices(e.Idx());
}

TEST(EditorLayout, ReopenedEditorHasTheSameControlsIndicesAndGroups) {
    PlugHarness h;
    OpenEditor e(h);
    // Several rounds, so that anything that builds up with each reopening, such as group entries
    // added twice, shows as a difference.
    for (int i = 0; i < 3; ++i) {
        e.Close();
        EXPECT_TRUE(h.plug().LayoutDone()); // never cleared
        ExpectIndices(e.Idx());             // kept while closed
        e.Open();
        EXPECT_EQ(e.ui->NControls(), kControls);
        ExpectIndices(e.Idx());
    }
}

TEST(EditorLayout, GUIScaleSetsTheContextScaleAndTheLimits) {
    PlugHarness h;
    // The scale is set before the editor exists, so the layout itself has to apply it. The call
    // takes a normalized value, hence the conversion from 2.0.
    h.plug().SendParameterValueFromUI(kGUIScale, h.host.GetParam(kGUIScale)->ToNormalized(2.0));
    OpenEditor e(h);
    EXPECT_FLOAT_EQ(e.ui->GetDrawScale(), 2.f);
    EXPECT_EQ(e.ui->Width(), 616);
    EXPECT_EQ(e.ui->Height(), 352);
    EXPECT_FLOAT_EQ(e.ui->GetMinScale(), 0.5f);
    EXPECT_FLOAT_EQ(e.ui->GetMaxScale(), 3.f);
    EXPECT_EQ(e.ui->FPS(), 60);
    // Places are design units; the back buffer has the scaled size.
    EXPECT_EQ(e.At(37)->GetRECT(), IRECT::MakeXYWH(53, 69, 32, 18));
    // At scale 2 the buffer measures 616 * 2 = 1232 by 352 * 2 = 704 pixels, while Width and
    // Height above stay at the design size.
    EXPECT_EQ(cairo_image_surface_get_width(e.ui->GetBackBuffer()), 1232);
    EXPECT_EQ(cairo_image_surface_get_height(e.ui->GetBackBuffer()), 704);
}

// Uses the host directly instead of OpenEditor, since there is no context to open here; the flag
// has to be cleared before graphics are requested.
TEST(EditorLayout, WithoutAnEditorNoGraphicsAreMade) {
    PlugHarness h;
    h.plug().SetHasUI(false);
    EXPECT_EQ(h.host.MakeGraphics(), nullptr);
}

} // namespace
