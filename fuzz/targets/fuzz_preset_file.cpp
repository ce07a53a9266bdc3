// Loads arbitrary bytes as a preset file in every mode: the check of the folder scan, the
// full load with its recall, the default-preset load, the reader into a value array and the
// preset record built from a file.

#include "state_test_plug.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The file each input is written to, removed when the run ends.
struct TempFile {
    std::string path;
    TempFile() {
        char name[] = "/tmp/nivolux-fuzz-preset-XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0)
            close(fd);
        path = name;
    }
    ~TempFile() { unlink(path.c_str()); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static StateTestPlug plug(false);
    static const TempFile temp;
    const std::string& path = temp.path;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    std::string name;
    const bool accepted = plug._LoadPresetXML(plug, path, name, false, true);
    const bool loaded = plug._LoadPresetXML(plug, path, name, false, false);
    if (accepted != loaded)
        std::abort();
    plug._LoadPresetXML(plug, path, name, true, false);

    std::vector<double> values(static_cast<size_t>(plug.NParams()), kPresetValueNotSet);
    plug.LoadPresetXML2ParamArray(plug, path, values.data(), name, (size & 1) != 0);
    for (double v : values)
        if (std::isnan(v))
            std::abort();

    iplug::PresetRecord record;
    MakePresetFromFile(plug, plug, &record, path, (size & 2) != 0);
    plug.mChanges.clear();
    if (plug.UnserializeForTest(record.mChunk, 0) != record.mChunk.Size() ||
        plug.mChanges.size() != static_cast<size_t>(plug.NParams()))
        std::abort();
    plug.mChanges.clear();
    return 0;
}
