// The EBU engine built for the baseline instruction set only, checked against its parts, so
// that the build used on machines without AVX2 is tested on every machine.
#define NIVOLUX_EBU_METER_BASELINE_ONLY
#include "engines/ebu_meter.cpp"

#include "plain_ebu.h"

#include <gtest/gtest.h>

namespace {

TEST(EbuMeterBaseline, MatchesTheBuildingBlocksSampleForSample) { ExpectEngineMatchesItsParts(); }

} // namespace
