/*
 * Feeds block mean squares to the gated integrator and the loudness range and checks the levels
 * they publish after each push. `MeanSquareFor` turns a level into the smallest input that reaches
 * it, which lets the tests land exactly on a gate or a histogram bin. Each object goes through
 * `Init` before the first `Push`, and `Reset` empties it for further use. Fixed sequences cover
 * the gates, the full ring and bad input, and a random one compares the integrator with
 * `PlainGate`.
 */
#include "engines/gated_integrator.h"
#include "engines/loudness_level.h"
#include "engines/loudness_range.h"
#include "plain_gate.h"

#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// The smallest mean square whose level reaches `levelLufs`, so level tests sit exactly on
// their boundary.
double MeanSquareFor(double levelLufs) {
    // Inverts the level formula; 4.342944819 is 10 / ln 10. For -70 LUFS this gives about 1.17e-7.
    // Rounding can leave the estimate a few steps off, so the loops below correct it: the first
    // climbs until the level is reached, the second goes down while the next lower double still
    // reaches it. The level must be below about -0.69 LUFS, because the climb ends at 1.0.
    double m = std::exp((levelLufs + 0.691) / 4.342944819);
    while (LevelFromMeanSquare(m) < levelLufs)
        m = std::nextafter(m, 1.0);
    while (LevelFromMeanSquare(std::nextafter(m, 0.0)) >= levelLufs)
        m = std::nextafter(m, 0.0);
    return m;
}

TEST(GatedIntegrator, StaysAtMinus141UntilABlockPassesTheAbsoluteGate) {
    IGatedIntegrator g;
    IGatedIntegrator::Init(g, 36000);
    const double gateEdge = MeanSquareFor(-70.0);
    IGatedIntegrator::Push(g, 0.0);
    // One representable step below the edge, the loudest block that must still be dropped.
    IGatedIntegrator::Push(g, std::nextafter(gateEdge, 0.0));
    EXPECT_EQ(g.integratedLevel.load(), -141.0);
    EXPECT_EQ(g.ungatedLevel.load(), -141.0);
    EXPECT_FALSE(IGatedIntegrator::HasBlock(g));
    IGatedIntegrator::Push(g, gateEdge); // the gate test is >=
    EXPECT_TRUE(IGatedIntegrator::HasBlock(g));
    // Three blocks were pushed but only the last was stored: dropped blocks take no place in the
    // ring.
    EXPECT_EQ(g.position.load(), 1);
    EXPECT_NEAR(g.integratedLevel.load(), -70.0, 1e-9);
}

TEST(GatedIntegrator, RelativeGateDropsBlocksTenLuBelowTheUngatedMean) {
    IGatedIntegrator g;
    IGatedIntegrator::Init(g, 36000);
    IGatedIntegrator::Push(g, MeanSquareFor(-23.0));
    EXPECT_NEAR(g.integratedLevel.load(), -23.0, 1e-9);
    for (int i = 0; i < 10; ++i) {
        IGatedIntegrator::Push(g, MeanSquareFor(-20.0));
        IGatedIntegrator::Push(g, MeanSquareFor(-40.0));
    }
    // The ungated mean is near -23.0, the threshold near -33.0: the -40 blocks drop out, the
    // -23 block stays.
    const double expected =
        LevelFromMeanSquare((MeanSquareFor(-23.0) + 10 * MeanSquareFor(-20.0)) / 11.0);
    // The ten -20 blocks and the -23 block average to about -20.2 LUFS. Had the -40 blocks stayed
    // in, the result would be near -23.0.
    EXPECT_NEAR(g.integratedLevel.load(), expected, 1e-12);
    // Ungated refers to the relative gate only. The mean covers all 21 blocks, each of which
    // passed the absolute gate.
    const double ungated = LevelFromMeanSquare(
        (MeanSquareFor(-23.0) + 10 * MeanSquareFor(-20.0) + 10 * MeanSquareFor(-40.0)) / 21.0);
    EXPECT_NEAR(g.ungatedLevel.load(), ungated, 1e-12);
}

