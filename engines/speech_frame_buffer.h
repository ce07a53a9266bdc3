#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// Collects the mono downmix into frames of one tenth of the sample rate, the unit the speech
// detector decides on.
struct ISpeechFrameBuffer {
    std::vector<float> buffer; // frameLength samples of the frame being filled
    int32_t frameLength = 0;
    int32_t fillPosition = 0;
    uint8_t frameComplete = 0; // 1 only after the append that filled the last slot

    static void Init(ISpeechFrameBuffer& frames, double sampleRate);
    static void Reset(ISpeechFrameBuffer& frames) noexcept;
    // Always inlined, so that the engines' per-sample loops compile it for the instruction set
    // they are built for.
    [[gnu::always_inline]] static void Append(ISpeechFrameBuffer& frames, double sample) noexcept {
        if (frames.buffer.empty())
            return;
        AppendQuiet(frames, sample);
        if (frames.fillPosition >= frames.frameLength) {
            frames.fillPosition = 0;
            frames.frameComplete = 1;
        }
    }

    // The appends the buffer takes before the one that completes a frame: AppendQuiet takes
    // them.
    static int32_t QuietAppends(const ISpeechFrameBuffer& frames) noexcept {
        return frames.buffer.empty() ? 0 : frames.frameLength - frames.fillPosition - 1;
    }
    // What Append does when the append does not complete a frame.
    [[gnu::always_inline]] static void AppendQuiet(ISpeechFrameBuffer& frames,
                                                   double sample) noexcept {
        // The detector keeps its history across measurement resets, so a NaN or an overflow
        // must not reach it: a NaN enters as silence and larger values are held at the limit.
        if (std::isnan(sample))
            sample = 0.0;
        sample = std::clamp(sample, -kLargestSample, kLargestSample);
        frames.buffer[static_cast<size_t>(frames.fillPosition)] = static_cast<float>(sample);
        ++frames.fillPosition;
        frames.frameComplete = 0;
    }

    // +80 dB over full scale: far above any real signal, and low enough that the detector's
    // single-precision energies and spectra of a frame stay finite.
    static constexpr double kLargestSample = 10000.0;
};
