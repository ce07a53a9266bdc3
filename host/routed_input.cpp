/*
 * Builds one destination pointer per file channel once, so that each read lands directly in the
 * routed bus buffers without a copy in between. Whether the doubles list is null picks the sample
 * type throughout. The buffers belong to the host and must outlive this object.
 */
#include "host/routed_input.h"

#include <algorithm>

RoutedInput::RoutedInput(const BufferLists& inputs, const ChannelRouting& routing, int fileChannels,
                         int maxBlock)
    : mInputs(inputs), mBusChannels(routing.busChannels), mMaxBlock(maxBlock),
      mIntoDoubles(static_cast<size_t>(fileChannels), nullptr),
      mIntoFloats(static_cast<size_t>(fileChannels), nullptr) {
    for (int c = 0; c < fileChannels; ++c) {
        const int bus = routing.busIndex[static_cast<size_t>(c)];
        if (mInputs.doubles != nullptr)
            mIntoDoubles[static_cast<size_t>(c)] = mInputs.doubles[bus];
        else
            mIntoFloats[static_cast<size_t>(c)] = mInputs.floats[bus];
    }
    // Read writes only to routed channels, so this is what zeroes the others.
    Silence();
}

int RoutedInput::Read(AudioFileReader& reader, int frames) {
    return mInputs.doubles != nullptr ? reader.Read(mIntoDoubles.data(), frames)
                                      : reader.Read(mIntoFloats.data(), frames);
}

void RoutedInput::Silence() {
    // Clears whole blocks of mMaxBlock samples, whatever the last read delivered.
    for (int c = 0; c < mBusChannels; ++c) {
        if (mInputs.doubles != nullptr)
            std::fill(mInputs.doubles[c], mInputs.doubles[c] + mMaxBlock, 0.0);
        else if (mInputs.floats != nullptr)
            std::fill(mInputs.floats[c], mInputs.floats[c] + mMaxBlock, 0.0f);
    }
}