TEST(GatedIntegrator, OldestBlockLeavesWhenTheRingIsFull) {
    for (int32_t capacity : {4, 36000}) {
        IGatedIntegrator g;
        IGatedIntegrator::Init(g, capacity);
        IGatedIntegrator::Push(g, MeanSquareFor(-30.0));
        // Starts at 1 because the -30 block already holds the first place. The loop fills the ring
        // exactly, so the position wraps to 0, where the oldest block lies.
        for (int32_t i = 1; i < capacity; ++i)
            IGatedIntegrator::Push(g, MeanSquareFor(-20.0));
        EXPECT_EQ(g.full.load(), 1);
        EXPECT_EQ(g.position.load(), 0);
        // The -30 block pulls the mean slightly below -20, so the threshold falls slightly below
        // -30 and the block passes. With 36000 blocks the margin is only about 0.0001 LU.
        EXPECT_LT(g.integratedLevel.load(), -20.0); // the -30 block still counts
        IGatedIntegrator::Push(g, MeanSquareFor(-20.0));
        EXPECT_NEAR(g.integratedLevel.load(), -20.0, 1e-9) << "capacity " << capacity;
        EXPECT_EQ(g.position.load(), 1);
    }
}

TEST(GatedIntegrator, ResetAfterNonFiniteBlocksBringsMeasuringBack) {
    IGatedIntegrator g;
    IGatedIntegrator::Init(g, 8);
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(), -1.0};
    // 20 pushes exceed the capacity of 8, so bad blocks would go right round the ring if they were
    // stored.
    for (int i = 0; i < 20; ++i)
        IGatedIntegrator::Push(g, bad[i % 3]);
    // Counts from here, so both `Reset` and the first push after it must do without heap
    // allocation.
    testsupport::AllocationCounter allocations;
    IGatedIntegrator::Reset(g);
    EXPECT_EQ(g.integratedLevel.load(), -141.0);
    IGatedIntegrator::Push(g, MeanSquareFor(-23.0));
    EXPECT_EQ(allocations.Count(), 0u);
    EXPECT_NEAR(g.integratedLevel.load(), -23.0, 1e-9);
}

// Levels that repeat (many blocks share one level) and levels that vary, around and below both
// gates, over a ring that wraps several times and ends in a part-filled chunk.
TEST(GatedIntegrator, GatesTheSameBlocksAsAPlainPassOverTheRing) {
    const uint32_t seed = 2718;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> level(-85.0, -5.0);
    std::uniform_int_distribution<int> pick(0, 3);
    // -33 lies exactly 10 LU below -23, so small shifts of the mean move the relative gate across
    // a level that many blocks share.
    const double repeated[] = {MeanSquareFor(-23.0), MeanSquareFor(-33.0), MeanSquareFor(-40.0)};
    for (int32_t capacity : {1, 700, 1300}) {
        IGatedIntegrator g;
        IGatedIntegrator::Init(g, capacity);
        PlainGate plain(static_cast<size_t>(capacity), -70.0, -10.0);
        for (int i = 0; i < 4000; ++i) {
            const int k = pick(rng);
            // Stretches of loud and of quiet programme move the relative gate across the
            // repeated levels.
            const double shift = (i / 500) % 2 == 0 ? 0.0 : -15.0;
            // Three draws in four take a repeated level. In the quiet stretches the random levels
            // run from -100 to -20, so more of them fall below the absolute gate.
            const double m = k < 3 ? repeated[k] : MeanSquareFor(level(rng) + shift);
            const double expected = plain.Push(m);
            IGatedIntegrator::Push(g, m);
            // 1e-12 relative in the mean square is 4.3e-12 LU.
            ASSERT_NEAR(g.integratedLevel.load(), expected, 5e-12)
                << "capacity " << capacity << ", block " << i << ", seed " << seed;
        }
    }
}

