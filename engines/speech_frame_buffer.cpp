#include "engines/speech_frame_buffer.h"

#include <algorithm>
#include <cmath>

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
