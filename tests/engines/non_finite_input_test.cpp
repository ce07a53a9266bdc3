// One NaN and one infinite sample fed straight into the RMS engine with its weighting banks and
// into the DIAL engine: measured as silence, so the engine keeps measuring and reads as it does
// for the clean signal. (The EBU engine takes finite samples; the block processing sees to
// that, and its tests cover it.)

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "engines/dial_meter.h"
#include "engines/rms_meter.h"
#include "engines/weighting_filter.h"

namespace {

using Audio = std::vector<std::vector<double>>;

constexpr double kRate = 48000.0;
constexpr int32_t kFrames = 20 * 48000;
constexpr int32_t kNaNAt = 48000;  // 1 s, left
constexpr int32_t kInfAt = 480000; // 10 s, right

// A 1 kHz sine; the bad samples replace samples on its zero crossings, so even the peak
// read-outs of the spoiled signal equal the clean ones.
Audio Stereo(bool spoiled) {
    Audio audio(2, std::vector<double>(kFrames));
    for (int32_t n = 0; n < kFrames; ++n)
        audio[0][n] = audio[1][n] = 0.3 * std::sin(2.0 * M_PI * 1000.0 * n / kRate);
    if (spoiled) {
        audio[0][kNaNAt] = std::numeric_limits<double>::quiet_NaN();
        audio[1][kInfAt] = std::numeric_limits<double>::infinity();
    }
    return audio;
}

std::vector<double> Rms(const Audio& a, int32_t weighting) {
    auto m = std::make_unique<IRMSMeter>();
    IRMSMeter::Init(*m, 10.0, 10000.0, kRate);
    IRMSMeter::ApplySettings(*m, IRMSMeter::kSum, 300.0);
    IWeightingFilter banks[2];
    for (IWeightingFilter& f : banks)
        IWeightingFilter::Init(f, weighting, kRate);
    const uint8_t loudness = weighting == IWeightingFilter::kLeqM ? 1 : 0;
    for (int32_t n = 0; n < kFrames; ++n) {
        const double l = a[0][n];
        const double r = a[1][n];
        IRMSMeter::ProcessBallistics(*m, l, r, 0, 0, 0, 0, IRMSMeter::kStereo);
        IRMSMeter::ProcessPeak(*m, l, r, 0, 0, 0, 0, 1.0, IRMSMeter::kStereo);
        IRMSMeter::Process(*m, IWeightingFilter::Process(banks[0], l),
                           IWeightingFilter::Process(banks[1], r), 0, 0, 0, 0, IRMSMeter::kStereo,
                           RmsWeightingClass(weighting), loudness);
    }
    return {IRMSMeter::GetRMS(*m),           IRMSMeter::GetRMSMax(*m),
            IRMSMeter::GetIntegrated(*m, 1), IRMSMeter::GetPeakMax(*m),
            IRMSMeter::GetSamplePeakMax(*m), m->ballistics[1].maximum.load()};
}

std::vector<double> Dial(const Audio& a) {
    auto m = std::make_unique<IDIALMeter>();
    IDIALMeter::Init(*m, kRate, 3000.0);
    // Every frame counts as speech, so the speech-gated results take part too: the detector
    // classifies only when its pass counter reaches 8, which it then never does.
    m->speech.detector->decision = 1;
    m->speech.detector->passCounter = INT_MIN / 2;
    for (int32_t n = 0; n < kFrames; ++n) {
        IDIALMeter::ProcessPeak(*m, a[0][n], a[1][n], 0, 0, 0, 0, 1, 1);
        IDIALMeter::Process(*m, a[0][n], a[1][n], 0, 0, 0, 0, 1, 1);
    }
    return {IDIALMeter::GetIntegrated(*m),
            ILoudnessWindow::GetLoudness(m->momentary),
            ILoudnessWindow::GetLoudness(m->sWindow),
            m->loudnessRange.lra.load(),
            m->speechRange.lra.load(),
            GetTruePeakMax(*m)};
}

struct EngineCase {
    const char* name;
    std::vector<double> (*measure)(const Audio&);
};

void PrintTo(const EngineCase& c, std::ostream* os) { *os << c.name; }

class NonFiniteEngineInputTest : public ::testing::TestWithParam<EngineCase> {};

} // namespace

TEST_P(NonFiniteEngineInputTest, ReadsAsTheCleanSignal) {
    const std::vector<double> clean = GetParam().measure(Stereo(false));
    const std::vector<double> spoiled = GetParam().measure(Stereo(true));
    EXPECT_GT(clean[0], -60.0); // a running level
    ASSERT_EQ(clean.size(), spoiled.size());
    for (size_t i = 0; i < clean.size(); ++i)
        EXPECT_NEAR(spoiled[i], clean[i], 0.1) << "read-out " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Engines, NonFiniteEngineInputTest,
    ::testing::Values(
        EngineCase{"RmsUnweighted", [](const Audio& a) { return Rms(a, IWeightingFilter::kNone); }},
        EngineCase{"RmsBs1770", [](const Audio& a) { return Rms(a, IWeightingFilter::kBs1770); }},
        EngineCase{"RmsLeqC", [](const Audio& a) { return Rms(a, IWeightingFilter::kLeqC); }},
        EngineCase{"RmsLeqM", [](const Audio& a) { return Rms(a, IWeightingFilter::kLeqM); }},
        EngineCase{"Dial", Dial}),
    [](const ::testing::TestParamInfo<EngineCase>& info) { return info.param.name; });
