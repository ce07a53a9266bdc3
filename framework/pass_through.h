#pragma once

// Audio that goes through without the plug-in's processing: bypassed, at a rate the plug-in
// refuses, or on a channel it does not measure.

#include <algorithm>

namespace iplug {

// The output gets the input unchanged (added to what it holds when accumulating); without an
// input (null) it gets silence (nothing added).
template <typename Sample>
void PassChannel(const Sample* input, Sample* output, int frames, bool accumulate = false) {
    if (!input) {
        if (!accumulate)
            std::fill(output, output + frames, Sample(0));
    } else if (accumulate) {
        for (int i = 0; i < frames; ++i)
            output[i] += input[i];
    } else if (input != output) {
        std::copy(input, input + frames, output);
    }
}

// Each output gets its input as PassChannel gives it; outputs beyond the inputs get silence
// (nothing added). inputs may be null when nIn is 0.
template <typename Sample>
void PassThrough(Sample* const* inputs, Sample* const* outputs, int nIn, int nOut, int frames,
                 bool accumulate = false) {
    for (int c = 0; c < nOut; ++c)
        PassChannel<Sample>(c < nIn ? inputs[c] : nullptr, outputs[c], frames, accumulate);
}

} // namespace iplug
