/*
 * Keeps a chunk's bytes in one vector. PutStr, PutChunk and the header's typed Put all append
 * through PutBytes, which shows a refused piece only by an unchanged size, while the positioned
 * calls answer -1. GetStr reads the count and then the text, in the order PutStr wrote them.
 */
#include "framework/ibyte_chunk.h"

#include <algorithm>
#include <limits>

namespace iplug {

namespace {

// Sizes and positions are int.
constexpr size_t kMaxBytes = static_cast<size_t>(std::numeric_limits<int>::max());

} // namespace

IByteChunk::IByteChunk(int granularity)
    : mGranularity(granularity > 0 ? static_cast<size_t>(granularity) : 1u) {}

int IByteChunk::Resize(int n) {
    mBytes.resize(n > 0 ? static_cast<size_t>(n) : 0u, 0);
    return Size();
}

int IByteChunk::PutBytes(const void* data, int n) {
    if (n <= 0 || !data)
        return Size();
    // The sum is taken in size_t, where it cannot overflow as an int would; a piece that would
    // pass the int limit is dropped whole.
    const size_t needed = mBytes.size() + static_cast<size_t>(n);
    if (needed > kMaxBytes)
        return Size();
    if (needed > mBytes.capacity()) {
        // Doubling keeps a chunk that is filled piece by piece linear in its size: a reserve of
        // just the next granule would copy the whole chunk for every piece.
        const size_t rounded = (needed + mGranularity - 1) / mGranularity * mGranularity;
        const size_t doubled = std::min(mBytes.capacity() * 2, kMaxBytes);
        // With granularity 256 and capacity 256, a need of 600 rounds up to 768, which beats the
        // doubled 512.
        mBytes.reserve(std::max(rounded, doubled));
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    mBytes.insert(mBytes.end(), bytes, bytes + n);
    return Size();
}

int IByteChunk::PutBytesAt(int pos, const void* data, int n) {
    // Subtracting pos rather than adding n keeps the test free of overflow.
    if (pos < 0 || n < 0 || (n > 0 && !data) || n > Size() - pos)
        return -1;
    if (n > 0)
        std::memcpy(mBytes.data() + pos, data, static_cast<size_t>(n));
    return pos + n;
}

int IByteChunk::GetBytes(void* dst, int n, int pos) const {
    if (pos < 0 || n < 0 || (n > 0 && !dst) || n > Size() - pos)
        return -1;
    if (n > 0)
        std::memcpy(dst, mBytes.data() + pos, static_cast<size_t>(n));
    return pos + n;
}

int IByteChunk::PutStr(const char* text) {
    const int32_t len = text ? static_cast<int32_t>(std::strlen(text)) : 0;
    Put(&len);
    return PutBytes(text, len);
}

int IByteChunk::GetStr(String8& text, int pos) const {
    int32_t len = 0;
    const int start = Get(&len, pos);
    if (start < 0 || len < 0 || len > Size() - start)
        return -1;
    std::string bytes(reinterpret_cast<const char*>(mBytes.data()) + start,
                      static_cast<size_t>(len));
    text.Set(bytes.c_str(), len);
    return start + len;
}

int IByteChunk::PutChunk(const IByteChunk& other) {
    if (&other == this) {
        // Growing the vector may move the storage the source points into, so a self-append reads
        // from a copy.
        const std::vector<uint8_t> copy = mBytes;
        return PutBytes(copy.data(), static_cast<int>(copy.size()));
    }
    return PutBytes(other.GetData(), other.Size());
}

} // namespace iplug
