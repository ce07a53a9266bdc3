/*
 * Checks the plug-in's parameter list against a hand-written table, with one generated test per
 * row, so that a changed index, name, range, step, group or text shows up as a failure. The tests
 * that walk the table look parameters up by index on one shared plug-in instance. They only read
 * from it, which lets them run in any order; the test that sends a value from the host builds its
 * own harness instead. Further cases check how values are shown as text and the one parameter kept
 * outside the host's list.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plug_harness.h"

using iplug::IParam;

namespace {

// Each kind stands for one IParam type and stepping: kReal is an unstepped kTypeDouble, kList a
// stepped kTypeEnum, kButton a stepped kTypeInt without display texts.
enum Kind { kReal, kList, kButton };

// One expected parameter. Lists and buttons keep their integer values as doubles too. In a list
// row the position in texts is the value, so maxVal is one less than the number of texts: "Type"
// has three texts and runs from 0 to 2.
struct ParamRow {
    int idx;
    const char* name;
    Kind kind;
    double defaultVal;
    double minVal;
    double maxVal;
    double step;
    const char* label;
    const char* group;
    std::vector<std::string> texts;
};

// Both text lists have to stand above kTable: globals in one file are initialized in order of
// definition, and the table copies them while it is being built.
const std::vector<std::string> kOffOn = {"Off", "On"};
const std::vector<std::string> kLayouts = {"1.0", "2.0", "4.0", "4.1", "5.1"};

const std::vector<ParamRow> kTable = {
    {0, "GUI Scale", kReal, 1.0, 0.5, 3.0, 0.01, "", "GUI", {}},
    {1, "Toggle Tooltips", kList, 1, 0, 1, 1, "", "GUI", {"off", "on"}},
    {2, "Type", kList, 0, 0, 2, 1, "", "Analyzer", {"RMS", "EBU", "DIAL"}},
    {3, "Sync", kList, 0, 0, 1, 1, "", "DAW", kOffOn},
    {4, "WriteAutomationData", kList, 0, 0, 1, 1, "", "Automation", kOffOn},
    {5,
     "RMS Channel Config",
     kList,
     0,
     0,
     4,
     1,
     "",
     "Analyzer",
     {"Stereo", "Left", "Right", "4 Ch.", "6 Ch."}},
    {6, "RMS Gain", kReal, 0.0, -60, 60, 0.1, "dB", "Processing", {}},
    {7, "RMS RefLevel", kReal, -18.0, -120, 120, 0.1, "dBFS", "Analyzer", {}},
    {8, "RMS Offset", kList, 0, 0, 1, 1, "", "Analyzer", kOffOn},
    {9, "RMS Meter Mode", kList, 0, 0, 2, 1, "", "Analyzer", {"SUM", "AES17", "AVG"}},
    {10, "RMS Window", kReal, 600.0, 10, 10000, 1, "ms", "Analyzer", {}},
    {11,
     "RMS Weighting Filer Mode",
     kList,
     0,
     0,
     6,
     1,
     "",
     "Analyzer",
     {"---", "BS1770", "Leq(A)", "Leq(B)", "Leq(C)", "Leq(M)", "Leq(A)+3"}},
    {12, "OUT:RMS IL", kReal, -144.0, -144, 24, 0.1, "dBFS", "Automation", {}},
    {13, "OUT:RMS ML", kReal, -144.0, -144, 24, 0.1, "dBFS", "Automation", {}},
    {14, "OUT:RMS ML Max", kReal, -144.0, -144, 24, 0.1, "dBFS", "Automation", {}},
    {15, "OUT:RMS Peak Max", kReal, -144.0, -144, 24, 0.1, "dBFS", "Automation", {}},
    {16, "OUT:RMS TP Max", kReal, -144.0, -144, 24, 0.1, "dBTP", "Automation", {}},
    {17, "OUT:RMS Crest", kReal, 0.0, -3, 144, 0.1, "dB", "Automation", {}},
    {18, "EBU Channel Config", kList, 1, 0, 4, 1, "", "Analyzer", kLayouts},
    {19, "EBU Gain", kReal, 0.0, -60, 60, 0.1, "LU", "Processing", {}},
    {20, "EBU RefLevel", kReal, -23.0, -60, 12, 0.1, "LUFS", "Analyzer", {}},
    {21, "EBU Offset", kList, 0, 0, 1, 1, "", "Analyzer", kOffOn},
    {22, "OUT:EBU IL", kReal, -70.0, -70, 24, 0.1, "LUFS", "Automation", {}},
    {23, "OUT:EBU ML", kReal, -144.0, -144, 24, 0.1, "LUFS", "Automation", {}},
    {24, "OUT:EBU ML Max", kReal, -144.0, -144, 24, 0.1, "LUFS", "Automation", {}},
    {25, "OUT:EBU SL", kReal, -144.0, -144, 24, 0.1, "LUFS", "Automation", {}},
    {26, "OUT:EBU SL Max", kReal, -144.0, -144, 24, 0.1, "LUFS", "Automation", {}},
    {27, "OUT:EBU TP Max", kReal, -144.0, -144, 24, 0.1, "dBTP", "Automation", {}},
    {28, "OUT:EBU LRA", kReal, 0.0, 0, 144, 0.1, "LU", "Automation", {}},
    {29, "Dial Channel Config", kList, 1, 0, 4, 1, "", "Analyzer", kLayouts},
    {30, "Dial Gain", kReal, 0.0, -60, 60, 0.1, "LK", "Processing", {}},
    {31, "Dial RefLevel", kReal, -24.0, -60, 12, 0.1, "LKFS", "Analyzer", {}},
    {32, "Dial Offset", kList, 0, 0, 1, 1, "", "Analyzer", kOffOn},
    {33, "Dial S-Window", kReal, 10000.0, 10, 99999, 1, "ms", "Analyzer", {}},
    {34, "OUT:DIAL IL", kReal, -70.0, -70, 24, 0.1, "LKFS", "Automation", {}},
    {35, "OUT:DIAL LRA", kReal, 0.0, 0, 144, 0.1, "LK", "Automation", {}},
    {36, "OUT:DIAL Percentage", kReal, 0.0, 0, 100, 0.1, "%", "Automation", {}},
    {37, "OUT:DIAL SL", kReal, -144.0, -144, 24, 0.1, "LKFS", "Automation", {}},
    {38, "OUT:DIAL SL Max", kReal, -144.0, -144, 24, 0.1, "LKFS", "Automation", {}},
    {39, "OUT:DIAL TP Max", kReal, -144.0, -144, 24, 0.1, "dBTP", "Automation", {}},
    {40, "OUT:DIAL LRAD", kReal, 0.0, 0, 144, 0.1, "LK", "Automation", {}},
    {41, "Reset", kButton, 0, 0, 1, 1, "", "Analyzer", {}},
    {42, "Toggle TruePeak measurement", kList, 1, 0, 1, 1, "", "Analyzer", kOffOn},
    {43, "No reset during DAW sync", kList, 0, 0, 1, 1, "", "Analyzer", kOffOn},
    {44, "Match RMS I", kButton, 0, 0, 1, 1, "", "Analyzer", {}},
    {45, "Match RMS ML Max", kButton, 0, 0, 1, 1, "", "Analyzer", {}},
    {46, "Match RMS Peak Max", kButton, 0, 0, 1, 1, "", "Analyzer", {}},
    {47, "Match RMS TP Max", kButton, 0, 0, 1, 1, "", "Analyzer", {}},
    {48, "Match EBU I", kButton, 0, 0, 1, 1, "", "Analyzer", {}},
    {49, "Match EBU SL Max", kButton, 0, 0, 1, 1, "", "Analyzer", {}},
    {50, "Match EBU ML Max", kButton, 0, 0, 1, 1, "", "Analyzer", {}},
    {51, "Match EBU TP Max", kButton, 0, 0, 1, 1, "", "Analyzer", {}},
    {52, "Match DIAL I", kButton, 0, 0, 1, 1, "", "Analyzer", {}},
    {53, "Match DIAL SL Max", kButton, 0, 0, 1, 1, "", "Analyzer", {}},
    {54, "Match DIAL TP Max", kButton, 0, 0, 1, 1, "", "Analyzer", {}},
    {55, "Online Update Check", kList, 1, 0, 1, 1, "", "GUI", kOffOn},
    {56, "No link output to chan conf", kList, 0, 0, 1, 1, "", "Processing", kOffOn},
};

// Built on the first call rather than at start-up. That call comes from a test body, after the
// harness environment has pointed XDG_DATA_HOME at the temporary folder. Callers must not change a
// value, or the comparison of current values with defaults would depend on test order.
Nivolux5nogpu& SharedPlug() {
    static Nivolux5nogpu plug{iplug::InstanceInfo{}};
    return plug;
}

} // namespace

TEST(HostParams, TableCoversEveryParameterInOrder) {
    ASSERT_EQ(kTable.size(), 57u);
    // MatchesTheTable looks a parameter up by idx, so a repeated index would check one parameter
    // twice and leave another out; tying idx to the position rules that out.
    for (size_t i = 0; i < kTable.size(); ++i)
        EXPECT_EQ(kTable[i].idx, static_cast<int>(i));
    EXPECT_EQ(SharedPlug().NParams(), 57);
}

class HostParamTest : public ::testing::TestWithParam<ParamRow> {};

TEST_P(HostParamTest, MatchesTheTable) {
    const ParamRow& row = GetParam();
    const IParam* p = SharedPlug().GetParam(row.idx);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->GetName(), row.name);
    EXPECT_DOUBLE_EQ(p->GetDefault(), row.defaultVal);
    EXPECT_DOUBLE_EQ(p->Value(), row.defaultVal);
    EXPECT_DOUBLE_EQ(p->GetMin(), row.minVal);
    EXPECT_DOUBLE_EQ(p->GetMax(), row.maxVal);
    EXPECT_DOUBLE_EQ(p->GetStep(), row.step);
    EXPECT_STREQ(p->GetLabel(), row.label);
    EXPECT_STREQ(p->GetGroup(), row.group);
    // These three are the rows of the "GUI" group.
    const bool cannotAutomate = row.idx == 0 || row.idx == 1 || row.idx == 55;
    EXPECT_EQ(p->GetCanAutomate(), !cannotAutomate);
    switch (row.kind) {
    case kReal:
        EXPECT_EQ(p->Type(), IParam::kTypeDouble);
        EXPECT_FALSE(p->GetStepped());
        break;
    case kList:
        EXPECT_EQ(p->Type(), IParam::kTypeEnum);
        EXPECT_TRUE(p->GetStepped());
        break;
    case kButton:
        EXPECT_EQ(p->Type(), IParam::kTypeInt);
        EXPECT_TRUE(p->GetStepped());
        break;
    }
    // An assertion, so that the loop does not ask for a text the parameter lacks. Real and button
    // rows have no texts: they need a count of 0 and skip the loop.
    ASSERT_EQ(p->NDisplayTexts(), static_cast<int>(row.texts.size()));
    for (size_t v = 0; v < row.texts.size(); ++v)
        EXPECT_STREQ(p->GetDisplayText(static_cast<double>(v)), row.texts[v].c_str());
}

// GoogleTest wants unique names made of letters, digits and underscores, so the index is used and
// not a name like "OUT:RMS IL".
INSTANTIATE_TEST_SUITE_P(AllHostParams, HostParamTest, ::testing::ValuesIn(kTable),
                         [](const ::testing::TestParamInfo<ParamRow>& info) {
                             return "Param" + std::to_string(info.param.idx);
                         });

struct ShownCase {
    int idx;
    double value;
    const char* text;
};
class ParamDisplayTest : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ParamDisplayTest, ShowsTheValueAsTheHostSeesIt) {
    // The value is only passed to the formatter and not set, so the shared instance keeps its
    // defaults.
    const IParam* p = SharedPlug().GetParam(GetParam().idx);
    EXPECT_EQ(p->GetDisplayString(GetParam().value), GetParam().text);
}
// The decimals follow the step: 0.01 gives "1.25", 0.1 gives "-70.0" with its zero, and 1 gives
// whole numbers, so 12345.6 is rounded to "12346". Lists show their text, the button shows a bare
// number, and no unit is appended even where the row has a label.
INSTANTIATE_TEST_SUITE_P(Texts, ParamDisplayTest,
                         ::testing::Values(ShownCase{0, 1.25, "1.25"}, ShownCase{6, -12.3, "-12.3"},
                                           ShownCase{10, 600.0, "600"},
                                           ShownCase{33, 12345.6, "12346"}, ShownCase{1, 0, "off"},
                                           ShownCase{3, 1, "On"}, ShownCase{11, 5, "Leq(M)"},
                                           ShownCase{41, 1, "1"}, ShownCase{22, -70.0, "-70.0"}));

// The step of "RMS Window" is 1, yet a host value between two steps must survive unrounded.
TEST(HostParams, WindowsTakeFractionalValuesFromTheHost) {
    PlugHarness h;
    // Only queued here; Flush sends it with an empty block. The value travels in normalized form,
    // hence the small tolerance below.
    h.SetFromHost(kRMSWindow, 600.4);
    h.Flush();
    EXPECT_NEAR(h.Value(kRMSWindow), 600.4, 1e-9);
}

TEST(HostParams, FixedGUIScaleIsEditorOnly) {
    Nivolux5nogpu& plug = SharedPlug();
    EXPECT_EQ(plug.GetFirstEditorOnlyAction(), 69);
    ASSERT_EQ(plug.NEditorOnlyParams(), 1);
    const IParam* p = plug.GetEditorOnlyParam(0);
    EXPECT_STREQ(p->GetName(), "Fixed GUI Scale");
    EXPECT_EQ(p->Type(), IParam::kTypeEnum);
    // Value 2 is an index into the texts below, where entry k reads 50 + 25 * k percent, so the
    // default is "100%".
    EXPECT_DOUBLE_EQ(p->Value(), 2.0);
    EXPECT_STREQ(p->GetGroup(), "");
    EXPECT_TRUE(p->GetCanAutomate());
    const char* texts[11] = {"50%",  "75%",  "100%", "125%", "150%", "175%",
                             "200%", "225%", "250%", "275%", "300%"};
    ASSERT_EQ(p->NDisplayTexts(), 11);
    for (int k = 0; k < 11; ++k)
        EXPECT_STREQ(p->GetDisplayText(k), texts[k]);
    for (int i = 0; i < plug.NParams(); ++i)
        EXPECT_STRNE(plug.GetParam(i)->GetName(), "Fixed GUI Scale");
}
