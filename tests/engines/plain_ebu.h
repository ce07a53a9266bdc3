/*
 * Each sample passes a shelf and a high-pass per channel, then enters two windows as weighted
 * power; finished blocks go on to the integrator and the range. The check drives three meters with
 * the same input: one engine sample by sample, one engine in runs of frames, and the plain
 * assembly. Comparisons are exact, so a change in the order of the floating-point operations can
 * already fail them.
 */
#pragma once

// The EBU engine assembled the plain way from its building blocks, one channel after another,
// and a check that an engine build gives the same numbers sample for sample.

#include "engines/analog_prototype_section.h"
#include "engines/ebu_meter.h"
#include "engines/gated_integrator.h"
#include "engines/loudness_range.h"
#include "engines/loudness_window.h"
#include "engines/true_peak_detector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

// The filter sections run with their own step, which divides by a0.
struct PlainEbu {
    // One section and one detector per channel, because each carries its own filter state from
    // sample to sample.
    IAnalogPrototypeSection shelf[6], highPass[6];
    ITruePeakDetector truePeak[6];
    ILoudnessWindow momentary, shortTerm;
    IGatedIntegrator integrator;
    ILoudnessRange range;

    explicit PlainEbu(double fs) {
        for (int c = 0; c < 6; ++c) {
            IAnalogPrototypeSection::DesignKShelf(shelf[c], fs);
            IAnalogPrototypeSection::DesignKHighPass(highPass[c], fs);
            ITruePeakDetector::Init(truePeak[c], fs);
        }
        // Lengths, overlaps and gates have to match those the engine sets up for itself, or the
        // comparisons fail even with equal processing.
        ILoudnessWindow::Init(momentary, 400.0, 0.75, fs);
        ILoudnessWindow::Init(shortTerm, 3000.0, 0.9666666666666667, fs);
        IGatedIntegrator::Init(integrator, 36000);
        ILoudnessRange::Init(range, 36000, -70.0, -20.0, 10.0, 95.0);
    }

    // Overwrites x with the weighted samples, so a caller that still needs the input has to copy
    // it first.
    void Process(double (&x)[6], int32_t layout) {
        const int used = layout == 0 ? 1 : layout == 1 ? 2 : layout == 2 ? 4 : layout == 3 ? 5 : 6;
        for (int c = used; c < 6; ++c)
            x[c] = 0.0;
        // More channels are filtered than the layout uses. With layout 1, channels 2 and 3 are
        // zeroed above but still run, so the tail of an earlier layout decays into the power,
        // while channels 4 and 5 stand still and keep their state. Layout -1 counts as six used
        // channels, yet only the first two are filtered; the rest go in as they are.
        for (int c = 0; c < 6; ++c)
            if (c < 2 || (c < 4 && layout > 0) || (c == 4 && layout > 1) || (c == 5 && layout > 2))
                x[c] = IAnalogPrototypeSection::Run(
                    highPass[c], IAnalogPrototypeSection::Run(shelf[c], x[c], 1e-25), 1e-25);
        ILoudnessWindow::Push(momentary, x[0], x[1], x[2], x[3], x[4], x[5], layout);
        ILoudnessWindow::Push(shortTerm, x[0], x[1], x[2], x[3], x[4], x[5], layout);
        // The integrator takes momentary blocks even before that window has filled. The range
        // waits for a full short-term window, since a partly filled one is still divided by its
        // whole length and reads low.
        if (momentary.blockComplete)
            IGatedIntegrator::Push(integrator, momentary.currentMean.load());
        if (shortTerm.full.load() && shortTerm.blockComplete)
            ILoudnessRange::Push(range, shortTerm.currentMean.load());
    }
};

// Feeds random input through every layout, switching without a reset so that idle channels
// keep their state, and compares the per-sample calls with the plain assembly and the
// run-of-frames entry with both.
inline void ExpectEngineMatchesItsParts() {
    // A fixed seed, repeated in the failure messages, makes a mismatch reproducible.
    const uint32_t seed = 77;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> dist(-0.5, 0.5);
    for (double fs : {44100.0, 96000.0}) {
        auto m = std::make_unique<IEBUMeter>();
        IEBUMeter::Init(*m, fs);
        auto runs = std::make_unique<IEBUMeter>();
        IEBUMeter::Init(*runs, fs);
        PlainEbu plain(fs);
        std::vector<double> buffers[6];
        // Every layout in turn, switching without a reset, so that idle channels keep state.
        const int32_t layouts[] = {4, 0, 2, 1, 3, 4, -1, 7};
        // 12000 samples are no multiple of the momentary step, 4410 at 44.1 kHz and 9600 at 96
        // kHz, so blocks also span layout changes and calls to ProcessFrames.
        for (int32_t layout : layouts) {
            for (auto& b : buffers)
                b.assign(12000, 0.0);
            for (int i = 0; i < 12000; ++i) {
                double x[6];
                for (int c = 0; c < 6; ++c)
                    buffers[c][i] = x[c] = dist(rng);
                IEBUMeter::ProcessPeak(*m, x[0], x[1], x[2], x[3], x[4], x[5], layout, 1);
                IEBUMeter::Process(*m, x[0], x[1], x[2], x[3], x[4], x[5], layout, 1);
                // Counts the channels whose true peak is compared. Unlike the count in
                // PlainEbu::Process, it is 1 for layout -1.
                const int active = layout > 3   ? 6
                                   : layout > 2 ? 5
                                   : layout > 1 ? 4
                                   : layout > 0 ? 2
                                                : 1;
                // The detectors need the unweighted samples, which plain.Process is about to
                // replace.
                double peakIn[6];
                std::copy(std::begin(x), std::end(x), peakIn);
                plain.Process(x, layout);
                for (int c = 0; c < active; ++c) {
                    ITruePeakDetector::Process(plain.truePeak[c], peakIn[c]);
                    ASSERT_EQ(m->truePeak[c].output, plain.truePeak[c].output)
                        << "seed " << seed << " layout " << layout << " channel " << c;
                }
                // The sum changes with every push, so a difference shows at the sample that causes
                // it and not only at the next block.
                ASSERT_EQ(m->momentary.runningSum, plain.momentary.runningSum)
                    << "seed " << seed << " fs " << fs << " layout " << layout << " sample " << i;
            }
            const double* in[6];
            for (int c = 0; c < 6; ++c)
                in[c] = buffers[c].data();
            // Replays the same 12000 samples in one call; the state left at the end must equal
            // that of the per-sample engine.
            IEBUMeter::ProcessFrames(*runs, in, 12000, layout, 1, 1);
            ASSERT_EQ(runs->momentary.runningSum, m->momentary.runningSum)
                << "seed " << seed << " fs " << fs << " layout " << layout;
            for (int c = 0; c < 6; ++c)
                ASSERT_EQ(runs->truePeak[c].output, m->truePeak[c].output) << "channel " << c;
        }
        EXPECT_EQ(runs->integrator.integratedLevel.load(), m->integrator.integratedLevel.load());
        EXPECT_EQ(runs->range.lra.load(), m->range.lra.load());
        EXPECT_EQ(m->integrator.integratedLevel.load(), plain.integrator.integratedLevel.load());
        EXPECT_EQ(m->range.lra.load(), plain.range.lra.load());
        EXPECT_EQ(m->shortTerm.maximumMean.load(), plain.shortTerm.maximumMean.load());
        EXPECT_EQ(GetTruePeakMax(*m), GetTruePeakMax(plain.truePeak));
    }
}
