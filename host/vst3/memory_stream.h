#pragma once

#include "host/vst3/unowned.h"

#include <cstdint>
#include <vector>

namespace vst3host {

// A stream over a byte vector, for getState and setState. Writing past the end grows it;
// reading past the end gives fewer bytes.
class MemoryStream final : public Unowned<vst3::IBStream> {
public:
    vst3::tresult read(void* buffer, int32_t numBytes, int32_t* numBytesRead) override;
    vst3::tresult write(void* buffer, int32_t numBytes, int32_t* numBytesWritten) override;
    vst3::tresult seek(int64_t offset, int32_t mode, int64_t* result) override;
    vst3::tresult tell(int64_t* pos) override;

    std::vector<uint8_t> bytes;
    int64_t pos = 0;
};

} // namespace vst3host
