/*
 * Checks the byte layout and the bounds of IByteChunk, the buffer that carries plug-in state.
 * Values are appended with the Put calls, read back from a position that the caller supplies, and
 * overwritten in place with PutAt. Reads return the position after the value, or -1 when it does
 * not fit.
 */
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "framework/ibyte_chunk.h"
#include "support/allocation_counter.h"

using iplug::IByteChunk;
using iplug::String8;

TEST(IByteChunk, Int32IsStoredLittleEndian) {
    IByteChunk chunk;
    const int32_t v = 0x01020304;
    EXPECT_EQ(chunk.Put(&v), 4);
    ASSERT_EQ(chunk.Size(), 4);
    EXPECT_EQ(chunk.GetData()[0], 0x04);
    EXPECT_EQ(chunk.GetData()[3], 0x01);
    int32_t back = 0;
    EXPECT_EQ(chunk.Get(&back, 0), 4);
    EXPECT_EQ(back, v);
}

TEST(IByteChunk, ReadsPastTheEndFailWithoutTouchingTheDestination) {
    IByteChunk chunk;
    const int32_t v = 7;
    chunk.Put(&v);
    int32_t back = 99;
    // Four bytes from position 1 would need a fifth byte, so nothing is copied, not even the three
    // that exist.
    EXPECT_EQ(chunk.Get(&back, 1), -1);
    EXPECT_EQ(chunk.Get(&back, -1), -1);
    EXPECT_EQ(back, 99);
    char bytes[8];
    EXPECT_EQ(chunk.GetBytes(bytes, 5, 0), -1);
    EXPECT_EQ(chunk.GetBytes(bytes, 4, 0), 4);
}

TEST(IByteChunk, StringsAreLengthPrefixedAndChecked) {
    IByteChunk chunk;
    chunk.PutStr("hello");
    String8 text;
    // Four bytes of length plus five letters end at position 9.
    EXPECT_EQ(chunk.GetStr(text, 0), 9);
    EXPECT_STREQ(text.Get(), "hello");
    const int32_t huge = 1000;
    // Overwrites just the length prefix, so the chunk now claims more text than it holds.
    chunk.PutAt(0, &huge);
    EXPECT_EQ(chunk.GetStr(text, 0), -1);
    const int32_t negative = -5;
    chunk.PutAt(0, &negative);
    EXPECT_EQ(chunk.GetStr(text, 0), -1);
}

TEST(IByteChunk, OverwriteStaysInsideAndResizeZeroFills) {
    IByteChunk chunk;
    EXPECT_EQ(chunk.Resize(6), 6);
    const int32_t v = -1;
    EXPECT_EQ(chunk.PutAt(2, &v), 6);
    // Position 3 plus four bytes is 7, beyond the size of 6; PutAt does not grow the chunk.
    EXPECT_EQ(chunk.PutAt(3, &v), -1);
    EXPECT_EQ(chunk.GetData()[0], 0);
    EXPECT_EQ(chunk.GetData()[5], 0xFF);
    IByteChunk other;
    other.PutChunk(chunk);
    // Appending a chunk to itself must survive the storage moving while it is also the source.
    other.PutChunk(other);
    EXPECT_EQ(other.Size(), 12);
}

// A 60 MB state read from the host in 4 KB pieces: the storage doubles as it grows, so the
// chunk is copied a few dozen times, not once per piece.
TEST(IByteChunk, FillingPieceByPieceReallocatesLogarithmicallyOften) {
    constexpr int kPiece = 4096;
    constexpr int kBytes = 60 * 1024 * 1024;
    const std::vector<uint8_t> piece(kPiece, 0x5A);
    IByteChunk chunk;
    // Created after the piece and the chunk, so their own set-up is not counted.
    testsupport::AllocationCounter allocations;
    for (int filled = 0; filled < kBytes; filled += kPiece)
        chunk.PutBytes(piece.data(), kPiece);
    EXPECT_EQ(chunk.Size(), kBytes);
    EXPECT_LE(allocations.Count(), 40u); // log2(60 MB / 256 bytes) is about 18
    EXPECT_EQ(chunk.GetData()[kBytes - 1], 0x5A);
}
