// Scans arbitrary bytes as "plugin.ini".

#include "plug_paths.h"

#include <cstdint>
#include <cstdio>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // fmemopen takes a non-const buffer, so the stream gets a copy of the input.
    std::vector<uint8_t> copy(data, data + size);
    FILE* file = fmemopen(copy.data(), copy.size(), "rb");
    if (file == nullptr)
        return 0;
    ScanPluginIni(file);
    // The stream is closed here, so ScanPluginIni must leave it open.
    std::fclose(file);
    return 0;
}
