/*
 * Converts a host's float block to double, runs it through HostSide::ProcessBlock part by part,
 * and converts the results back. Prepare lays out one shared store and the channel pointers into
 * it, which Process then hands over with each part.
 */
#include "framework/float_blocks.h"

#include <algorithm>

namespace iplug {

void FloatBlocks::Prepare(int maxBlock, int channels) {
    mMaxBlock = std::max(1, maxBlock);
    mChannels = std::max(0, channels);
    const size_t perChannel = static_cast<size_t>(mMaxBlock);
    const size_t n = static_cast<size_t>(mChannels);
    mStorage.assign(perChannel * 2 * n, 0.0);
    mIn.resize(n);
    mOut.resize(n);
    for (size_t c = 0; c < n; ++c) {
        // Inputs fill the first half of the store and outputs the second: with 2 channels of 64
        // frames, inputs start at 0 and 64, outputs at 128 and 192.
        mIn[c] = mStorage.data() + c * perChannel;
        mOut[c] = mStorage.data() + (n + c) * perChannel;
    }
}

void FloatBlocks::Process(HostSide& host, HostSide::ProcessData& block, float** inputs,
                          float** outputs, int nIn, int nOut, int frames, bool accumulate) {
    if (mMaxBlock <= 0)
        return;
    nIn = std::clamp(nIn, 0, mChannels);
    nOut = std::clamp(nOut, 0, mChannels);
    block.inputs = mIn.data();
    block.outputs = mOut.data();
    block.nInChans = nIn;
    block.nOutChans = nOut;
    for (int start = 0; start < frames; start += mMaxBlock) {
        const int n = std::min(mMaxBlock, frames - start);
        for (int c = 0; c < nIn; ++c)
            std::copy(inputs[c] + start, inputs[c] + start + n, mIn[c]);
        for (int c = 0; c < nOut; ++c) {
            if (accumulate)
                std::fill(mOut[c], mOut[c] + n, 0.0);
            else
                std::copy(outputs[c] + start, outputs[c] + start + n, mOut[c]);
        }
        block.nFrames = n;
        host.ProcessBlock(block);
        // The changes went with the first part; without this a block longer than mMaxBlock would
        // apply them again.
        block.nChanges = 0;
        for (int c = 0; c < nOut; ++c)
            for (int i = 0; i < n; ++i) {
                const auto result = static_cast<float>(mOut[c][i]);
                outputs[c][start + i] = accumulate ? outputs[c][start + i] + result : result;
            }
    }
}

} // namespace iplug
