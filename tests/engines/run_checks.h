#pragma once

// Checks that the engines' run-of-frames entries give, bit for bit, what their calls per sample
// give; the tests run them against both builds of the engines' fast paths.

#include "engines/dial_meter.h"
#include "engines/rms_meter.h"
#include "engines/speech_detector.h"
#include "engines/weighting_filter.h"
#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace runchecks {

inline std::vector<double> Noise(uint32_t seed, size_t n) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> sample(-1.0, 1.0);
    std::vector<double> v(n);
    for (double& x : v)
        x = sample(rng);
    return v;
}

inline IWeightingFilter Bank(int32_t type, double fs) {
    IWeightingFilter f;
    IWeightingFilter::Init(f, type, fs);
    return f;
}

inline std::unique_ptr<IRMSMeter> Meter(double fs, int32_t mode) {
    auto m = std::make_unique<IRMSMeter>();
    IRMSMeter::Init(*m, 10.0, 10000.0, fs);
    IRMSMeter::ApplySettings(*m, mode, 300.0);
    return m;
}

// Six banks filtered side by side over runs of odd lengths give, bit for bit, what each bank
// gives sample by sample; banks outside the mask keep their state. Type 9 is unknown, and the
// last mask mixes two types.
inline void ExpectWeightingRunsMatchSamples(double fs) {
    const uint32_t seed = 21;
    std::vector<std::vector<double>> in(6);
    for (int c = 0; c < 6; ++c)
        in[static_cast<size_t>(c)] = Noise(seed + static_cast<uint32_t>(c), 700);
    in[2][100] = std::numeric_limits<double>::quiet_NaN();
    in[0][333] = -std::numeric_limits<double>::infinity();
    for (int32_t type : {0, 1, 2, 3, 4, 5, 6, 9}) {
        for (uint32_t mask : {0x03u, 0x01u, 0x02u, 0x0Fu, 0x3Fu, 0x32u}) {
            SCOPED_TRACE(testing::Message() << "type " << type << ", mask " << mask);
            IWeightingFilter runs[6];
            IWeightingFilter plain[6];
            for (int c = 0; c < 6; ++c) {
                const int32_t own = mask == 0x32u && c == 5 ? IWeightingFilter::kLeqM : type;
                runs[c] = Bank(own, fs);
                // Some history first, so that the state a run starts from matters.
                for (int i = 0; i < 50; ++i)
                    IWeightingFilter::Process(runs[c], 0.1 * (c + 1));
                plain[c] = runs[c];
            }
            std::vector<std::vector<double>> out(6, std::vector<double>(700, -1.0));
            const double* inPtr[6];
            double* outPtr[6];
            testsupport::AllocationCounter allocations;
            for (int start = 0, n = 1; start < 700; start += n, n = n * 3 % 257 + 1) {
                n = std::min(n, 700 - start);
                for (int c = 0; c < 6; ++c) {
                    inPtr[c] = in[static_cast<size_t>(c)].data() + start;
                    outPtr[c] = out[static_cast<size_t>(c)].data() + start;
                }
                IWeightingFilter::ProcessFrames(runs, mask, inPtr, outPtr, n);
            }
            EXPECT_EQ(allocations.Count(), 0u);
            for (int c = 0; c < 6; ++c) {
                if ((mask & (1u << c)) == 0) {
                    EXPECT_EQ(std::memcmp(&runs[c], &plain[c], sizeof plain[c]), 0) << c;
                    continue;
                }
                for (int i = 0; i < 700; ++i) {
                    const double expected =
                        IWeightingFilter::Process(plain[c], in[static_cast<size_t>(c)][i]);
                    const double got = out[static_cast<size_t>(c)][static_cast<size_t>(i)];
                    ASSERT_EQ(std::memcmp(&expected, &got, sizeof got), 0)
                        << "channel " << c << ", sample " << i << ", seed " << seed;
                }
            }
        }
    }
}

