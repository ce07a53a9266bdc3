#pragma once

// Audio that goes through a format without the plug-in's processing: bypassed, or at a rate the
// plug-in refuses.

#include <algorithm>

namespace iplug {

// Each output gets its input unchanged (added to what it holds when accumulating); outputs
// beyond the inputs get silence (nothing added). inputs may be null when nIn is 0.
template <typename Sample>
void PassThrough(Sample* const* inputs, Sample* const* outputs, int nIn, int nOut, int frames,
                 bool accumulate = false) {
    for (int c = 0; c < nOut; ++c) {
        Sample* out = outputs[c];
        if (c >= nIn) {
            if (!accumulate)
                std::fill(out, out + frames, Sample(0));
        } else if (accumulate) {
            for (int i = 0; i < frames; ++i)
                out[i] += inputs[c][i];
        } else if (inputs[c] != out) {
            std::copy(inputs[c], inputs[c] + frames, out);
        }
    }
}

} // namespace iplug
