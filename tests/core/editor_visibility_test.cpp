// What the editor shows for the settings: the active type's group, the RMS background, the
// meter scale label, the unit and channel labels, and the tooltips switch.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "open_editor.h"

namespace {

// Every control of the active type's group is shown, and every control that belongs only to
// the other groups is hidden.
void ExpectOnlyGroupShown(const OpenEditor& e, int type) {
    const EditorControlIndices& idx = e.Idx();
    const std::vector<int32_t>* groups[] = {&idx.rmsGroup, &idx.ebuGroup, &idx.dialGroup};
    const std::set<int32_t> active(groups[type]->begin(), groups[type]->end());
    for (int g = 0; g < 3; ++g)
        for (int32_t i : *groups[g]) {
            const bool background = i == idx.rmsBackground || i == idx.leqMBackground;
            if (active.count(i) && !background) {
                EXPECT_TRUE(e.Visible(i)) << "type " << type << " control " << i;
            } else if (!active.count(i)) {
                EXPECT_FALSE(e.Visible(i)) << "type " << type << " control " << i;
            }
        }
}

TEST(EditorVisibility, OnlyTheActiveTypesGroupIsShown) {
    PlugHarness h;
    OpenEditor e(h);
    const EditorControlIndices& idx = e.Idx();
    ExpectOnlyGroupShown(e, kTypeRMS);
    // The clip lights and bars of RMS and EBU are the same controls; DIAL has its own.
    for (int type : {kTypeEBU, kTypeDIAL, kTypeRMS, kTypeEBU}) {
        e.SetFromEditor(kType, type);
        ExpectOnlyGroupShown(e, type);
        const bool dial = type == kTypeDIAL;
        EXPECT_EQ(e.Visible(idx.strips[0].meterBar), !dial);
        EXPECT_EQ(e.Visible(idx.strips[5].dialClipLight), dial);
    }
    // Labels and peak texts belong to no group and always show.
    EXPECT_TRUE(e.Visible(idx.strips[3].label));
    EXPECT_TRUE(e.Visible(idx.strips[3].peak));
}

TEST(EditorVisibility, LeqMShowsItsOwnBackgroundAndUnitsWhateverTheOffset) {
    PlugHarness h;
    OpenEditor e(h);
    const EditorControlIndices& idx = e.Idx();
    EXPECT_TRUE(e.Visible(idx.rmsBackground));
    EXPECT_FALSE(e.Visible(idx.leqMBackground));
    e.SetFromEditor(kRMSWFilterMode, 5); // "Leq(M)"
    EXPECT_FALSE(e.Visible(idx.rmsBackground));
    EXPECT_TRUE(e.Visible(idx.leqMBackground));
    for (int offset : {1, 0}) {
        e.SetFromEditor(kRMSDelta, offset);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(e.Text(idx.rms[i].unit), "Leq(M)") << offset;
    }
    e.SetFromEditor(kRMSWFilterMode, 2); // "Leq(A)"
    EXPECT_TRUE(e.Visible(idx.rmsBackground));
    EXPECT_FALSE(e.Visible(idx.leqMBackground));
    EXPECT_EQ(e.Text(idx.rms[0].unit), "dBFS");
}

struct UnitCase {
    int offsetParam;
    int type;
    int count; // the read-outs whose unit follows the offset
    const char* absolute;
    const char* relative;
};

TEST(EditorVisibility, OffsetSwitchesRelabelOnlyTheLevelUnits) {
    PlugHarness h;
    OpenEditor e(h);
    const EditorControlIndices& idx = e.Idx();
    const UnitCase cases[] = {{kRMSDelta, kTypeRMS, 3, "dBFS", "dB"},
                              {kEBUDelta, kTypeEBU, 5, "LUFS", "LU"},
                              {kDIALDelta, kTypeDIAL, 3, "LKFS", "LK"}};
    const EditorControlIndices::Readout* readouts[] = {idx.rms, idx.ebu, idx.dial};
    // The fixed units of the layout, which no setting changes.
    const std::vector<std::vector<std::string>> fixed = {
        {"dBFS", "dBTP", "dB"}, {"dBTP", "LU"}, {"LK", "%", "dBTP", "LK"}};
    for (const UnitCase& c : cases) {
        const EditorControlIndices::Readout* r = readouts[c.type];
        for (int offset : {1, 0}) {
            e.SetFromEditor(c.offsetParam, offset);
            for (int i = 0; i < c.count; ++i)
                EXPECT_EQ(e.Text(r[i].unit), offset ? c.relative : c.absolute)
                    << c.type << " " << i;
        }
        e.SetFromEditor(c.offsetParam, 1);
        for (size_t i = 0; i < fixed[static_cast<size_t>(c.type)].size(); ++i)
            EXPECT_EQ(e.Text(r[static_cast<size_t>(c.count) + i].unit),
                      fixed[static_cast<size_t>(c.type)][i])
                << c.type << " " << i;
    }
}

TEST(EditorVisibility, ScaleLabelIsPeakForRMSAndFollowsTheTruePeakSwitchOtherwise) {
    PlugHarness h;
    OpenEditor e(h);
    const EditorControlIndices& idx = e.Idx();
    struct Case {
        int type, truePeak;
        bool peakShown;
    } cases[] = {{kTypeRMS, 1, true}, {kTypeRMS, 0, true},   {kTypeEBU, 1, false},
                 {kTypeEBU, 0, true}, {kTypeDIAL, 1, false}, {kTypeDIAL, 0, true}};
    for (const Case& c : cases) {
        e.SetFromEditor(kType, c.type);
        e.SetFromEditor(kTruePeak, c.truePeak);
        EXPECT_EQ(e.Visible(idx.peakLabel), c.peakShown) << c.type << " " << c.truePeak;
        EXPECT_EQ(e.Visible(idx.truePeakLabel), !c.peakShown) << c.type << " " << c.truePeak;
    }
}

struct LabelCase {
    int type;
    int config;
    std::vector<std::string> labels;
};
class ChannelLabelTest : public ::testing::TestWithParam<LabelCase> {};

TEST_P(ChannelLabelTest, FollowTheTypesChannelConfiguration) {
    PlugHarness h;
    OpenEditor e(h);
    const LabelCase& c = GetParam();
    const int configParam = c.type == kTypeRMS   ? kRMSChannelConfig
                            : c.type == kTypeEBU ? kEBUChannelConfig
                                                 : kDIALChannelConfig;
    e.SetFromEditor(kType, c.type);
    e.SetFromEditor(configParam, c.config);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(e.Text(e.Idx().strips[k].label), c.labels[static_cast<size_t>(k)]) << k;
}

const std::vector<std::string> kRMSLabels = {"L", "R", "3", "4", "5", "6"};
INSTANTIATE_TEST_SUITE_P(
    Configurations, ChannelLabelTest,
    ::testing::Values(LabelCase{kTypeRMS, 0, kRMSLabels}, LabelCase{kTypeRMS, 1, kRMSLabels},
                      LabelCase{kTypeRMS, 4, kRMSLabels},
                      LabelCase{kTypeEBU, 0, {"M", "", "", "", "", ""}},
                      LabelCase{kTypeEBU, 1, {"L", "R", "", "", "", ""}},
                      LabelCase{kTypeEBU, 2, {"L", "R", "Ls", "Rs", "", ""}},
                      LabelCase{kTypeEBU, 3, {"L", "R", "Ls", "Rs", "LFE", ""}},
                      LabelCase{kTypeEBU, 4, {"L", "R", "C", "LFE", "Ls", "Rs"}},
                      LabelCase{kTypeDIAL, 0, {"M", "", "", "", "", ""}},
                      LabelCase{kTypeDIAL, 4, {"L", "R", "C", "LFE", "Ls", "Rs"}}));

TEST(EditorVisibility, SettingsMadeBeforeTheEditorOpensApplyAtTheLayout) {
    PlugHarness h;
    h.plug().SendParameterValueFromUI(kToggleTooltips, 0.0);
    h.plug().SendParameterValueFromUI(kType, h.host.GetParam(kType)->ToNormalized(kTypeDIAL));
    OpenEditor e(h);
    EXPECT_FALSE(e.ui->TooltipsEnabled());
    ExpectOnlyGroupShown(e, kTypeDIAL);
    EXPECT_EQ(e.Text(e.Idx().strips[1].label), "R"); // no "LFE" left from the layout
}

TEST(EditorVisibility, HostChangesReachTheEditorAtTheNextIdleTick) {
    PlugHarness h;
    OpenEditor e(h);
    h.SetFromHost(kType, kTypeEBU);
    h.Flush(); // the host's change comes with the audio, off the editor's thread
    ExpectOnlyGroupShown(e, kTypeRMS);
    h.host.OnIdleTick();
    ExpectOnlyGroupShown(e, kTypeEBU);
}

TEST(EditorVisibility, ASecondUpdateRewritesNoText) {
    PlugHarness h;
    OpenEditor e(h);
    e.ui->DrawDirty();
    e.SetFromEditor(kEBUDelta, 0); // unchanged: no update at all
    EXPECT_FALSE(e.ui->IsDirty());
    // An update that changes nothing: the channel labels (in no group, so never hidden and
    // shown again) keep their texts without a redraw.
    e.SetFromEditor(kTruePeak, 0);
    for (int k = 0; k < 6; ++k)
        EXPECT_FALSE(e.At(e.Idx().strips[k].label)->IsDirty()) << k;
    EXPECT_EQ(e.Text(e.Idx().strips[0].label), "L");
    // The groups' hide and show calls mark every control of theirs for redrawing again, shown
    // or hidden.
    const EditorControlIndices& idx = e.Idx();
    for (const std::vector<int32_t>* group : {&idx.rmsGroup, &idx.ebuGroup, &idx.dialGroup})
        for (int32_t i : *group)
            EXPECT_TRUE(e.At(i)->IsDirty()) << "control " << i;
    ExpectOnlyGroupShown(e, kTypeRMS);
}

TEST(EditorVisibility, WithoutAnEditorNothingIsTouched) {
    PlugHarness h;
    OpenEditor e(h);
    e.Close();
    e.SetFromEditor(kType, kTypeEBU); // no editor: nothing to update, nothing breaks
    e.Open();
    ExpectOnlyGroupShown(e, kTypeEBU);
}

} // namespace
