#pragma once

#include <cstddef>

namespace iplug::igraphics {

// One file built into a module (bitmap or font), found by its file name.
struct ResourceEntry {
    const char* name;
    const unsigned char* data;
    unsigned long size;
};

// The built-in resources of a module: what the graphics context loads bitmaps and fonts from.
// A context is handed one of these in place of a platform module handle.
struct ResourceTable {
    const ResourceEntry* entries;
    std::size_t count;

    // Case-insensitive lookup; nullptr when the module holds no such file.
    const ResourceEntry* Find(const char* fileName) const;
};

} // namespace iplug::igraphics
