#pragma once

#include "host/audio_file.h"
#include "host/channel_routing.h"
#include "host/host_buffers.h"

#include <vector>

// A file's channels read straight into the plug-in's input buffers of the bus channels they are
// routed to, in the sample size the plug-in is fed; the bus channels that no file channel feeds
// stay silent.
class RoutedInput {
public:
    // `inputs` are the host's input buffers of `maxBlock` samples per bus channel; starts silent.
    RoutedInput(const BufferLists& inputs, const ChannelRouting& routing, int fileChannels,
                int maxBlock);

    // Reads up to `frames` frames of the file; the number read, 0 at its end.
    int Read(AudioFileReader& reader, int frames);
    // Silence on every bus channel, for the blocks after the file.
    void Silence();

private:
    BufferLists mInputs;
    int mBusChannels;
    int mMaxBlock;
    std::vector<double*> mIntoDoubles; // per file channel
    std::vector<float*> mIntoFloats;
};
