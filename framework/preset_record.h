#pragma once

// A preset slot: a name and the plug-in's state chunk.

#include <cstring>

#include "framework/ibyte_chunk.h"

namespace iplug {

struct PresetRecord {
    bool mInitialized = false;
    char mName[256] = "empty";
    IByteChunk mChunk{4096};
};

// Copies a preset name into a 256-byte name field: at most 255 bytes, zero-terminated, and
// never ending inside a UTF-8 sequence that the cut would split.
inline void CopyPresetName(char (&field)[256], const char* name) {
    if (name == nullptr)
        name = "";
    size_t n = std::strlen(name);
    if (n > sizeof field - 1) {
        n = sizeof field - 1;
        while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(field, name, n);
    field[n] = '\0';
}

} // namespace iplug
