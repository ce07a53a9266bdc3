#pragma once

#include "engines/analog_prototype_section.h"
#include "engines/envelope_follower.h"
#include "engines/loudness_range.h"
#include "engines/loudness_window.h"
#include "engines/peak_ballistics.h"
#include "engines/speech_frame_buffer.h"
#include "engines/speech_gated_integrator.h"
#include "engines/true_peak_detector.h"

#include <cstdint>

// Dialogue loudness for the layouts 0 "1.0", 1 "2.0", 2 "4.0", 3 "4.1" and 4 "5.1": K-weighted
// power into a momentary (400 ms) window and an S-window of adjustable length, an unweighted mono
// downmix into 100 ms frames for the speech detector, the loudness of the speech frames averaged
// by the speech-gated integrator, two loudness ranges and a peak meter per channel. A sample that
// is not finite is measured as 0.
struct IDIALMeter {
    static constexpr int32_t kChannels = 6;
    static constexpr int32_t kBlockCapacity = 36000; // one hour of 100 ms blocks

    ITruePeakDetector truePeak[kChannels]; // first, as in every engine that GetTruePeakMax reads
    IAnalogPrototypeSection shelf[kChannels];
    IAnalogPrototypeSection highPass[kChannels];
    ILoudnessWindow momentary;
    ISpeechFrameBuffer frames;
    ILoudnessWindow sWindow;
    ISpeechGatedIntegrator speech;
    ILoudnessRange loudnessRange; // S-window blocks, relative gate -20
    ILoudnessRange speechRange;   // delayed S-window means of speech frames, no relative gate
    IPeakBallistics ballistics[kChannels];
    IEnvelopeFollower clip[kChannels];

    // The only allocating calls (with InitSWindow). Init primes the speech detector with 2.1 s of
    // silence at 32000, 44100 and 48000 Hz; at other rates the speech results stay empty.
    static void Init(IDIALMeter& m, double sampleRate, double sWindowMs);
    // Re-creates only the S-window for a new length; it then starts empty. After Init it
    // allocates nothing.
    static void InitSWindow(IDIALMeter& m, double sWindowMs, double sampleRate);
    // Empties the measurement. The speech detector and its delay lines keep their history.
    static void Reset(IDIALMeter& m) noexcept;
    // One sample; the measurement stands still while run is 0, the filters still advance.
    static void Process(IDIALMeter& m, double x0, double x1, double x2, double x3, double x4,
                        double x5, int32_t layout, int32_t run) noexcept;
    // One sample of the peak meters; truePeak 1 runs the true-peak detectors.
    static void ProcessPeak(IDIALMeter& m, double x0, double x1, double x2, double x3, double x4,
                            double x5, int32_t layout, uint8_t truePeak) noexcept;
    // A run of frames, with the same results as ProcessPeak followed by Process for every frame
    // in turn. inputs[c] is channel c's run of samples, nullptr for silence.
    static void ProcessFrames(IDIALMeter& m, const double* const* inputs, int32_t frames,
                              int32_t layout, uint8_t truePeak, int32_t run) noexcept;
    // The speech-gated loudness in LKFS, rounded to 0.1; -144 while nothing was measured.
    static double GetIntegrated(const IDIALMeter& m) noexcept;
};

// True-peak maximum over the six channels in dB, -144 when nothing was measured.
double GetTruePeakMax(const IDIALMeter& m) noexcept;
