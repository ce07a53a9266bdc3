#pragma once

#include <cmath>
#include <random>
#include <vector>

// Programme-like material for the meter benchmarks: a few partials with a slow level
// envelope plus noise, different on every channel, peaking near -6 dBFS. The seed is fixed, so
// every case and every peer measures the same samples.
inline std::vector<std::vector<double>> MakeProgrammeSignal(int channels, int frames,
                                                            double sampleRate) {
    std::vector<std::vector<double>> planar(static_cast<size_t>(channels));
    std::mt19937 rng(20270101);
    std::normal_distribution<double> noise(0.0, 0.02);
    for (int c = 0; c < channels; ++c) {
        auto& x = planar[static_cast<size_t>(c)];
        x.resize(static_cast<size_t>(frames));
        for (int i = 0; i < frames; ++i) {
            const double t = i / sampleRate;
            const double envelope = 0.5 + 0.4 * std::sin(2.0 * M_PI * 0.3 * t + c);
            const double tone = 0.3 * std::sin(2.0 * M_PI * (220.0 + 55.0 * c) * t) +
                                0.15 * std::sin(2.0 * M_PI * 3520.0 * t + c);
            x[static_cast<size_t>(i)] = envelope * tone + noise(rng);
        }
    }
    return planar;
}

// The programme signal on the first `channels` of the six engine inputs and silence on the rest,
// for the engines that take all six inputs on every sample.
inline std::vector<std::vector<double>> MakeSixInputSignal(int channels, int frames,
                                                           double sampleRate) {
    std::vector<std::vector<double>> in = MakeProgrammeSignal(channels, frames, sampleRate);
    in.resize(6, std::vector<double>(static_cast<size_t>(frames), 0.0));
    return in;
}