// Every read-out and every field a read-out or a later sample depends on.
inline void ExpectSameMeter(const IRMSMeter& a, const IRMSMeter& b, const char* where) {
    SCOPED_TRACE(where);
    EXPECT_EQ(IRMSMeter::GetRMS(a), IRMSMeter::GetRMS(b));
    EXPECT_EQ(IRMSMeter::GetRMSMax(a), IRMSMeter::GetRMSMax(b));
    EXPECT_EQ(IRMSMeter::GetIntegrated(a, 0), IRMSMeter::GetIntegrated(b, 0));
    EXPECT_EQ(IRMSMeter::GetPeakMax(a), IRMSMeter::GetPeakMax(b));
    EXPECT_EQ(IRMSMeter::GetSamplePeakMax(a), IRMSMeter::GetSamplePeakMax(b));
    EXPECT_EQ(IRMSMeter::GetCrest(a), IRMSMeter::GetCrest(b));
    EXPECT_EQ(a.currentBlockMean.load(), b.currentBlockMean.load());
    EXPECT_EQ(a.maximumBlockMean.load(), b.maximumBlockMean.load());
    EXPECT_EQ(a.longTermMean.load(), b.longTermMean.load());
    EXPECT_EQ(a.runningSum, b.runningSum);
    EXPECT_EQ(a.position, b.position);
    EXPECT_EQ(a.blockCounter, b.blockCounter);
    EXPECT_EQ(a.peak, b.peak);
    EXPECT_EQ(a.momentary.currentMean.load(), b.momentary.currentMean.load());
    EXPECT_EQ(a.longWindow.maximumMean.load(), b.longWindow.maximumMean.load());
    EXPECT_EQ(a.integrator.integratedLevel.load(), b.integrator.integratedLevel.load());
    EXPECT_EQ(a.smoothedValue, b.smoothedValue);
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(a.truePeak[c].runningMax.load(), b.truePeak[c].runningMax.load()) << c;
        EXPECT_EQ(a.truePeak[c].output, b.truePeak[c].output) << c;
        EXPECT_EQ(a.ballistics[c].maximum.load(), b.ballistics[c].maximum.load()) << c;
        EXPECT_EQ(a.ballistics[c].heldPeak.load(), b.ballistics[c].heldPeak.load()) << c;
        EXPECT_EQ(a.clip[c].envelope.load(), b.clip[c].envelope.load()) << c;
        EXPECT_EQ(a.clip[c].holdCounter, b.clip[c].holdCounter) << c;
    }
}

struct RmsRunCase {
    int32_t config; // 7 names no configuration
    int32_t weightingClass;
    uint8_t loudness;
    double truePeak;
    int32_t mode;
    double fs;
};

// Runs of odd lengths, some with the measurement standing still, over loud stretches that light
// the clip envelopes and samples that are not finite: the same results as the calls per sample.
inline void ExpectRmsFramesMatchSamples(const RmsRunCase& c) {
    const uint32_t seed = 4321;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> dist(-0.7, 0.7);
    std::vector<std::vector<double>> in(6, std::vector<double>(30000));
    for (int ch = 0; ch < 6; ++ch)
        for (size_t i = 0; i < in[0].size(); ++i)
            in[static_cast<size_t>(ch)][i] = dist(rng) * (i / 4000 % 3 == 1 ? 2.0 : 1.0);
    in[1][777] = std::numeric_limits<double>::quiet_NaN();
    in[0][5000] = std::numeric_limits<double>::infinity();
    auto runs = Meter(c.fs, c.mode);
    auto plain = Meter(c.fs, c.mode);
    const int lengths[] = {256, 1, 37, 300, 4, 1023, 100};
    for (size_t start = 0, k = 0; start < in[0].size(); ++k) {
        const int n = std::min<int>(lengths[k % 7], static_cast<int>(in[0].size() - start));
        const int32_t run = k % 5 == 3 ? 0 : 1;
        const double* x[6];
        for (int ch = 0; ch < 6; ++ch)
            x[ch] = in[static_cast<size_t>(ch)].data() + start;
        // The weighted samples differ from the inputs, so that a swap would show.
        std::vector<std::vector<double>> w(6, std::vector<double>(static_cast<size_t>(n)));
        const double* wp[6];
        for (int ch = 0; ch < 6; ++ch) {
            for (int i = 0; i < n; ++i)
                w[static_cast<size_t>(ch)][static_cast<size_t>(i)] = 0.5 * x[ch][i] + 0.01 * ch;
            wp[ch] = w[static_cast<size_t>(ch)].data();
        }
        IRMSMeter::ProcessFrames(*runs, x, wp, n, c.config, c.weightingClass, c.loudness,
                                 c.truePeak, run);
        for (int i = 0; i < n; ++i) {
            IRMSMeter::ProcessBallistics(*plain, x[0][i], x[1][i], x[2][i], x[3][i], x[4][i],
                                         x[5][i], c.config);
            if (run == 0)
                continue;
            IRMSMeter::ProcessPeak(*plain, x[0][i], x[1][i], x[2][i], x[3][i], x[4][i], x[5][i],
                                   c.truePeak, c.config);
            IRMSMeter::Process(*plain, wp[0][i], wp[1][i], wp[2][i], wp[3][i], wp[4][i], wp[5][i],
                               c.config, c.weightingClass, c.loudness);
        }
        start += static_cast<size_t>(n);
        if (k % 10 == 0)
            ExpectSameMeter(*runs, *plain, "during the runs");
    }
    ExpectSameMeter(*runs, *plain, "after the runs");
    EXPECT_GT(runs->clip[0].envelope.load() + runs->clip[1].envelope.load(), -1.0);
}