TEST(LoudnessRange, AlternatingBlocksGiveTenLu) {
    ILoudnessRange r;
    ILoudnessRange::Init(r, 36000, -70.0, -20.0, 10.0, 95.0);
    for (int i = 0; i < 100; ++i)
        ILoudnessRange::Push(r, MeanSquareFor(i % 2 == 0 ? -30.0 : -20.0));
    // Half the blocks at -30 and half at -20 average to -22.6 LUFS, and the gate lies 20 LU lower,
    // so all of them count. The 10th percentile then falls among the -30 blocks and the 95th among
    // the -20 blocks, a range of 10.
    EXPECT_NEAR(r.meanLevel.load(), -22.6, 0.05);
    EXPECT_NEAR(r.relativeThreshold.load(), -42.6, 0.05);
    EXPECT_EQ(r.lowLevel.load(), -30.0);
    EXPECT_EQ(r.highLevel.load(), -20.0);
    EXPECT_EQ(r.lra.load(), 10.0);
}

TEST(LoudnessRange, RelativeGateChoosesWhichBlocksCount) {
    struct Case {
        double relativeGate;
        double lra;
    };
    // The mean is about -23, so a relative gate of -20 sets the threshold near -43 and drops the
    // -60 blocks, leaving a single level and a range of 0. Without that gate both levels count and
    // the range is 40.
    for (const Case c : {Case{-20.0, 0.0}, Case{ILoudnessRange::kNoRelativeGate, 40.0}}) {
        ILoudnessRange r;
        ILoudnessRange::Init(r, 36000, -70.0, c.relativeGate, 10.0, 95.0);
        for (int i = 0; i < 100; ++i)
            ILoudnessRange::Push(r, MeanSquareFor(i % 2 == 0 ? -60.0 : -20.0));
        EXPECT_EQ(r.lra.load(), c.lra) << "relative gate " << c.relativeGate;
    }
}

TEST(LoudnessRange, GateAtExactlyMinus70StoresBinZeroAndQuietBlocksKeepTheResult) {
    ILoudnessRange r;
    ILoudnessRange::Init(r, 36000, -70.0, -20.0, 10.0, 95.0);
    ILoudnessRange::Push(r, MeanSquareFor(-23.0));
    EXPECT_EQ(r.lra.load(), 0.0);
    ILoudnessRange::Push(r, MeanSquareFor(-70.0));
    EXPECT_EQ(r.histogram[0], 1);
    EXPECT_EQ(r.position.load(), 2);
    const double lra = r.lra.load();
    ILoudnessRange::Push(r, std::nextafter(MeanSquareFor(-70.0), 0.0));
    ILoudnessRange::Push(r, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(r.position.load(), 2);
    // The dropped blocks leave the threshold at -144 but keep the last range, so the two values
    // need not belong to the same moment.
    EXPECT_EQ(r.relativeThreshold.load(), -144.0);
    EXPECT_EQ(r.lra.load(), lra);
    ILoudnessRange::Push(r, 1e6); // +59 LUFS falls into the top bin
    // Bins are 0.1 LU wide from -70 up, so bin 1000 stands for +30 LUFS. A level of +59 would land
    // near bin 1293 and is held at the top one.
    EXPECT_EQ(r.histogram[1000], 1);
}

TEST(LoudnessRange, OldestBlockLeavesAfterCapacityBlocks) {
    ILoudnessRange r;
    ILoudnessRange::Init(r, 36000, -70.0, -20.0, 10.0, 95.0);
    ILoudnessRange::Push(r, MeanSquareFor(-30.0));
    for (int i = 1; i < 36000; ++i)
        ILoudnessRange::Push(r, MeanSquareFor(-20.0));
    EXPECT_EQ(r.full.load(), 1);
    // -30 LUFS is 40 LU above the bottom, hence bin 400, and -20 LUFS is bin 500.
    EXPECT_EQ(r.histogram[400], 1);
    ILoudnessRange::Push(r, MeanSquareFor(-20.0));
    // Overwriting the oldest block must also take it out of its bin, or the histogram would count
    // more blocks than the ring holds.
    EXPECT_EQ(r.histogram[400], 0);
    EXPECT_EQ(r.histogram[500], 36000);
    EXPECT_EQ(r.lra.load(), 0.0);
    testsupport::AllocationCounter allocations;
    ILoudnessRange::Reset(r);
    EXPECT_EQ(allocations.Count(), 0u);
    // An empty range reads -144, unlike the integrator, whose empty reading is -141.
    EXPECT_EQ(r.lra.load(), -144.0);
    EXPECT_FALSE(ILoudnessRange::HasBlock(r));
}

} // namespace
