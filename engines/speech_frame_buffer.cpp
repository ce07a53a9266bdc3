#include "engines/speech_frame_buffer.h"

#include <algorithm>
#include <cmath>

namespace {

// +80 dB over full scale: far above any real signal, and low enough that the detector's single-
// precision energies and spectra of a frame stay finite.
constexpr double kLargestSample = 10000.0;

} // namespace

void ISpeechFrameBuffer::Init(ISpeechFrameBuffer& frames, double sampleRate) {
    const double length = sampleRate * 0.1;
    // A rate too small (or not a number) for one sample per frame still gets a one-slot buffer, so
    // appends stay in bounds.
    frames.frameLength = length >= 1.0 && length < 2147483647.0 ? static_cast<int32_t>(length) : 1;
    frames.buffer.assign(static_cast<size_t>(frames.frameLength), 0.0f);
    frames.fillPosition = 0;
    frames.frameComplete = 0;
}

void ISpeechFrameBuffer::Reset(ISpeechFrameBuffer& frames) noexcept {
    std::fill(frames.buffer.begin(), frames.buffer.end(), 0.0f);
    frames.fillPosition = 0;
    frames.frameComplete = 0;
}

void ISpeechFrameBuffer::Append(ISpeechFrameBuffer& frames, double sample) noexcept {
    if (frames.buffer.empty())
        return;
    // The detector keeps its history across measurement resets, so a NaN or an overflow must not
    // reach it: a NaN enters as silence and larger values are held at the limit.
    if (std::isnan(sample))
        sample = 0.0;
    sample = std::clamp(sample, -kLargestSample, kLargestSample);
    frames.buffer[static_cast<size_t>(frames.fillPosition)] = static_cast<float>(sample);
    if (++frames.fillPosition >= frames.frameLength) {
        frames.fillPosition = 0;
        frames.frameComplete = 1;
    } else {
        frames.frameComplete = 0;
    }
}
