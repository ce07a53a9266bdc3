#pragma once

#include <vector>

// One side of a block's buffers, one list per bus channel, in the sample size the plug-in is fed:
// `doubles`, or `floats` when it takes 32-bit samples; both nullptr before processing starts.
struct BufferLists {
    double* const* doubles = nullptr;
    float* const* floats = nullptr;
};

// The audio buffers a host hands a plug-in for one block, in double or float samples: the plug-in
// processes from the input buffers into the output buffers.
class HostBuffers {
public:
    // Room for `width` channels of `maxFrames` samples each, in both sample sizes.
    void Resize(int width, int maxFrames);

    double** In64() { return mInPtr64.data(); }
    double** Out64() { return mOutPtr64.data(); }
    float** In32() { return mInPtr32.data(); }
    float** Out32() { return mOutPtr32.data(); }
    BufferLists Inputs(bool doubles) {
        return doubles ? BufferLists{In64(), nullptr} : BufferLists{nullptr, In32()};
    }
    BufferLists Outputs(bool doubles) {
        return doubles ? BufferLists{Out64(), nullptr} : BufferLists{nullptr, Out32()};
    }

private:
    std::vector<std::vector<double>> mIn64, mOut64;
    std::vector<std::vector<float>> mIn32, mOut32;
    std::vector<double*> mInPtr64, mOutPtr64;
    std::vector<float*> mInPtr32, mOutPtr32;
};