struct DialRunCase {
    int32_t layout; // -1 and 7 name no layout
    uint8_t truePeak;
    double fs;
    bool speech; // every frame is taken for speech
};

inline void ExpectSameDial(const IDIALMeter& a, const IDIALMeter& b, const char* where) {
    SCOPED_TRACE(where);
    EXPECT_EQ(IDIALMeter::GetIntegrated(a), IDIALMeter::GetIntegrated(b));
    EXPECT_EQ(a.speech.speechMean.load(), b.speech.speechMean.load());
    EXPECT_EQ(a.speech.frameCount.load(), b.speech.frameCount.load());
    EXPECT_EQ(a.speech.speechFrameCount.load(), b.speech.speechFrameCount.load());
    EXPECT_EQ(a.momentary.currentMean.load(), b.momentary.currentMean.load());
    EXPECT_EQ(a.momentary.maximumMean.load(), b.momentary.maximumMean.load());
    EXPECT_EQ(a.momentary.runningSum, b.momentary.runningSum);
    EXPECT_EQ(a.sWindow.currentMean.load(), b.sWindow.currentMean.load());
    EXPECT_EQ(a.sWindow.maximumMean.load(), b.sWindow.maximumMean.load());
    EXPECT_EQ(a.sWindow.full.load(), b.sWindow.full.load());
    EXPECT_EQ(a.sWindow.position, b.sWindow.position);
    EXPECT_EQ(a.loudnessRange.lra.load(), b.loudnessRange.lra.load());
    EXPECT_EQ(a.speechRange.lra.load(), b.speechRange.lra.load());
    EXPECT_EQ(a.frames.fillPosition, b.frames.fillPosition);
    EXPECT_EQ(a.frames.buffer, b.frames.buffer); // the downmix the detector takes
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(a.truePeak[c].runningMax.load(), b.truePeak[c].runningMax.load()) << c;
        EXPECT_EQ(a.ballistics[c].heldPeak.load(), b.ballistics[c].heldPeak.load()) << c;
        EXPECT_EQ(a.clip[c].envelope.load(), b.clip[c].envelope.load()) << c;
        EXPECT_EQ(a.highPass[c].y1, b.highPass[c].y1) << c;
        EXPECT_EQ(a.shelf[c].y2, b.shelf[c].y2) << c;
    }
}

// Runs of odd lengths, some with the measurement standing still, over loud and quiet stretches
// and samples that are not finite: the same results as ProcessPeak and Process per sample.
inline void ExpectDialFramesMatchSamples(const DialRunCase& c) {
    const uint32_t seed = 8765;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> dist(-0.8, 0.8);
    const size_t frames = static_cast<size_t>(c.fs * 3.0);
    std::vector<std::vector<double>> in(6, std::vector<double>(frames));
    for (int ch = 0; ch < 6; ++ch)
        for (size_t i = 0; i < frames; ++i)
            in[static_cast<size_t>(ch)][i] =
                dist(rng) * (i / 20000 % 3 == 1 ? 1.6 : (i / 20000 % 3 == 2 ? 0.01 : 1.0));
    in[1][4321] = std::numeric_limits<double>::quiet_NaN();
    in[0][9000] = -std::numeric_limits<double>::infinity();
    auto runs = std::make_unique<IDIALMeter>();
    auto plain = std::make_unique<IDIALMeter>();
    IDIALMeter::Init(*runs, c.fs, 1000.0);
    IDIALMeter::Init(*plain, c.fs, 1000.0);
    if (c.speech) {
        // The detector answers speech from now on: its classification never runs again.
        for (IDIALMeter* m : {runs.get(), plain.get()}) {
            m->speech.detector->decision = 1;
            m->speech.detector->passCounter = INT_MIN / 2;
        }
    }
    const int lengths[] = {256, 1, 37, 300, 4, 1023, 100, 4800};
    for (size_t start = 0, k = 0; start < frames; ++k) {
        const int n = std::min<int>(lengths[k % 8], static_cast<int>(frames - start));
        const int32_t run = k % 5 == 3 ? 0 : 1;
        const double* x[6];
        for (int ch = 0; ch < 6; ++ch)
            x[ch] = in[static_cast<size_t>(ch)].data() + start;
        // A missing input is silence.
        if (k % 4 == 1)
            x[1] = nullptr;
        IDIALMeter::ProcessFrames(*runs, x, n, c.layout, c.truePeak, run);
        for (int i = 0; i < n; ++i) {
            double s[6];
            for (int ch = 0; ch < 6; ++ch)
                s[ch] = x[ch] != nullptr ? x[ch][i] : 0.0;
            IDIALMeter::ProcessPeak(*plain, s[0], s[1], s[2], s[3], s[4], s[5], c.layout,
                                    c.truePeak);
            IDIALMeter::Process(*plain, s[0], s[1], s[2], s[3], s[4], s[5], c.layout, run);
        }
        start += static_cast<size_t>(n);
        if (k % 20 == 0)
            ExpectSameDial(*runs, *plain, "during the runs");
    }
    ExpectSameDial(*runs, *plain, "after the runs");
}

