#include "engines/speech_gated_integrator.h"

#include "engines/block_ring.h"

#include <algorithm>
#include <cmath>

namespace {

// A detector that never decides would otherwise keep the priming loop running forever; far more
// calls than any delay line can hold back is plenty.
constexpr int32_t kMaxPrimingCalls = 64 * IDelayLine::kSize;

bool IsSupportedRate(int32_t rate) { return rate == 32000 || rate == 44100 || rate == 48000; }

void EmptyMeasurement(ISpeechGatedIntegrator& g) noexcept {
    std::fill(g.ring.begin(), g.ring.end(), 0.0);
    g.sum = 0.0;
    g.speechMean = 0.0;
    g.position = 0;
    g.full = 0;
    g.frameCount = 0;
    g.speechFrameCount = 0;
}

// Values held back across a reset stay, so they still meet the decisions about their frames;
// only a NaN or infinity from before is dropped, since it would poison the new sum for good.
void DropNonFinite(IDelayLine& line) noexcept {
    for (double& v : line.ring)
        if (!std::isfinite(v))
            v = 0.0;
}

} // namespace

void ISpeechGatedIntegrator::Init(ISpeechGatedIntegrator& g, int32_t capacity, double sampleRate,
                                  int32_t frameLength) {
    g.sampleRate = sampleRate;
    g.ring.clear();
    g.ring.shrink_to_fit();
    g.detector.reset();

    const int32_t rate =
        sampleRate > 0.0 && sampleRate < 2147483647.0 ? static_cast<int32_t>(sampleRate) : 0;
    if (!IsSupportedRate(rate) || capacity < 1 || frameLength < 1) {
        g.enabled = 0;
        g.position = 0;
        return;
    }

    g.enabled = 1;
    g.capacity = capacity;
    g.ring.assign(static_cast<size_t>(capacity), 0.0);
    g.frameLength = frameLength;

    const std::size_t bytes = SpeechDetectorBlockSize(rate, frameLength);
    if (bytes > 0)
        g.detector.reset(static_cast<SpeechDetector*>(std::malloc(bytes)));
    if (g.detector) {
        SpeechDetectorInit(g.detector.get(), rate, frameLength);
        // Silence until the first decision: the number of calls it takes is the detector's
        // latency, which both delay lines then hold back.
        const std::vector<float> zeros(static_cast<size_t>(frameLength), 0.0f);
        int32_t calls = 0;
        int32_t decision = -1;
        while (decision == -1 && calls < kMaxPrimingCalls) {
            decision = SpeechDetectorProcess(g.detector.get(), zeros.data(), frameLength);
            ++calls;
        }
        const int32_t latencyFrames =
            static_cast<int32_t>((static_cast<int64_t>(calls) * frameLength) / (rate / 10));
        IDelayLine::SetDelay(g.momentaryDelay, latencyFrames);
        IDelayLine::SetDelay(g.sWindowDelay, latencyFrames);
    }
    EmptyMeasurement(g);
}

void ISpeechGatedIntegrator::Reset(ISpeechGatedIntegrator& g) noexcept {
    if (!g.enabled || !g.detector)
        return;
    EmptyMeasurement(g);
    DropNonFinite(g.momentaryDelay);
    DropNonFinite(g.sWindowDelay);
}

ISpeechGatedIntegrator::FrameResult ISpeechGatedIntegrator::PushFrame(ISpeechGatedIntegrator& g,
                                                                      const float* frame,
                                                                      double momentary,
                                                                      double sWindow) noexcept {
    constexpr auto relaxed = std::memory_order_relaxed;
    FrameResult result;
    // Without its detector block the integrator measures nothing, as at an unsupported rate.
    if (g.enabled && g.detector) {
        const double delayed = IDelayLine::Process(g.momentaryDelay, momentary);
        const int32_t decision = SpeechDetectorProcess(g.detector.get(), frame, g.frameLength);
        int32_t position = g.position.load(relaxed);
        const int32_t full = g.full.load(relaxed);
        if (decision == 1) {
            g.speechFrameCount.store(g.speechFrameCount.load(relaxed) + 1, relaxed);
            g.sum = ReplaceInRing(g.sum, g.ring[static_cast<size_t>(position)], full != 0, delayed);
            ++position;
            result.speech = 1;
        }
        g.frameCount.store(g.frameCount.load(relaxed) + 1, relaxed);
        const int32_t stored = full ? g.capacity : position;
        if (stored != 0)
            g.speechMean.store(g.sum / stored, relaxed);
        if (position >= g.capacity) {
            position = 0;
            g.full.store(1, relaxed);
        }
        g.position.store(position, relaxed);
    }
    result.sWindow = IDelayLine::Process(g.sWindowDelay, sWindow);
    return result;
}
