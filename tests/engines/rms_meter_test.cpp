#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "engines/loudness_level.h"
#include "engines/rms_meter.h"
#include "engines/weighting_filter.h"
#include "run_checks.h"
#include "support/allocation_counter.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::unique_ptr<IRMSMeter> MakeMeter(double fs, int32_t mode = IRMSMeter::kSum,
                                     double windowMs = 300.0) {
    auto m = std::make_unique<IRMSMeter>();
    IRMSMeter::Init(*m, 10.0, 10000.0, fs);
    IRMSMeter::ApplySettings(*m, mode, windowMs);
    return m;
}

// The same weighted sample on every channel, as the plug-in feeds it.
void Feed(IRMSMeter& m, double x, int32_t config, int32_t weightingClass = 0,
          uint8_t loudness = 0) {
    IRMSMeter::Process(m, x, x, x, x, x, x, config, weightingClass, loudness);
}

// Full-scale 1 kHz sine at 48 kHz: whole periods fit every window used here.
double Sine(int64_t n) { return std::sin(2.0 * kPi * 1000.0 * static_cast<double>(n) / 48000.0); }

struct ChannelCountCase {
    int32_t config;
    int32_t channels;
};

class SumVersusAverageTest : public ::testing::TestWithParam<ChannelCountCase> {};

