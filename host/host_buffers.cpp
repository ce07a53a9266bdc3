/*
 * Allocates zeroed sample buffers per channel and, beside them, the lists of raw channel pointers
 * handed to the plug-in.
 */
#include "host/host_buffers.h"

#include <cstddef>

void HostBuffers::Resize(int width, int maxFrames) {
    const auto c = static_cast<std::size_t>(width);
    const auto b = static_cast<std::size_t>(maxFrames);
    mIn64.assign(c, std::vector<double>(b));
    mOut64.assign(c, std::vector<double>(b));
    mIn32.assign(c, std::vector<float>(b));
    mOut32.assign(c, std::vector<float>(b));
    // The lists are rebuilt because the assignments above replace the storage; pointers taken
    // before a Resize must not be used after it.
    mInPtr64.clear();
    mOutPtr64.clear();
    mInPtr32.clear();
    mOutPtr32.clear();
    for (std::size_t i = 0; i < c; ++i) {
        mInPtr64.push_back(mIn64[i].data());
        mOutPtr64.push_back(mOut64[i].data());
        mInPtr32.push_back(mIn32[i].data());
        mOutPtr32.push_back(mOut32[i].data());
    }
}
