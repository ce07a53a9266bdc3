#pragma once

#include "engines/analog_prototype_section.h"
#include "engines/envelope_follower.h"
#include "engines/gated_integrator.h"
#include "engines/loudness_range.h"
#include "engines/loudness_window.h"
#include "engines/peak_ballistics.h"
#include "engines/true_peak_detector.h"

#include <cstdint>

// Loudness for the layouts 0 "1.0", 1 "2.0", 2 "4.0", 3 "4.1" and 4 "5.1": K-weighting per
// channel, momentary (400 ms) and short-term (3 s) windows, gated integrated loudness, loudness
// range, and a true-peak or sample-peak meter per channel.
//
// Samples must be finite: a NaN or an infinity would stay in the filters and windows until the
// next Reset. The plug-in's block processing measures such samples as silence in the runs it
// copies anyway, which keeps the test out of the vector loops here.
struct IEBUMeter {
    static constexpr int32_t kChannels = 6;
    static constexpr int32_t kBlockCapacity = 36000; // one hour of 100 ms blocks

    ITruePeakDetector truePeak[kChannels]; // first, as in every engine that GetTruePeakMax reads
    IAnalogPrototypeSection shelf[kChannels];
    IAnalogPrototypeSection highPass[kChannels];
    ILoudnessWindow momentary;
    ILoudnessWindow shortTerm;
    IGatedIntegrator integrator;
    ILoudnessRange range;
    IPeakBallistics ballistics[kChannels];
    int32_t layout = 0; // the layout of the last Process call
    IEnvelopeFollower clip[kChannels];

    // Run state of the K-weighting: the section records above hold the designs, and their
    // coefficients and state are kept here with channel c in lane c (two lanes of padding), so
    // that all channels are filtered side by side, each with its own order of operations.
    struct KLanes {
        alignas(32) double b0[8];
        alignas(32) double b1[8];
        alignas(32) double b2[8];
        alignas(32) double a1[8];
        alignas(32) double a2[8];
        alignas(32) double x1[8];
        alignas(32) double x2[8];
        alignas(32) double y1[8];
        alignas(32) double y2[8];
    };
    KLanes shelfLanes;
    KLanes highPassLanes;

    // The only allocating call: designs the filters and sizes windows and block stores for fs.
    static void Init(IEBUMeter& m, double sampleRate);
    // Empties every part; measuring starts afresh.
    static void Reset(IEBUMeter& m) noexcept;
    // One sample of the loudness path; the measurement stands still while run is 0.
    static void Process(IEBUMeter& m, double x0, double x1, double x2, double x3, double x4,
                        double x5, int32_t layout, int32_t run) noexcept;
    // One sample of the peak meters; truePeak 1 runs the true-peak detectors.
    static void ProcessPeak(IEBUMeter& m, double x0, double x1, double x2, double x3, double x4,
                            double x5, int32_t layout, uint8_t truePeak) noexcept;
    // A run of frames, with the same results as ProcessPeak followed by Process for every frame
    // in turn. inputs[c] is channel c's run of samples, nullptr for silence.
    static void ProcessFrames(IEBUMeter& m, const double* const* inputs, int32_t frames,
                              int32_t layout, uint8_t truePeak, int32_t run) noexcept;
    // The gated integrated loudness in LUFS, rounded to 0.1; -141 until the integrator holds a
    // block (IGatedIntegrator::HasBlock).
    static double GetIntegrated(const IEBUMeter& m) noexcept;
};

// True-peak maximum over the six channels in dB, -144 when nothing was measured.
double GetTruePeakMax(const IEBUMeter& m) noexcept;
