// The integrated read-outs of the EBU type and of the RMS type's "Leq(M)" come from the gated
// integrator, which adds the gated blocks in another order than a pass over the ring would. On
// the tone sequences of the loudness conformance tests and on the benchmark signal, every
// read-out as shown (rounded to 0.1) must be the one a plain pass gives, and the unrounded
// level within 1e-12 relative of the mean square.
#include "bench/bench_signal.h"
#include "engines/ebu_meter.h"
#include "engines/loudness_level.h"
#include "engines/rms_meter.h"
#include "engines/weighting_filter.h"
#include "plain_gate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 4800; // both engines complete a block every 100 ms from their reset

struct Stretch {
    double seconds;
    double peakDbfs;
};

struct SignalCase {
    const char* name;
    std::vector<Stretch> tones; // 1 kHz on both channels; empty for the benchmark signal
};

// The tones at half their durations in the conformance tests, which is plenty here; the
// benchmark signal for 30 s, made once.
std::vector<std::vector<double>> Stereo(const SignalCase& c) {
    if (c.tones.empty()) {
        static const std::vector<std::vector<double>> programme =
            MakeProgrammeSignal(2, static_cast<int>(30 * kRate), kRate);
        return programme;
    }
    int64_t frames = 0;
    for (const Stretch& s : c.tones)
        frames += static_cast<int64_t>(s.seconds * 0.5 * kRate);
    std::vector<std::vector<double>> x(2, std::vector<double>(static_cast<size_t>(frames)));
    int64_t n = 0;
    for (const Stretch& s : c.tones) {
        const double a = std::pow(10.0, s.peakDbfs / 20.0);
        for (int64_t i = 0; i < static_cast<int64_t>(s.seconds * 0.5 * kRate); ++i, ++n)
            x[0][static_cast<size_t>(n)] = x[1][static_cast<size_t>(n)] =
                a * std::sin(2.0 * M_PI * 1000.0 * static_cast<double>(n) / kRate);
    }
    for (auto& channel : x)
        channel.resize(channel.size() / kBlock * kBlock);
    return x;
}

// 1e-12 relative in the mean square is 4.3e-12 LU.
void ExpectSameReadout(double integrated, double plain, int block) {
    EXPECT_EQ(RoundToTenth(integrated), RoundToTenth(plain)) << "block " << block;
    EXPECT_NEAR(integrated, plain, 5e-12) << "block " << block;
}

class IntegratedReadoutTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(IntegratedReadoutTest, EbuMatchesAPlainGateAtEveryBlock) {
    const auto x = Stereo(GetParam());
    auto m = std::make_unique<IEBUMeter>();
    IEBUMeter::Init(*m, kRate);
    PlainGate plain(IEBUMeter::kBlockCapacity, -70.0, -10.0);
    for (size_t start = 0; start < x[0].size(); start += kBlock) {
        const double* in[6] = {x[0].data() + start, x[1].data() + start};
        IEBUMeter::ProcessFrames(*m, in, kBlock, 1, 1, 1);
        const double expected = plain.Push(m->momentary.currentMean.load());
        if (IGatedIntegrator::HasBlock(m->integrator))
            ExpectSameReadout(m->integrator.integratedLevel.load(), expected,
                              static_cast<int>(start / kBlock));
    }
}

TEST_P(IntegratedReadoutTest, LeqMMatchesAPlainPassOverItsSmoothedBlocks) {
    const auto x = Stereo(GetParam());
    auto m = std::make_unique<IRMSMeter>();
    IRMSMeter::Init(*m, 10.0, 10000.0, kRate);
    IRMSMeter::ApplySettings(*m, IRMSMeter::kSum, 600.0);
    IWeightingFilter banks[6];
    for (IWeightingFilter& f : banks)
        IWeightingFilter::Init(f, IWeightingFilter::kLeqM, kRate);
    std::vector<std::vector<double>> weighted(2, std::vector<double>(kBlock));
    PlainGate plain(IRMSMeter::kBlockCapacity, -144.0, -144.0);
    for (size_t start = 0; start < x[0].size(); start += kBlock) {
        const double* in[6] = {x[0].data() + start, x[1].data() + start};
        double* out[6] = {weighted[0].data(), weighted[1].data()};
        IWeightingFilter::ProcessFrames(banks, 0x03, in, out, kBlock);
        const double* w[6] = {weighted[0].data(), weighted[1].data()};
        IRMSMeter::ProcessFrames(*m, in, w, kBlock, IRMSMeter::kStereo, IRMSMeter::kClassLeqM, 1,
                                 1.0, 1);
        const double expected = plain.Push(m->smoothedValue);
        ExpectSameReadout(m->integrator.integratedLevel.load(), expected,
                          static_cast<int>(start / kBlock));
        EXPECT_EQ(IRMSMeter::GetIntegrated(*m, 1),
                  RoundToTenth(expected) + 0.691); // the read-out as shown
    }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, IntegratedReadoutTest,
    ::testing::Values(
        SignalCase{"Minus23", {{20.0, -23.0}}}, SignalCase{"Minus33", {{20.0, -33.0}}},
        SignalCase{"QuietLoudQuiet", {{10.0, -36.0}, {60.0, -23.0}, {10.0, -36.0}}},
        SignalCase{"BelowTheGates",
                   {{10.0, -72.0}, {10.0, -36.0}, {20.0, -23.0}, {10.0, -36.0}, {10.0, -72.0}}},
        SignalCase{"LouderMiddle", {{20.0, -26.0}, {20.1, -20.0}, {20.0, -26.0}}},
        SignalCase{"Programme", {}}),
    [](const ::testing::TestParamInfo<SignalCase>& info) { return info.param.name; });

} // namespace
