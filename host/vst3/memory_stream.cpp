/*
 * Reads, writes and seeks share one position, so state just written must be sought back to the
 * start before it is read.
 */
#include "host/vst3/memory_stream.h"

#include <algorithm>
#include <cstring>

namespace vst3host {

using namespace vst3;

tresult MemoryStream::read(void* buffer, int32_t numBytes, int32_t* numBytesRead) {
    if (numBytes < 0 || (buffer == nullptr && numBytes > 0))
        return kInvalidArgument;
    const int64_t left = static_cast<int64_t>(bytes.size()) - pos;
    // With 10 bytes and pos at 8, a request for 4 gives 2. Past the end left is negative and n is
    // 0, still with kResultOk, so callers must look at numBytesRead.
    const auto n = static_cast<int32_t>(std::clamp<int64_t>(left, 0, numBytes));
    if (n > 0)
        std::memcpy(buffer, bytes.data() + pos, static_cast<size_t>(n));
    pos += n;
    if (numBytesRead != nullptr)
        *numBytesRead = n;
    return kResultOk;
}

tresult MemoryStream::write(void* buffer, int32_t numBytes, int32_t* numBytesWritten) {
    if (numBytes < 0 || (buffer == nullptr && numBytes > 0))
        return kInvalidArgument;
    const size_t end = static_cast<size_t>(pos) + static_cast<size_t>(numBytes);
    // Writing 2 bytes at 6 into a 4-byte stream grows it to 8, with bytes 4 and 5 zero.
    if (end > bytes.size())
        bytes.resize(end);
    if (numBytes > 0)
        std::memcpy(bytes.data() + pos, buffer, static_cast<size_t>(numBytes));
    pos = static_cast<int64_t>(end);
    if (numBytesWritten != nullptr)
        *numBytesWritten = numBytes;
    return kResultOk;
}

tresult MemoryStream::seek(int64_t offset, int32_t mode, int64_t* result) {
    if (mode < kIBSeekSet || mode > kIBSeekEnd)
        return kInvalidArgument;
    const int64_t base = mode == kIBSeekSet   ? 0
                         : mode == kIBSeekCur ? pos
                                              : static_cast<int64_t>(bytes.size());
    // From the end, -4 on 10 bytes gives 6. A target before the start is refused and pos stays;
    // one past the end is allowed.
    if (base + offset < 0)
        return kInvalidArgument;
    pos = base + offset;
    if (result != nullptr)
        *result = pos;
    return kResultOk;
}

tresult MemoryStream::tell(int64_t* p) {
    if (p == nullptr)
        return kInvalidArgument;
    *p = pos;
    return kResultOk;
}

} // namespace vst3host