// With n channels of equal level "SUM" reads 10 log10(n) dB above "AVG".
TEST_P(SumVersusAverageTest, DifferByTenLogN) {
    auto sum = MakeMeter(48000.0, IRMSMeter::kSum);
    auto avg = MakeMeter(48000.0, IRMSMeter::kAvg);
    for (int i = 0; i < 48000; ++i) {
        Feed(*sum, 0.5, GetParam().config);
        Feed(*avg, 0.5, GetParam().config);
    }
    const double n = GetParam().channels;
    EXPECT_NEAR(IRMSMeter::GetIntegrated(*sum, 0) - IRMSMeter::GetIntegrated(*avg, 0),
                10.0 * std::log10(n), 1e-9);
    EXPECT_NEAR(IRMSMeter::GetIntegrated(*avg, 0), 20.0 * std::log10(0.5), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Configs, SumVersusAverageTest,
                         ::testing::Values(ChannelCountCase{IRMSMeter::kStereo, 2},
                                           ChannelCountCase{IRMSMeter::kLeft, 1},
                                           ChannelCountCase{IRMSMeter::kFourChannels, 4},
                                           ChannelCountCase{IRMSMeter::kSixChannels, 6}));

struct WeightCase {
    int32_t weightingClass;
    int32_t config;
    int32_t channel;
    double weight;
};

class ChannelWeightTest : public ::testing::TestWithParam<WeightCase> {};

// One channel carries 0.5 (power 0.25); the long-term mean shows its weight in the sum, and a
// channel outside the configuration adds nothing.
TEST_P(ChannelWeightTest, PowerCarriesChannelWeight) {
    const WeightCase& c = GetParam();
    auto m = MakeMeter(48000.0);
    double x[6] = {};
    x[c.channel] = 0.5;
    IRMSMeter::Process(*m, x[0], x[1], x[2], x[3], x[4], x[5], c.config, c.weightingClass, 0);
    EXPECT_DOUBLE_EQ(m->longTermMean.load(), 0.25 * c.weight);
}

INSTANTIATE_TEST_SUITE_P(
    Weights, ChannelWeightTest,
    ::testing::Values(WeightCase{IRMSMeter::kClassBs1770, IRMSMeter::kSixChannels, 3, 0.0},
                      WeightCase{IRMSMeter::kClassBs1770, IRMSMeter::kSixChannels, 4, 1.41},
                      WeightCase{IRMSMeter::kClassBs1770, IRMSMeter::kSixChannels, 5, 1.41},
                      WeightCase{IRMSMeter::kClassBs1770, IRMSMeter::kFourChannels, 3, 1.0},
                      WeightCase{IRMSMeter::kClassLeqM, IRMSMeter::kSixChannels, 3, 0.5},
                      WeightCase{IRMSMeter::kClassLeqM, IRMSMeter::kSixChannels, 4, 0.5},
                      WeightCase{IRMSMeter::kClassLeqM, IRMSMeter::kSixChannels, 5, 1.0},
                      WeightCase{IRMSMeter::kClassLeqM, IRMSMeter::kFourChannels, 3, 0.5},
                      WeightCase{IRMSMeter::kClassOther, IRMSMeter::kSixChannels, 4, 1.0},
                      WeightCase{IRMSMeter::kClassBs1770, IRMSMeter::kSixChannels, 2, 1.0},
                      WeightCase{IRMSMeter::kClassOther, IRMSMeter::kLeft, 0, 1.0},
                      WeightCase{IRMSMeter::kClassOther, IRMSMeter::kLeft, 1, 0.0},
                      WeightCase{IRMSMeter::kClassOther, IRMSMeter::kRight, 1, 1.0},
                      WeightCase{IRMSMeter::kClassOther, IRMSMeter::kRight, 0, 0.0},
                      WeightCase{IRMSMeter::kClassOther, IRMSMeter::kStereo, 2, 0.0},
                      WeightCase{IRMSMeter::kClassOther, IRMSMeter::kFourChannels, 4, 0.0},
                      WeightCase{IRMSMeter::kClassOther, 7, 0, 0.0}));

// "BS1770" with "6 Ch." averages over six channels although the fourth weighs 0.
TEST(RMSMeter, AverageCountsChannelsOfWeightZero) {
    auto m = MakeMeter(48000.0, IRMSMeter::kAvg);
    Feed(*m, 0.5, IRMSMeter::kSixChannels, IRMSMeter::kClassBs1770);
    EXPECT_DOUBLE_EQ(m->longTermMean.load(), 0.25 * (3.0 + 0.0 + 1.41 + 1.41) / 6.0);
}

TEST(RMSMeter, Aes17FullScaleSineReadsItsPeakLevel) {
    auto m = MakeMeter(48000.0, IRMSMeter::kAes17, 300.0);
    EXPECT_EQ(m->windowMs, 600.0);
    EXPECT_EQ(m->w, 28800);
    for (int64_t n = 0; n < 48000; ++n)
        Feed(*m, Sine(n), IRMSMeter::kStereo);
    // The power is the mean of both channels' squares, 0.5: q(-3.0103) + 3.0103.
    EXPECT_NEAR(IRMSMeter::GetRMS(*m), 0.0103, 1e-12);
    EXPECT_NEAR(IRMSMeter::GetRMSMax(*m), 0.0103, 1e-12);
    EXPECT_NEAR(IRMSMeter::GetIntegrated(*m, 1), 0.0103, 1e-12);
}

struct BlockCase {
    double fs;
    double windowMs;
    int32_t w;
    int32_t interval; // floor(w / 4) + 1
};

class BlockIntervalTest : public ::testing::TestWithParam<BlockCase> {};

// Before the window has filled, the block mean follows every sample; from the push that wraps
// it on, a block completes every floor(w / 4) + 1 samples.
TEST_P(BlockIntervalTest, BlockEveryQuarterWindowPlusOne) {
    const BlockCase& c = GetParam();
    auto m = MakeMeter(c.fs, IRMSMeter::kSum, c.windowMs);
    ASSERT_EQ(m->w, c.w);
    for (int32_t k = 1; k < c.w; ++k) {
        Feed(*m, 1.0, IRMSMeter::kLeft);
        ASSERT_DOUBLE_EQ(m->currentBlockMean.load(), k / static_cast<double>(c.w)) << k;
        ASSERT_EQ(m->blockComplete, 0);
    }
    Feed(*m, 1.0, IRMSMeter::kLeft);
    EXPECT_EQ(m->blockComplete, 1);
    EXPECT_EQ(m->full, 1);
    std::vector<int32_t> intervals;
    int32_t since = 0;
    for (int32_t i = 0; i < 5 * c.w; ++i) {
        Feed(*m, 0.25, IRMSMeter::kLeft);
        ++since;
        if (m->blockComplete != 0) {
            intervals.push_back(since);
            since = 0;
        }
    }
    ASSERT_GE(intervals.size(), 4u);
    for (int32_t interval : intervals)
        EXPECT_EQ(interval, c.interval);
    // After the constant 1.0 the window holds 0.25 only; the maximum keeps the full window.
    EXPECT_DOUBLE_EQ(m->currentBlockMean.load(), 0.0625);
    EXPECT_DOUBLE_EQ(m->maximumBlockMean.load(), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Windows, BlockIntervalTest,
                         ::testing::Values(BlockCase{48000.0, 600.0, 28800, 7201},
                                           BlockCase{48000.0, 10.0, 480, 121},
                                           BlockCase{44100.0, 333.0, 14685, 3672},
                                           BlockCase{96000.0, 7.5 + 2.5, 960, 241}));

TEST(RMSMeter, CrestFactorReadings) {
    // Right after a reset the long-term level is -144, so the crest reads 0 ...
    auto sum = MakeMeter(48000.0, IRMSMeter::kSum);
    EXPECT_EQ(IRMSMeter::GetCrest(*sum), 0.0);
    // ... unless the AES17 offset lifts the test value above -144.
    auto aes = MakeMeter(48000.0, IRMSMeter::kAes17);
    EXPECT_DOUBLE_EQ(IRMSMeter::GetCrest(*aes), -3.0);
    // A full-scale sine: peak 1.0 against 0.7071 RMS.
    for (int64_t n = 0; n < 48000; ++n) {
        const double x = Sine(n);
        IRMSMeter::ProcessPeak(*sum, x, 0.3, 0.0, 0.0, 0.0, 0.0, 0.0, IRMSMeter::kLeft);
        IRMSMeter::Process(*sum, x, 0.3, 0.0, 0.0, 0.0, 0.0, IRMSMeter::kLeft, 0, 0);
    }
    EXPECT_DOUBLE_EQ(IRMSMeter::GetCrest(*sum), 3.0);
    EXPECT_DOUBLE_EQ(IRMSMeter::GetSamplePeakMax(*sum), 0.0);
    EXPECT_NEAR(IRMSMeter::GetIntegrated(*sum, 0), -3.0103, 1e-4);
    EXPECT_DOUBLE_EQ(IRMSMeter::GetIntegrated(*sum, 1), -3.0);
}

TEST(RMSMeter, TruePeakRunsOnlyWhenSwitchedOn) {
    auto m = MakeMeter(48000.0);
    // A sine at a quarter of the rate, sampled 45 degrees off its crests: samples peak at
    // 0.7071 while the waveform reaches 1.
    for (int64_t n = 0; n < 4800; ++n) {
        const double x = std::sin(kPi / 2.0 * static_cast<double>(n) + kPi / 4.0);
        IRMSMeter::ProcessPeak(*m, x, x, x, x, x, x, 0.0, IRMSMeter::kStereo);
    }
    EXPECT_EQ(IRMSMeter::GetPeakMax(*m), -144.0);
    EXPECT_DOUBLE_EQ(IRMSMeter::GetSamplePeakMax(*m), -3.0);
    for (int64_t n = 0; n < 4800; ++n) {
        const double x = std::sin(kPi / 2.0 * static_cast<double>(n) + kPi / 4.0);
        IRMSMeter::ProcessPeak(*m, x, x, x, x, x, x, 1.0, IRMSMeter::kStereo);
    }
    EXPECT_GT(IRMSMeter::GetPeakMax(*m), -1.0);
    EXPECT_DOUBLE_EQ(IRMSMeter::GetSamplePeakMax(*m), -3.0);
}

TEST(RMSMeter, BallisticsFollowSelectedChannelsOnly) {
    auto m = MakeMeter(48000.0);
    IRMSMeter::ProcessBallistics(*m, 0.5, -0.8, 0.9, 0.9, 0.9, 0.9, IRMSMeter::kRight);
    EXPECT_EQ(m->ballistics[0].maximum.load(), 0.0);
    EXPECT_EQ(m->ballistics[1].maximum.load(), 0.8);
    EXPECT_EQ(m->ballistics[2].maximum.load(), 0.0);
    IRMSMeter::ProcessBallistics(*m, 0.5, 0.1, 0.9, 0.9, 1.5, 0.9, IRMSMeter::kSixChannels);
    EXPECT_EQ(m->ballistics[4].maximum.load(), 1.5);
    EXPECT_GT(m->clip[4].envelope.load(), 0.0);
    EXPECT_EQ(m->clip[0].envelope.load(), 0.0);
}

bool EndsInLoudnessDigits(double readout) {
    const double tenths = (readout - 0.691) * 10.0;
    return std::fabs(tenths - std::round(tenths)) < 1e-9;
}

// "Leq(M)" reads loudness from the windows: rounded first, then 0.691 added, so the read-outs
// keep its last digits (-20.009 rather than -20.0).
TEST(RMSMeter, LoudnessModeAdds0691AfterRounding) {
    auto m = MakeMeter(48000.0, IRMSMeter::kSum, 400.0);
    for (int i = 0; i < 48000; ++i)
        Feed(*m, 0.1, IRMSMeter::kLeft, IRMSMeter::kClassLeqM, 1);
    EXPECT_EQ(m->loudnessMode.load(), 1);
    EXPECT_DOUBLE_EQ(IRMSMeter::GetRMS(*m), -20.7 + 0.691);
    EXPECT_DOUBLE_EQ(IRMSMeter::GetRMSMax(*m), -20.7 + 0.691);
    const double integrated = IRMSMeter::GetIntegrated(*m, 1);
    EXPECT_TRUE(EndsInLoudnessDigits(integrated)) << integrated;
    EXPECT_EQ(IRMSMeter::GetIntegrated(*m, 0), integrated);
    EXPECT_LT(integrated, -20.0);
    EXPECT_GT(integrated, -24.0);
    // The normal-mode fields are left alone in loudness mode.
    EXPECT_EQ(m->longTermMean.load(), 0.0);
}

// In loudness mode every 100 ms block of the momentary window feeds the long-term integrator
// with a smoothed mean: a rise is taken at once, a fall is released by 0.5275 per block at
// 48 kHz, and the integrator keeps every block, however quiet.
TEST(RMSMeter, LoudnessModeIntegratesSmoothedBlocksWithoutGating) {
    auto m = MakeMeter(48000.0, IRMSMeter::kSum, 400.0);
    const double release = m->smoothingRelease;
    std::vector<double> smoothed;
    std::vector<double> momentary;
    for (int i = 0; i < 2 * 48000; ++i) {
        Feed(*m, i < 48000 ? 0.1 : 0.0, IRMSMeter::kLeft, IRMSMeter::kClassLeqM, 1);
        if (m->momentary.blockComplete != 0) {
            smoothed.push_back(m->smoothedValue);
            momentary.push_back(m->momentary.currentMean.load());
        }
    }
    ASSERT_EQ(smoothed.size(), 20u);
    for (size_t k = 0; k < 10; ++k)
        EXPECT_EQ(smoothed[k], momentary[k]) << "block " << k;
    // The first silent block still holds half the tone: the fall is released, not taken.
    EXPECT_GT(smoothed[10], momentary[10]);
    EXPECT_LT(smoothed[10], smoothed[9]);
    // From the third silent block on the window holds only zeros (its sum keeps a rounding
    // residue), so the smoothed value falls by the release factor alone.
    for (size_t k = 12; k < 20; ++k) {
        ASSERT_LT(momentary[k], 1e-15) << "block " << k;
        EXPECT_NEAR(smoothed[k], smoothed[k - 1] * release, 1e-12 * smoothed[k]) << "block " << k;
    }
    double sum = 0.0;
    for (double v : smoothed)
        sum += v;
    // The last blocks lie more than 10 LU below the mean, so a relative gate would drop them.
    ASSERT_LT(LevelFromMeanSquare(smoothed.back()), LevelFromMeanSquare(sum / 20.0) - 10.0);
    EXPECT_DOUBLE_EQ(IRMSMeter::GetIntegrated(*m, 1),
                     RoundToTenth(LevelFromMeanSquare(sum / 20.0)) + 0.691);
}

TEST(RMSMeter, LoudnessModeSwitchesAtNextSample) {
    auto m = MakeMeter(48000.0, IRMSMeter::kSum, 400.0);
    for (int i = 0; i < 48000; ++i)
        Feed(*m, 0.1, IRMSMeter::kLeft);
    EXPECT_DOUBLE_EQ(IRMSMeter::GetRMS(*m), -20.0);
    Feed(*m, 0.1, IRMSMeter::kLeft, IRMSMeter::kClassLeqM, 1);
    // The long window holds one sample of power 0.01 over 19200 slots.
    EXPECT_DOUBLE_EQ(IRMSMeter::GetRMS(*m),
                     RoundToTenth(LevelFromMeanSquare(0.01 / 19200.0)) + 0.691);
    Feed(*m, 0.1, IRMSMeter::kLeft);
    EXPECT_DOUBLE_EQ(IRMSMeter::GetRMS(*m), -20.0);
}

// The long window's sum takes off the leaving value one push late: after the window has filled
// it covers N + 1 values divided by N.
TEST(RMSWindow, SumCoversOneMoreThanItsLength) {
    IRMSWindow w;
    IRMSWindow::Init(w, 1.0, 10000.0); // 10 slots, blocks every 1000 pushes
    ASSERT_EQ(w.n, 10);
    ASSERT_EQ(w.step, 1000);
    for (int i = 1; i <= 10; ++i) {
        IRMSWindow::Push(w, 1.0);
        ASSERT_DOUBLE_EQ(w.currentMean.load(), i / 10.0);
    }
    for (int i = 0; i < 5; ++i)
        IRMSWindow::Push(w, 1.0);
    EXPECT_DOUBLE_EQ(w.currentMean.load(), 1.1);
    int32_t blocks = 0;
    for (int i = 15; i < 3000; ++i) {
        IRMSWindow::Push(w, 0.0);
        blocks += w.blockComplete;
        if (i == 999) {
            EXPECT_EQ(w.blockComplete, 1);
        }
    }
    EXPECT_EQ(blocks, 3);
    EXPECT_DOUBLE_EQ(w.currentMean.load(), 0.0);
    EXPECT_DOUBLE_EQ(w.maximumMean.load(), 1.1);
}

struct WindowCase {
    double ms;
    bool changes;
};

class SetWindowTest : public ::testing::TestWithParam<WindowCase> {};

// Outside 10 .. 10000 ms, or at the current length, nothing changes and nothing is reset.
TEST_P(SetWindowTest, ChangesOnlyInsideRange) {
    auto m = MakeMeter(48000.0, IRMSMeter::kSum, 300.0);
    for (int i = 0; i < 20000; ++i)
        Feed(*m, 0.5, IRMSMeter::kStereo);
    const double mean = m->currentBlockMean.load();
    IRMSMeter::SetWindow(*m, GetParam().ms);
    if (GetParam().changes) {
        EXPECT_EQ(m->windowMs, GetParam().ms);
        EXPECT_EQ(m->w, static_cast<int32_t>(GetParam().ms * 48.0));
        EXPECT_EQ(m->longWindow.n, m->w);
        EXPECT_EQ(m->totalCount, 0);
        EXPECT_EQ(m->currentBlockMean.load(), 0.0);
    } else {
        EXPECT_EQ(m->windowMs, 300.0);
        EXPECT_EQ(m->w, 14400);
        EXPECT_EQ(m->totalCount, 20000);
        EXPECT_EQ(m->currentBlockMean.load(), mean);
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, SetWindowTest,
                         ::testing::Values(WindowCase{300.0, false}, WindowCase{9.99, false},
                                           WindowCase{10000.5, false}, WindowCase{-1.0, false},
                                           WindowCase{kNaN, false}, WindowCase{10.0, true},
                                           WindowCase{10000.0, true}, WindowCase{1000.0, true}));

void FeedAll(IRMSMeter& m, double x, uint8_t loudness) {
    IRMSMeter::ProcessBallistics(m, x, x, x, x, x, x, IRMSMeter::kSixChannels);
    IRMSMeter::ProcessPeak(m, x, x, x, x, x, x, 1.0, IRMSMeter::kSixChannels);
    IRMSMeter::Process(m, x, x, x, x, x, x, IRMSMeter::kSixChannels, loudness ? 2 : 0, loudness);
}

struct Readouts {
    double rms, rmsMax, integrated, peakMax, samplePeakMax, crest;
};

Readouts Read(const IRMSMeter& m) {
    return {IRMSMeter::GetRMS(m),           IRMSMeter::GetRMSMax(m),
            IRMSMeter::GetIntegrated(m, 1), IRMSMeter::GetPeakMax(m),
            IRMSMeter::GetSamplePeakMax(m), IRMSMeter::GetCrest(m)};
}

void ExpectSame(const Readouts& a, const Readouts& b) {
    EXPECT_EQ(a.rms, b.rms);
    EXPECT_EQ(a.rmsMax, b.rmsMax);
    EXPECT_EQ(a.integrated, b.integrated);
    EXPECT_EQ(a.peakMax, b.peakMax);
    EXPECT_EQ(a.samplePeakMax, b.samplePeakMax);
    EXPECT_EQ(a.crest, b.crest);
}

// NaN and infinite samples in either mode do not crash anything, and after Reset the engine
// measures exactly as a fresh one.
TEST(RMSMeter, NonFiniteInputThenResetMeasuresAfresh) {
    for (uint8_t loudness : {0, 1}) {
        SCOPED_TRACE(static_cast<int>(loudness));
        auto fresh = MakeMeter(48000.0, IRMSMeter::kAvg, 500.0);
        auto used = MakeMeter(48000.0, IRMSMeter::kAvg, 500.0);
        for (int i = 0; i < 30000; ++i)
            FeedAll(*used, i % 3 == 0 ? kNaN : std::numeric_limits<double>::infinity(), loudness);
        Read(*used);
        IRMSMeter::Reset(*used);
        for (int64_t n = 0; n < 48000; ++n) {
            FeedAll(*fresh, 0.5 * Sine(n), loudness);
            FeedAll(*used, 0.5 * Sine(n), loudness);
        }
        const Readouts r = Read(*used);
        ExpectSame(r, Read(*fresh));
        EXPECT_TRUE(std::isfinite(r.rms) && r.rms > -144.0);
        EXPECT_TRUE(std::isfinite(r.integrated) && r.integrated > -144.0);
    }
}

TEST(RMSMeter, ResetClearsMeasurementsButKeepsSettings) {
    auto m = MakeMeter(48000.0, IRMSMeter::kAes17);
    for (int64_t n = 0; n < 48000; ++n)
        FeedAll(*m, Sine(n), 0);
    IRMSMeter::Reset(*m);
    EXPECT_EQ(IRMSMeter::GetRMS(*m), -144.0 + 3.0103);
    EXPECT_EQ(IRMSMeter::GetRMSMax(*m), -144.0 + 3.0103);
    EXPECT_EQ(IRMSMeter::GetPeakMax(*m), -144.0);
    EXPECT_EQ(IRMSMeter::GetSamplePeakMax(*m), -144.0);
    EXPECT_EQ(m->ballistics[0].maximum.load(), 0.0);
    EXPECT_EQ(m->windowMs, 600.0);
    EXPECT_EQ(m->mode.load(), IRMSMeter::kAes17);
    EXPECT_EQ(m->rmsOffset.load(), 3.0103);
}

TEST(RMSMeter, InitDerivesSizesAndSmoothing) {
    auto m = MakeMeter(48000.0);
    EXPECT_EQ(m->capacity, 480000);
    EXPECT_EQ(m->momentary.n, 9600);
    EXPECT_EQ(m->momentary.step, 4800);
    EXPECT_DOUBLE_EQ(m->smoothingRelease, 0.5274997063702618);
    EXPECT_EQ(m->smoothingAttack, 0.0);
    auto fresh = std::make_unique<IRMSMeter>();
    IRMSMeter::Init(*fresh, 10.0, 10000.0, 44100.0);
    EXPECT_EQ(fresh->windowMs, 10.0);
    EXPECT_EQ(fresh->w, 441);
    EXPECT_EQ(fresh->longWindow.n, 132300);
    EXPECT_EQ(fresh->integrator.integratedLevel.load(), -144.0);
}

class RmsFramesTest : public ::testing::TestWithParam<RmsRunCase> {};

TEST_P(RmsFramesTest, MatchTheCallsSampleBySample) { ExpectRmsFramesMatchSamples(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Configs, RmsFramesTest,
    ::testing::Values(
        RmsRunCase{IRMSMeter::kStereo, IRMSMeter::kClassOther, 0, 1.0, IRMSMeter::kSum, 48000.0},
        RmsRunCase{IRMSMeter::kLeft, IRMSMeter::kClassOther, 0, 0.0, IRMSMeter::kAvg, 48000.0},
        RmsRunCase{IRMSMeter::kRight, IRMSMeter::kClassBs1770, 0, 1.0, IRMSMeter::kAes17, 44100.0},
        RmsRunCase{IRMSMeter::kFourChannels, IRMSMeter::kClassLeqM, 1, 1.0, IRMSMeter::kSum,
                   48000.0},
        RmsRunCase{IRMSMeter::kSixChannels, IRMSMeter::kClassBs1770, 0, 1.0, IRMSMeter::kAvg,
                   96000.0},
        RmsRunCase{IRMSMeter::kSixChannels, IRMSMeter::kClassLeqM, 1, 1.0, IRMSMeter::kSum,
                   48000.0},
        RmsRunCase{7, IRMSMeter::kClassOther, 0, 1.0, IRMSMeter::kSum, 48000.0},
        RmsRunCase{7, IRMSMeter::kClassLeqM, 1, 1.0, IRMSMeter::kSum, 48000.0}));

TEST(RMSMeter, ProcessingNeverAllocates) {
    auto m = MakeMeter(48000.0);
    IWeightingFilter bank[6];
    for (IWeightingFilter& f : bank)
        IWeightingFilter::Init(f, IWeightingFilter::kLeqM, 48000.0);
    testsupport::AllocationCounter allocations;
    for (int64_t n = 0; n < 20000; ++n) {
        const double x = Sine(n);
        double y[6];
        for (int c = 0; c < 6; ++c)
            y[c] = IWeightingFilter::Process(bank[c], x);
        IRMSMeter::ProcessBallistics(*m, x, x, x, x, x, x, IRMSMeter::kSixChannels);
        IRMSMeter::ProcessPeak(*m, x, x, x, x, x, x, 1.0, IRMSMeter::kSixChannels);
        IRMSMeter::Process(*m, y[0], y[1], y[2], y[3], y[4], y[5], IRMSMeter::kSixChannels,
                           RmsWeightingClass(IWeightingFilter::kLeqM), n % 2);
    }
    EXPECT_EQ(allocations.Count(), 0u);
}

} // namespace
