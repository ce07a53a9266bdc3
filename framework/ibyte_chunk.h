#pragma once

// Growable byte buffer for plug-in state. Numbers are stored little-endian whatever the
// machine, so a chunk written on one system reads back on another. Every read takes a start
// position and gives the position after what it read, or -1 when the chunk is too short;
// a failed read leaves its destination untouched.

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "framework/string8.h"

namespace iplug {

class IByteChunk {
public:
    // A growing chunk at least doubles its storage, rounded up to the granularity, so filling it
    // piece by piece stays linear in its size.
    explicit IByteChunk(int granularity = 256);

    int Size() const { return static_cast<int>(mBytes.size()); }
    // Resizes to n bytes (new bytes are 0); gives the new size. A negative n gives 0.
    int Resize(int n);
    void Clear() { mBytes.clear(); }
    uint8_t* GetData() { return mBytes.empty() ? nullptr : mBytes.data(); }
    const uint8_t* GetData() const { return mBytes.empty() ? nullptr : mBytes.data(); }

    // Appends n bytes; gives the new size.
    int PutBytes(const void* data, int n);
    // Overwrites n bytes at pos, which must lie wholly inside the chunk; gives pos + n or -1.
    int PutBytesAt(int pos, const void* data, int n);
    // Reads n bytes from pos; gives pos + n or -1.
    int GetBytes(void* dst, int n, int pos) const;

    // Whole numbers and floating-point values, little-endian.
    template <typename T> int Put(const T* value) {
        static_assert(std::is_arithmetic_v<T>);
        uint8_t bytes[sizeof(T)];
        ToLittleEndian(value, bytes);
        return PutBytes(bytes, sizeof(T));
    }
    template <typename T> int PutAt(int pos, const T* value) {
        static_assert(std::is_arithmetic_v<T>);
        uint8_t bytes[sizeof(T)];
        ToLittleEndian(value, bytes);
        return PutBytesAt(pos, bytes, sizeof(T));
    }
    template <typename T> int Get(T* value, int pos) const {
        static_assert(std::is_arithmetic_v<T>);
        uint8_t bytes[sizeof(T)];
        const int next = GetBytes(bytes, sizeof(T), pos);
        if (next < 0)
            return -1;
        FromLittleEndian(bytes, value);
        return next;
    }

    // Text as an int32 byte count followed by the bytes (no terminating zero).
    int PutStr(const char* text);
    // Reads a text written by PutStr; -1 when the count is negative or runs past the end.
    int GetStr(String8& text, int pos) const;

    // Appends the bytes of another chunk; gives the new size.
    int PutChunk(const IByteChunk& other);

    bool IsEqual(const IByteChunk& other) const { return mBytes == other.mBytes; }

private:
    template <typename T> static void ToLittleEndian(const T* value, uint8_t* bytes) {
        uint8_t raw[sizeof(T)];
        std::memcpy(raw, value, sizeof(T));
        for (size_t i = 0; i < sizeof(T); ++i)
            bytes[i] = raw[IsLittleEndian() ? i : sizeof(T) - 1 - i];
    }
    template <typename T> static void FromLittleEndian(const uint8_t* bytes, T* value) {
        uint8_t raw[sizeof(T)];
        for (size_t i = 0; i < sizeof(T); ++i)
            raw[IsLittleEndian() ? i : sizeof(T) - 1 - i] = bytes[i];
        std::memcpy(value, raw, sizeof(T));
    }
    static constexpr bool IsLittleEndian() { return __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__; }

    std::vector<uint8_t> mBytes;
    size_t mGranularity;
};

} // namespace iplug
