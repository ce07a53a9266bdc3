#pragma once

// Double buffers for hosts that process in 32-bit floats: a host block goes through the
// plug-in's double processing in parts of at most the set-up block size.

#include <vector>

#include "framework/host_side.h"

namespace iplug {

class FloatBlocks {
public:
    // Sizes the buffers for blocks of up to maxBlock frames on up to channels channels; the
    // only call that allocates.
    void Prepare(int maxBlock, int channels);
    int MaxBlock() const { return mMaxBlock; }

    // Runs the host's block through ProcessBlock (nothing before Prepare). block carries the
    // parameter changes (they go with the first part) and the time information; its buffers and
    // counts are set here. Replacing: the double outputs start with what the host's outputs hold,
    // so channels the plug-in leaves untouched go back unchanged. Accumulating: the result is added
    // to them.
    void Process(HostSide& host, HostSide::ProcessData& block, float** inputs, float** outputs,
                 int nIn, int nOut, int frames, bool accumulate = false);

private:
    int mMaxBlock = 0;
    int mChannels = 0;
    std::vector<double> mStorage;
    std::vector<double*> mIn;
    std::vector<double*> mOut;
};

} // namespace iplug
