#pragma once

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
    static void Append(ISpeechFrameBuffer& frames, double sample) noexcept;
};
