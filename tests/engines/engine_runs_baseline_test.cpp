// The run-of-frames entries of the weighting banks and of the RMS and DIAL engines, and the
// speech detector's resampler, in the engines' baseline build against their plain forms, so
// that the build used on machines without AVX2 is tested on every machine.
#include "engines/vector_lanes.h"
#include "run_checks.h"

#include <gtest/gtest.h>

namespace {

TEST(EngineRunsBaseline, WeightingRunsMatchProcessSampleBySample) {
    ASSERT_FALSE(lanes::kUseAvx2); // linked against the baseline build of the engines
    for (double fs : {48000.0, 96000.0})
        ExpectWeightingRunsMatchSamples(fs);
}

TEST(EngineRunsBaseline, RmsFramesMatchTheCallsSampleBySample) {
    ExpectRmsFramesMatchSamples(
        {IRMSMeter::kStereo, IRMSMeter::kClassOther, 0, 1.0, IRMSMeter::kSum, 48000.0});
    ExpectRmsFramesMatchSamples(
        {IRMSMeter::kSixChannels, IRMSMeter::kClassLeqM, 1, 1.0, IRMSMeter::kSum, 48000.0});
}

TEST(EngineRunsBaseline, DialFramesMatchTheCallsSampleBySample) {
    ExpectDialFramesMatchSamples({4, 1, 48000.0, true});
    ExpectDialFramesMatchSamples({1, 1, 48000.0, false});
}

TEST(EngineRunsBaseline, ResamplerMatchesAPlainPolyphaseFilter) {
    ExpectResamplerMatchesAPlainFilter();
}

} // namespace
