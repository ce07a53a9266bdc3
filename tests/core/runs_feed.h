#pragma once

// Feeds the plug-in blocks of noise of odd sizes and the same samples, one by one, to a
// reference, for the tests that compare the plug-in's run-of-frames processing with the engines
// fed sample by sample.

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "plug_harness.h"

struct RunsFeed {
    int channels;      // of the bus
    uint32_t selected; // the channels the configuration measures, a bit each
    double gainDb;     // the type's gain, set on the plug-in
    bool sync;
    unsigned seed;
    double amplitude;
};

// 40 blocks; with sync on, the transport stands for the first 10 and then starts, which resets
// the measurement. sample(s, run) takes the gained, selected samples of one frame and whether
// the measurement runs; reset() is called where the transport starts; compare() at the end of
// the stopped stretch and after the last block.
template <class Sample, class Reset, class Compare>
void FeedRuns(PlugHarness& h, const RunsFeed& f, Sample&& sample, Reset&& reset,
              Compare&& compare) {
    std::mt19937 random(f.seed);
    std::uniform_real_distribution<double> noise(-f.amplitude, f.amplitude);
    const double gain = std::exp(f.gainDb * 0.11512925464970228);
    const int blockSizes[] = {1000, 37, 513, 256, 2048, 1, 4800};
    bool running = false;
    for (int b = 0; b < 40; ++b) {
        const int n = blockSizes[b % 7];
        const bool transport = b >= 10;
        iplug::ITimeInfo time;
        time.mTransportIsRunning = transport;
        std::vector<std::vector<double>> audio(static_cast<size_t>(f.channels),
                                               std::vector<double>(static_cast<size_t>(n)));
        for (auto& channel : audio)
            for (double& x : channel)
                x = noise(random);

        bool run = true;
        if (f.sync) {
            if (transport && !running)
                reset();
            running = transport;
            run = running;
        }
        for (int i = 0; i < n; ++i) {
            double s[6] = {};
            for (int k = 0; k < f.channels; ++k)
                if (f.selected & (1u << k))
                    s[k] = audio[static_cast<size_t>(k)][static_cast<size_t>(i)] * gain;
            sample(s, run);
        }
        ASSERT_EQ(h.Process(audio, nullptr, time), iplug::HostSide::kOk);
        if (b == 9) // the end of the stopped stretch when sync is on
            compare();
    }
    compare();
}
