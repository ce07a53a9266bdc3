#include "host/host_buffers.h"

#include <algorithm>

void HostBuffers::Resize(int width, int maxFrames) {
    const auto c = static_cast<size_t>(width);
    const auto b = static_cast<size_t>(maxFrames);
    mIn64.assign(c, std::vector<double>(b));
    mOut64.assign(c, std::vector<double>(b));
    mIn32.assign(c, std::vector<float>(b));
    mOut32.assign(c, std::vector<float>(b));
    mInPtr64.clear();
    mOutPtr64.clear();
    mInPtr32.clear();
    mOutPtr32.clear();
    for (size_t i = 0; i < c; ++i) {
        mInPtr64.push_back(mIn64[i].data());
        mOutPtr64.push_back(mOut64[i].data());
        mInPtr32.push_back(mIn32[i].data());
        mOutPtr32.push_back(mOut32[i].data());
    }
}

void HostBuffers::CopyIn(std::vector<std::vector<double>>& audio, int channels, int frames,
                         bool doubles) {
    audio.resize(static_cast<size_t>(channels));
    for (auto& channel : audio)
        if (channel.size() < static_cast<size_t>(frames))
            channel.resize(static_cast<size_t>(frames));
    for (int c = 0; c < channels; ++c) {
        const auto& src = audio[static_cast<size_t>(c)];
        if (doubles)
            std::copy(src.begin(), src.begin() + frames, mIn64[static_cast<size_t>(c)].begin());
        else
            std::transform(src.begin(), src.begin() + frames, mIn32[static_cast<size_t>(c)].begin(),
                           [](double x) { return static_cast<float>(x); });
    }
}

void HostBuffers::CopyOut(std::vector<std::vector<double>>& audio, int channels, int frames,
                          bool doubles) const {
    for (int c = 0; c < channels; ++c) {
        const auto k = static_cast<size_t>(c);
        if (doubles)
            std::copy(mOut64[k].begin(), mOut64[k].begin() + frames, audio[k].begin());
        else
            std::copy(mOut32[k].begin(), mOut32[k].begin() + frames, audio[k].begin());
    }
}
