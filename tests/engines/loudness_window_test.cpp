/*
 * Checks a sliding power window from its sizes through its block means to the rounded read-outs.
 * The tests push values one at a time and look at the window's fields: a mean is published once
 * per step, and the loudness is derived from the stored mean. Init has to come first because it
 * sizes the ring; Reset then empties the window without allocating.
 */
#include "engines/loudness_window.h"

#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct WindowCase {
    double sampleRate;
    double lengthMs;
    double overlap;
    int32_t n;
    int32_t step;
};

class WindowSizeTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(WindowSizeTest, LengthAndStepTruncate) {
    const WindowCase& c = GetParam();
    ILoudnessWindow w;
    ILoudnessWindow::Init(w, c.lengthMs, c.overlap, c.sampleRate);
    EXPECT_EQ(w.n, c.n);
    EXPECT_EQ(w.step, c.step);
    EXPECT_EQ(static_cast<int32_t>(w.ring.size()), c.n);
    // The first block completes after `step` pushes, not earlier.
    for (int32_t i = 0; i < c.step - 1; ++i)
        ILoudnessWindow::PushValue(w, 1.0);
    EXPECT_EQ(w.hasBlock.load(), 0);
    ILoudnessWindow::PushValue(w, 1.0);
    EXPECT_EQ(w.blockComplete, 1);
    EXPECT_EQ(w.hasBlock.load(), 1);
}

// Lies a hair above 29/30, so one minus it falls just short of 1/30. For 144000 samples the step
// therefore truncates to 4799 instead of 4800, while an overlap of 0.75 is exact: 19200 * 0.25 =
// 4800.
constexpr double kShortOverlap = 0.9666666666666667;
INSTANTIATE_TEST_SUITE_P(Windows, WindowSizeTest,
                         ::testing::Values(WindowCase{48000.0, 400.0, 0.75, 19200, 4800},
                                           WindowCase{48000.0, 3000.0, kShortOverlap, 144000, 4799},
                                           WindowCase{44100.0, 400.0, 0.75, 17640, 4410},
                                           WindowCase{44100.0, 3000.0, kShortOverlap, 132300, 4409},
                                           WindowCase{96000.0, 3000.0, kShortOverlap, 288000, 9599},
                                           WindowCase{22050.0, 400.0, 0.75, 8820, 2205},
                                           WindowCase{192000.0, 400.0, 0.75, 76800, 19200}));

TEST(LoudnessWindow, BlockMeansDivideByTheFullLengthAndTrackTheMaximum) {
    ILoudnessWindow w;
    ILoudnessWindow::Init(w, 4.0, 0.5, 1000.0); // n 4, step 2
    ASSERT_EQ(w.n, 4);
    ASSERT_EQ(w.step, 2);
    const double values[] = {1, 1, 1, 1, 0, 0};
    std::vector<double> means;
    for (double v : values) {
        ILoudnessWindow::PushValue(w, v);
        // The flag describes the latest push only, so it is read after each one; here blocks end
        // at pushes 2, 4 and 6.
        if (w.blockComplete)
            means.push_back(w.currentMean.load());
    }
    // The divisor is 4 even while the window is filling: 2/4, then 4/4, then 2/4 once two zeros
    // have replaced two of the ones.
    EXPECT_EQ(means, (std::vector<double>{0.5, 1.0, 0.5}));
    EXPECT_EQ(w.maximumMean.load(), 1.0);
    EXPECT_EQ(w.full.load(), 1);
}

struct WeightCase {
    int32_t layout;
    double weights[6];
};

class WindowWeightTest : public ::testing::TestWithParam<WeightCase> {};

TEST_P(WindowWeightTest, ChannelWeightsFollowTheLayout) {
    const WeightCase& c = GetParam();
    for (int ch = 0; ch < 6; ++ch) {
        double x[6] = {};
        x[ch] = 0.5;
        // 0.5 squares to exactly 0.25 and the silent channels add nothing, so the weight can be
        // compared without a tolerance.
        EXPECT_EQ(ILoudnessWindow::WeightedPower(x[0], x[1], x[2], x[3], x[4], x[5], c.layout),
                  0.25 * c.weights[ch])
            << "layout " << c.layout << " channel " << ch;
    }
}

// A channel's weight depends on the layout as well as its position: the fifth weighs 0 in layout 3
// but 1.41 in layout 4, where the fourth weighs 0.
INSTANTIATE_TEST_SUITE_P(Layouts, WindowWeightTest,
                         ::testing::Values(WeightCase{0, {1, 1, 1, 1, 1, 1}},
                                           WeightCase{1, {1, 1, 1, 1, 1, 1}},
                                           WeightCase{2, {1, 1, 1.41, 1.41, 1, 1}},
                                           WeightCase{3, {1, 1, 1.41, 1.41, 0, 1}},
                                           WeightCase{4, {1, 1, 1, 0, 1.41, 1.41}},
                                           WeightCase{7, {1, 1, 1, 1, 1, 1}}));

TEST(LoudnessWindow, ReadOutsRoundToOneDecimalWithSilenceAtMinus144) {
    ILoudnessWindow w;
    ILoudnessWindow::Init(w, 4.0, 0.5, 1000.0);
    EXPECT_EQ(ILoudnessWindow::GetLoudness(w), -144.0);
    // Before rounding the level is -0.691 + 10 log10(mean): 1.0 gives -0.691 and 0.01 gives
    // -20.691. The two tiny means lie on either side of the floor, near -144.0006 and -143.97, and
    // both read -144.0.
    const double cases[][2] = {
        {0.0, -144.0}, {1.0, -0.7}, {4.667e-15, -144.0}, {4.7e-15, -144.0}, {0.01, -20.7}};
    for (const auto& c : cases) {
        w.currentMean.store(c[0]);
        w.maximumMean.store(c[0]);
        EXPECT_EQ(ILoudnessWindow::GetLoudness(w), c[1]) << c[0];
        EXPECT_EQ(ILoudnessWindow::GetMaxLoudness(w), c[1]) << c[0];
    }
}

TEST(LoudnessWindow, ResetEmptiesAfterNonFiniteInput) {
    ILoudnessWindow w;
    ILoudnessWindow::Init(w, 4.0, 0.5, 1000.0);
    // A running sum cannot lose a NaN by subtraction, so the ten ones that follow push the bad
    // values out of the ring but do not repair the sum. Reset has to clear both.
    ILoudnessWindow::PushValue(w, std::numeric_limits<double>::infinity());
    ILoudnessWindow::PushValue(w, std::numeric_limits<double>::quiet_NaN());
    for (int i = 0; i < 10; ++i)
        ILoudnessWindow::PushValue(w, 1.0);
    testsupport::AllocationCounter allocations;
    ILoudnessWindow::Reset(w);
    EXPECT_EQ(w.hasBlock.load(), 0);
    EXPECT_EQ(w.full.load(), 0);
    for (int i = 0; i < 4; ++i)
        ILoudnessWindow::Push(w, 1.0, 0, 0, 0, 0, 0, 1);
    EXPECT_EQ(allocations.Count(), 0u);
    EXPECT_EQ(w.currentMean.load(), 1.0);
}

} // namespace
