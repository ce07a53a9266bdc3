#pragma once

// A preset slot: a name and the plug-in's state chunk.

#include "framework/ibyte_chunk.h"
#include "framework/text_cut.h"

namespace iplug {

struct PresetRecord {
    bool mInitialized = false;
    char mName[256] = "empty";
    IByteChunk mChunk{4096};
};

// Copies a preset name into a 256-byte name field: at most 255 bytes, zero-terminated, and
// never ending inside a UTF-8 sequence that the cut would split.
inline void CopyPresetName(char (&field)[256], const char* name) {
    CopyUtf8Cut(field, sizeof field, name != nullptr ? name : "");
}

} // namespace iplug
