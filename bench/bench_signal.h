#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

// Programme-like material for the meter benchmarks: a few partials with a slow level envelope
// plus noise, different on every channel, under a level that steps every 15 s through 0, -6,
// -12 and -3 dB, peaking near -6 dBFS. The seeds are fixed, so every case and every peer
// measures the same samples. It is produced in runs of frames, so that files of hours need no
// more memory than a run.
class ProgrammeSignal {
public:
    ProgrammeSignal(int channels, double sampleRate)
        : mChannels(channels), mSampleRate(sampleRate) {
        for (int c = 0; c < channels; ++c)
            mNoise.push_back({std::mt19937(20270101u + static_cast<uint32_t>(c)),
                              std::normal_distribution<double>(0.0, 0.02)});
    }

    int Channels() const { return mChannels; }

    // The next `frames` frames, channel c of frame i at out[i * channels + c].
    void NextInterleaved(double* out, int64_t frames) {
        for (int64_t i = 0; i < frames; ++i, ++mFrame) {
            const double t = static_cast<double>(mFrame) / mSampleRate;
            const double step = kStepGains[static_cast<int64_t>(t / kStepSeconds) % 4];
            for (int c = 0; c < mChannels; ++c) {
                const double envelope = 0.5 + 0.4 * std::sin(2.0 * M_PI * 0.3 * t + c);
                const double tone = 0.3 * std::sin(2.0 * M_PI * (220.0 + 55.0 * c) * t) +
                                    0.15 * std::sin(2.0 * M_PI * 3520.0 * t + c);
                Noise& n = mNoise[static_cast<size_t>(c)];
                out[i * mChannels + c] = step * (envelope * tone + n.distribution(n.rng));
            }
        }
    }

private:
    static constexpr double kStepSeconds = 15.0;
    static constexpr double kStepGains[4] = {1.0, 0.5011872336272722, 0.25118864315095796,
                                             0.7079457843841379}; // 0, -6, -12, -3 dB

    struct Noise {
        std::mt19937 rng;
        std::normal_distribution<double> distribution;
    };

    int mChannels;
    double mSampleRate;
    int64_t mFrame = 0;
    std::vector<Noise> mNoise;
};

// The first `frames` frames of the programme signal, one vector per channel.
inline std::vector<std::vector<double>> MakeProgrammeSignal(int channels, int frames,
                                                            double sampleRate) {
    ProgrammeSignal signal(channels, sampleRate);
    std::vector<double> interleaved(static_cast<size_t>(frames) * static_cast<size_t>(channels));
    signal.NextInterleaved(interleaved.data(), frames);
    std::vector<std::vector<double>> planar(static_cast<size_t>(channels),
                                            std::vector<double>(static_cast<size_t>(frames)));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            planar[static_cast<size_t>(c)][static_cast<size_t>(i)] =
                interleaved[static_cast<size_t>(i) * static_cast<size_t>(channels) +
                            static_cast<size_t>(c)];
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
