// What the refresh shows for measured levels: bar values, peak texts, clip lights and
// read-out texts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "editor/display_values.h"

namespace {

struct BarCase {
    double levelDb;
    double value;
};
class MeterBarTest : public ::testing::TestWithParam<BarCase> {};

// The bar spans 72 dB, so the value is (level + 60) / 72, limited to 0 to 1: -24 dB gives 36 / 72
// = 0.5, and 20 dB stays at 1.
TEST_P(MeterBarTest, MapsMinusSixtyToTwelveDbOntoZeroToOne) {
    EXPECT_DOUBLE_EQ(MeterBarValue(GetParam().levelDb), GetParam().value) << GetParam().levelDb;
}
// NaN is expected to give an empty bar. It compares false with every bound, so limiting the range
// does not necessarily catch it.
INSTANTIATE_TEST_SUITE_P(Levels, MeterBarTest,
                         ::testing::Values(BarCase{-80.0, 0.0}, BarCase{-60.0, 0.0},
                                           BarCase{-24.0, 0.5}, BarCase{12.0, 1.0},
                                           BarCase{20.0, 1.0}, BarCase{-144.0, 0.0},
                                           BarCase{std::numeric_limits<double>::quiet_NaN(), 0.0}));

struct PeakCase {
    double peakDb;
    const char* text;
};
class PeakTextTest : public ::testing::TestWithParam<PeakCase> {};

// The blank precedes positive and negative numbers alike, but not "-inf".
TEST_P(PeakTextTest, ShowsOneDecimalAfterABlankOrMinusInf) {
    EXPECT_EQ(PeakText(GetParam().peakDb), GetParam().text) << GetParam().peakDb;
}
// -143.96 would round to -144.0 and so reads "-inf", while -143.9 is still a number. The double
// nearest to -6.05 lies slightly closer to zero, hence -6.0 and not -6.1. -0.04 rounds to zero and
// must not keep its minus sign.
INSTANTIATE_TEST_SUITE_P(
    Levels, PeakTextTest,
    ::testing::Values(PeakCase{-144.0, "-inf"}, PeakCase{-143.96, "-inf"},
                      PeakCase{-143.9, " -143.9"}, PeakCase{-6.04, " -6.0"},
                      PeakCase{-6.05, " -6.0"}, PeakCase{-0.04, " 0.0"}, PeakCase{3.26, " 3.3"},
                      PeakCase{std::numeric_limits<double>::quiet_NaN(), "-inf"}));

TEST(ClipLight, LightsOnlyAboveOneHalf) {
    EXPECT_EQ(ClipLightValue(0.0), 0.0);
    // The threshold itself is still dark; the light needs a value strictly above it.
    EXPECT_EQ(ClipLightValue(0.5), 0.0);
    EXPECT_EQ(ClipLightValue(0.5000001), 1.0);
    EXPECT_EQ(ClipLightValue(1.0), 1.0);
}

// limit is the lowest value still shown as a number; anything below it reads "-inf". reference is
// subtracted only when offsetOn is set, and shown set to false overrides all the rest.
struct ReadoutCase {
    double value;
    double reference;
    bool offsetOn;
    double limit;
    bool shown;
    int decimals;
    const char* text;
};
class ReadoutTextTest : public ::testing::TestWithParam<ReadoutCase> {};

TEST_P(ReadoutTextTest, FollowsShownLimitOffsetAndDecimals) {
    const ReadoutCase& c = GetParam();
    EXPECT_EQ(ReadoutText(c.value, c.reference, c.offsetOn, c.limit, c.shown, c.decimals), c.text)
        << c.value << " ref " << c.reference << " offset " << c.offsetOn;
}
// With the offset on, -70.0 passes the limit and reads -70 + 23 = -47.0. The value -70.5 would
// become -47.5, far above -70, so comparing after the offset would wrongly show a number.
INSTANTIATE_TEST_SUITE_P(Cases, ReadoutTextTest,
                         ::testing::Values(
                             // Nothing to show yet, whatever the value.
                             ReadoutCase{-23.0, -23.0, true, -70.0, false, 1, "---"},
                             // The limit is compared before the offset.
                             ReadoutCase{-70.5, -23.0, true, -70.0, true, 1, "-inf"},
                             ReadoutCase{-70.0, -23.0, true, -70.0, true, 1, "-47.0"},
                             ReadoutCase{-23.0, -23.0, true, -70.0, true, 1, "0.0"},
                             ReadoutCase{-33.04, -23.0, false, -70.0, true, 1, "-33.0"},
                             ReadoutCase{-143.5, -18.0, false, -143.0, true, 1, "-inf"},
                             ReadoutCase{-143.0, -18.0, false, -143.0, true, 1, "-143.0"},
                             // The speech share has no decimals.
                             ReadoutCase{37.4, -24.0, false, 0.0, true, 0, "37"},
                             ReadoutCase{0.0, -24.0, false, 0.0, true, 0, "0"},
                             // A loudness range of 0 LU is shown; below 0 it is empty.
                             ReadoutCase{0.0, -23.0, false, 0.0, true, 1, "0.0"},
                             ReadoutCase{-144.0, -23.0, false, 0.0, true, 1, "-inf"}));

} // namespace
