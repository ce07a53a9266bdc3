// The EBU engine built for the baseline instruction set only, checked against its parts, so
// that the build used on machines without AVX2 is tested on every machine.
#include "engines/vector_lanes.h"
#include "plain_ebu.h"

#include <gtest/gtest.h>

namespace {

TEST(EbuMeterBaseline, MatchesTheBuildingBlocksSampleForSample) {
    ASSERT_FALSE(lanes::kUseAvx2); // linked against the baseline build of the engines
    ExpectEngineMatchesItsParts();
}

} // namespace
