/*
 * Checks how a host's product name is turned into a number, how that number is turned back into a
 * display name, and which hosts take a new latency at the moment a parameter changes. The product
 * cases run both lookups in turn, so a row fails if either one is off. The latency cases pass the
 * looked-up number on together with the plug-in format, so they rest on the same name search.
 */
#include <string>

#include <gtest/gtest.h>

#include "core/host_identification.h"
#include "plug_harness.h"

struct HostCase {
    std::string productName;
    int hostId;
    const char* displayName;
};
class HostIdentificationTest : public ::testing::TestWithParam<HostCase> {};

TEST_P(HostIdentificationTest, FirstMatchingRowWins) {
    EXPECT_EQ(IdentifyHostProduct(GetParam().productName.c_str()), GetParam().hostId);
    // Starts with other text so that a lookup that leaves the string alone, instead of writing
    // "Unknown", fails.
    iplug::String8 shown("stale");
    GetHostDisplayName(GetParam().hostId, shown);
    EXPECT_STREQ(shown.Get(), GetParam().displayName);
}

// "WaveLab Elements 11" must give 32 and not the 31 of plain WaveLab, so the order of rows
// matters. In the last two cases "reaper" starts at byte 256, outside the search, or fills bytes
// 250 to 255 and is just found.
INSTANTIATE_TEST_SUITE_P(
    Products, HostIdentificationTest,
    ::testing::Values(HostCase{"Ableton Live 11 Suite", 9, "Ableton Live"},
                      HostCase{"VST Live Pro", 57, "VST Live"},
                      HostCase{"WaveLab Elements 11", 32, "Wavelab Elements"},
                      HostCase{"WaveLab Pro 11", 31, "Wavelab"},
                      HostCase{"Studio One", 0, "Unknown"},
                      HostCase{"PreSonus Studio One", 26, "Studio One"},
                      HostCase{"Some Element Rack", 51, "Kushview Element"},
                      HostCase{"kv_ElementFX", 51, "Kushview Element"},
                      HostCase{"iZotope RX 10 Audio Editor", 42, "Izotope RX"},
                      HostCase{"iZotope VST3 Host", 60, "Izotope VST3 Host"},
                      HostCase{"REAPER", 1, "Reaper"}, HostCase{"Ardour", 28, "Ardour"},
                      HostCase{"Standalone", 24, "Standalone"}, HostCase{"", 0, "Unknown"},
                      HostCase{"Nothing Known", 0, "Unknown"},
                      // Only the first 255 bytes are searched.
                      HostCase{std::string(255, 'x') + "reaper", 0, "Unknown"},
                      HostCase{std::string(249, 'x') + "reaper", 1, "Reaper"}));

TEST(HostIdentification, UnknownNumbersShowUnknown) {
    // 61 is one above 60, the highest number among the product cases.
    for (int id : {-1, 0, 61, 1000}) {
        iplug::String8 shown;
        GetHostDisplayName(id, shown);
        EXPECT_STREQ(shown.Get(), "Unknown") << id;
    }
    EXPECT_EQ(IdentifyHostProduct(nullptr), 0);
}

TEST(HostIdentification, FrameworkKeepsTheIdOfTheHostName) {
    Nivolux5nogpu plug{iplug::InstanceInfo{}};
    // Without a host name the number is -1, which differs from the 0 of a name that was searched
    // and not found.
    EXPECT_EQ(plug.GetHost(), -1);
    PlugHarness h("Bitwig Studio");
    EXPECT_EQ(h.plug().GetHost(), 34);
    EXPECT_STREQ(h.plug().GetHostName(), "Bitwig Studio");
}

struct ParamChangeLatencyCase {
    const char* productName;
    iplug::EAPI api;
    bool atOnce;
};
class ParamChangeLatencyTest : public ::testing::TestWithParam<ParamChangeLatencyCase> {};

// Ableton Live takes the latency at once only from the VST2 library; the other hosts of the
// list take it from either format.
TEST_P(ParamChangeLatencyTest, DependsOnTheFormatOnlyForAbletonLive) {
    const ParamChangeLatencyCase& c = GetParam();
    EXPECT_EQ(HostTakesLatencyAtParamChange(IdentifyHostProduct(c.productName), c.api), c.atOnce)
        << c.productName << " " << c.api;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ParamChangeLatencyTest,
    ::testing::Values(ParamChangeLatencyCase{"Ableton Live 11", iplug::kAPIVST2, true},
                      ParamChangeLatencyCase{"Ableton Live 11", iplug::kAPIVST3, false},
                      ParamChangeLatencyCase{"Fruity Loops", iplug::kAPIVST2, true},
                      ParamChangeLatencyCase{"Fruity Loops", iplug::kAPIVST3, true},
                      ParamChangeLatencyCase{"REAPER", iplug::kAPIVST2, false}));
