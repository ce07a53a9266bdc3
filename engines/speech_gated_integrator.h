#pragma once

#include "engines/delay_line.h"
#include "engines/speech_detector.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

// Averages the momentary loudness of the 100 ms frames that the speech detector classes as speech,
// over the last hour of such frames, and counts all frames and the speech frames. The detector
// decides about 2.1 s after the audio it describes, so both loudness inputs pass through delay
// lines of that many frames before they meet the decision.
struct ISpeechGatedIntegrator {
    struct FreeDetector {
        void operator()(SpeechDetector* block) const noexcept { std::free(block); }
    };

    struct FrameResult {
        int32_t speech = 0;   // 1 when the detector classed the frame as speech
        double sWindow = 0.0; // the S-window mean square, delayed like the momentary one
    };

    double sum = 0.0;         // sum of the ring entries, never below 0
    std::vector<double> ring; // delayed momentary mean squares of the speech frames
    int32_t capacity = 0;
    // Read by the editor's refresh on another thread, hence atomic (relaxed is enough).
    std::atomic<int32_t> position{0}; // above 0 once speech results exist
    std::atomic<int32_t> full{0};
    std::atomic<double> speechMean{0.0}; // sum / stored values: the speech-gated mean square
    std::unique_ptr<SpeechDetector, FreeDetector> detector; // one C-allocated state block
    int32_t frameLength = 0;
    double sampleRate = 0.0;
    uint8_t enabled = 0; // only at the rates the detector supports
    std::atomic<int32_t> frameCount{0};
    std::atomic<int32_t> speechFrameCount{0};
    IDelayLine momentaryDelay;
    IDelayLine sWindowDelay;

    // Sets up the detector for the rate and primes it with silence until it gives its first
    // decision; that many frames become the delay of both lines. Other rates leave it disabled.
    static void Init(ISpeechGatedIntegrator& g, int32_t capacity, double sampleRate,
                     int32_t frameLength);
    // Empties the measurement. The detector and the delay lines keep their history, so the
    // delayed values stay aligned with the decisions.
    static void Reset(ISpeechGatedIntegrator& g) noexcept;
    // One completed frame of frameLength samples with the momentary and S-window mean squares
    // that ended with it.
    static FrameResult PushFrame(ISpeechGatedIntegrator& g, const float* frame, double momentary,
                                 double sWindow) noexcept;
    // True once a speech frame is stored since the reset: the ring's position is above 0 (the
    // frame that wraps the full ring sets it back to 0 for one frame).
    static bool HasSpeechFrame(const ISpeechGatedIntegrator& g) noexcept {
        return g.position.load(std::memory_order_relaxed) > 0;
    }
    // The share of speech frames in all frames since the reset in percent; 0 before any frame.
    static double GetSpeechShare(const ISpeechGatedIntegrator& g) noexcept {
        const int32_t frames = g.frameCount.load(std::memory_order_relaxed);
        const int32_t speechFrames = g.speechFrameCount.load(std::memory_order_relaxed);
        return frames > 0 ? 100.0 * speechFrames / frames : 0.0;
    }
};
