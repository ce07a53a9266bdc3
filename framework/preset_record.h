#pragma once

// A preset slot: a name and the plug-in's state chunk.

#include "framework/ibyte_chunk.h"

namespace iplug {

struct PresetRecord {
    bool mInitialized = false;
    char mName[256] = "empty";
    IByteChunk mChunk{4096};
};

} // namespace iplug