struct FreeDetector {
    void operator()(SpeechDetector* p) const { std::free(p); }
};

// A detector in its own block, as the speech-gated integrator allocates it.
inline std::unique_ptr<SpeechDetector, FreeDetector> Detector(int32_t sampleRate,
                                                              int32_t blockSize) {
    std::unique_ptr<SpeechDetector, FreeDetector> d(
        static_cast<SpeechDetector*>(std::malloc(SpeechDetectorBlockSize(sampleRate, blockSize))));
    SpeechDetectorInit(d.get(), sampleRate, blockSize);
    return d;
}

// The resampler as a plain polyphase filter over every input so far: an output sums
// table[t] * x[newest - k] for t = phase, phase + L, ... below taps (k = 0, 1, ...), then the
// phase moves on by M and every step past L brings in the next input.
struct PlainResampler {
    const SpeechResampler& r;
    std::vector<float> x;
    int64_t newest = -1;
    int32_t phase = 0;

    void Pass(const float* staging, int32_t count, std::vector<float>& out) {
        x.insert(x.end(), staging, staging + count);
        if (newest < 0)
            newest = 0;
        out.assign(static_cast<std::size_t>(r.outputsPerPass), 0.0f);
        for (float& y : out) {
            float acc = 0.0f;
            for (int32_t k = 0, t = phase; t < r.taps; ++k, t += r.interpolation)
                acc +=
                    r.table[t] * (newest - k >= 0 ? x[static_cast<std::size_t>(newest - k)] : 0.0f);
            y = acc;
            for (phase += r.decimation; phase > r.interpolation; phase -= r.interpolation)
                ++newest;
        }
    }
};

// Loud noise with quiet stretches (taken for silence), fed in calls of a third of a pass, so
// each call runs at most one pass; every pass's 16 kHz output must match the plain filter to
// the last bit.
inline void ExpectResamplerMatchesAPlainFilter() {
    const uint32_t seed = 11;
    for (int32_t rate : {32000, 44100, 48000}) {
        int32_t inputsPerPass = 0;
        SpeechDetectorGetMemSize(rate, &inputsPerPass);
        const int32_t call = inputsPerPass / 3;
        auto d = Detector(rate, call);
        PlainResampler plain{*d->resampler, {}, -1, 0};
        std::mt19937 rng(seed);
        std::normal_distribution<float> noise(0.0f, 0.2f);
        std::vector<float> in(static_cast<std::size_t>(call));
        std::vector<float> expected;
        for (int32_t n = 0, passes = 0; passes < 12; ++n) {
            const float gain = (n / 7) % 3 == 2 ? 1e-6f : 1.0f;
            for (float& v : in)
                v = gain * noise(rng);
            const int32_t take = inputsPerPass - d->resampler->pendingFlag;
            const int32_t position = d->flux->position;
            SpeechDetectorProcess(d.get(), in.data(), call);
            if (d->flux->position == position)
                continue;
            plain.Pass(d->staging, take, expected);
            for (int32_t j = 0; j < d->resampler->outputsPerPass; ++j)
                ASSERT_EQ(d->output[j], expected[static_cast<std::size_t>(j)])
                    << rate << " Hz, pass " << passes << ", output " << j << ", seed " << seed;
            ++passes;
        }
    }
}

} // namespace runchecks

using runchecks::DialRunCase;
using runchecks::ExpectDialFramesMatchSamples;
using runchecks::ExpectResamplerMatchesAPlainFilter;
using runchecks::ExpectRmsFramesMatchSamples;
using runchecks::ExpectWeightingRunsMatchSamples;
using runchecks::RmsRunCase;
