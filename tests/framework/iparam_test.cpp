/*
 * Checks how IParam turns incoming numbers into a legal value and into text. Each test sets up a
 * parameter with a range, a step and flags, then sets values and reads them back. Stepped
 * parameters round first and clamp afterwards, and the same treatment applies to the default at
 * set-up.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "framework/iparam.h"

using iplug::IParam;
using iplug::String8;

TEST(IParam, SteppedValuesRoundToTheStepAndClamp) {
    IParam p;
    p.InitDouble("Gain", 0.0, -60.0, 60.0, 0.5, "dB", IParam::kFlagStepped, "G");
    // 1.26 / 0.5 is 2.52, which rounds to 3 steps, hence 1.5.
    p.Set(1.26);
    EXPECT_DOUBLE_EQ(p.Value(), 1.5);
    p.Set(1000.0);
    EXPECT_DOUBLE_EQ(p.Value(), 60.0);
    p.Set(-1000.0);
    EXPECT_DOUBLE_EQ(p.Value(), -60.0);
    // NaN compares false with everything, so an ordinary clamp may let it through; the value must
    // remain a number in range.
    p.Set(std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ(p.Value(), -60.0);
}

TEST(IParam, SteppedValuesAreMultiplesOfTheStepWhateverTheMinimum) {
    struct Case {
        double set;
        double expected;
    };
    IParam p;
    p.InitDouble("Offset", 0.5, 0.25, 9.75, 1.0, "", IParam::kFlagStepped, "G");
    EXPECT_DOUBLE_EQ(p.GetDefault(), 1.0); // 0.5 rounds away from zero, not to the minimum
    // Steps count from zero, not from the minimum: 1.2 gives 1.0, where a grid starting at 0.25
    // would give 1.25. Clamping comes last and may leave the grid: 0.3 rounds to 0 and is raised
    // to 0.25, and 9.6 rounds to 10 and is lowered to 9.75.
    for (const Case& c : {Case{1.2, 1.0}, Case{2.5, 3.0}, Case{0.3, 0.25}, Case{9.6, 9.75},
                          Case{-0.5, 0.25}, Case{7.49, 7.0}}) {
        p.Set(c.set);
        EXPECT_DOUBLE_EQ(p.Value(), c.expected) << c.set;
    }
}

TEST(IParam, UnsteppedValuesKeepFractionsButClamp) {
    IParam p;
    // Without the stepped flag the step of 1.0 does not round the value.
    p.InitDouble("Window", 600.0, 10.0, 10000.0, 1.0, "ms", IParam::kFlagsNone, "A");
    p.Set(123.4);
    EXPECT_DOUBLE_EQ(p.Value(), 123.4);
    p.Set(5.0);
    EXPECT_DOUBLE_EQ(p.Value(), 10.0);
}

TEST(IParam, DefaultIsClampedAndRoundedAtSetUp) {
    IParam p;
    p.InitDouble("x", 7.3, 0.0, 5.0, 1.0, "", IParam::kFlagStepped, "");
    EXPECT_DOUBLE_EQ(p.GetDefault(), 5.0);
    EXPECT_DOUBLE_EQ(p.Value(), 5.0);
    IParam q;
    // Three choices have the indices 0 to 2, so a default of 7 ends at 2.
    q.InitEnum("e", 7, 3, "", 0, "");
    EXPECT_DOUBLE_EQ(q.Value(), 2.0);
    EXPECT_TRUE(q.GetStepped());
    EXPECT_EQ(q.Type(), IParam::kTypeEnum);
}

TEST(IParam, NormalisedConversionIsLinearAndClamped) {
    IParam p;
    p.InitDouble("g", 0.0, -60.0, 60.0, 0.1, "", 0, "");
    // The range is 120 wide: (0 + 60) / 120 is 0.5, and -60 + 0.25 * 120 is -30.
    EXPECT_DOUBLE_EQ(p.ToNormalized(0.0), 0.5);
    EXPECT_DOUBLE_EQ(p.FromNormalized(0.25), -30.0);
    EXPECT_DOUBLE_EQ(p.ToNormalized(100.0), 1.0);
    p.SetNormalized(1.5);
    EXPECT_DOUBLE_EQ(p.Value(), 60.0);
}

struct DisplayCase {
    double step;
    double value;
    const char* text;
};
class IParamDisplayTest : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(IParamDisplayTest, ShowsAsManyDecimalsAsTheStepNeeds) {
    IParam p;
    // The range is wide enough that none of the values in the cases is clamped.
    p.InitDouble("x", 0.0, -1000.0, 100000.0, GetParam().step, "", 0, "");
    EXPECT_EQ(p.GetDisplayString(GetParam().value), GetParam().text);
}
INSTANTIATE_TEST_SUITE_P(Steps, IParamDisplayTest,
                         ::testing::Values(DisplayCase{0.01, 1.0, "1.00"},
                                           DisplayCase{0.1, -18.0, "-18.0"},
                                           DisplayCase{1.0, 600.4, "600"},
                                           DisplayCase{1.0, 99999.0, "99999"}));

TEST(IParam, DisplayTextsAndTheirReverse) {
    IParam p;
    p.InitEnum("Type", 0, 3, "", 0, "");
    p.SetDisplayText(0, "RMS");
    p.SetDisplayText(1, "EBU");
    p.SetDisplayText(2, "DIAL");
    String8 text;
    p.Set(1);
    p.GetDisplay(text);
    EXPECT_STREQ(text.Get(), "EBU");
    // With false the number is written even though a text exists for it.
    p.GetDisplay(text, false);
    EXPECT_STREQ(text.Get(), "1");
    EXPECT_EQ(p.NDisplayTexts(), 3);
    EXPECT_STREQ(p.GetDisplayText(2), "DIAL");
    EXPECT_EQ(p.GetDisplayText(5), nullptr);
    double v = -1;
    EXPECT_TRUE(p.StringToValue("DIAL", v));
    EXPECT_DOUBLE_EQ(v, 2.0);
    // "7" matches no text, so it is read as a number and clamped to the last index.
    EXPECT_TRUE(p.StringToValue("7", v));
    EXPECT_DOUBLE_EQ(v, 2.0);
    EXPECT_FALSE(p.StringToValue("loud", v));
}

TEST(IParam, WholeNumberMarkKeepsTheKindThroughRealSetUp) {
    IParam p;
    // Set before InitDouble, which would otherwise decide the kind; the mark has to outlive that
    // call.
    p.MarkWholeNumber();
    p.InitDouble("Reset", 0.0, 0.0, 1.0, 1.0, "", IParam::kFlagStepped, "A");
    EXPECT_EQ(p.Type(), IParam::kTypeInt);
    EXPECT_EQ(p.GetNumSteps(), 1);
    EXPECT_TRUE(p.GetCanAutomate());
}
