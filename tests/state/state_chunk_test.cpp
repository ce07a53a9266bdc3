/*
 * Checks the binary state chunk: its layout, the position returned after reading, and the refusal
 * of damaged headers. Counted from the start of the state, the outer tag is at 0, its size at 4,
 * its version at 8, two more tags at 12 and 16, the inner size at 20, its version at 24, the text
 * length at 28 and the text at 32. One plug-in writes the chunk and a fresh one reads it, so the
 * reader's values and its list of changes show exactly what the read did.
 */
#include "state_test_plug.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

// Reads four bytes in the machine's own byte order. A negative result from Get fails the test, and
// the zero set beforehand gives the caller a defined value even then.
int32_t IntAt(const iplug::IByteChunk& chunk, int pos) {
    int32_t value = 0;
    EXPECT_GE(chunk.Get(&value, pos), 0);
    return value;
}

// Reads directly from the data, so the caller must make sure that four bytes exist at pos.
std::string TagAt(const iplug::IByteChunk& chunk, int pos) {
    return std::string(reinterpret_cast<const char*>(chunk.GetData()) + pos, 4);
}

// A chunk with some bytes in front, so every position is checked relative to the start.
constexpr int32_t kStart = 6;

iplug::IByteChunk ChunkAfterPrefix(const StateTestPlug& plug) {
    iplug::IByteChunk chunk;
    // Six characters without the closing zero, which is exactly kStart.
    chunk.PutBytes("prefix", kStart);
    EXPECT_TRUE(plug.SerializeForTest(chunk));
    return chunk;
}

} // namespace

// The preset name changes the text length one byte at a time, so both parities are covered.
TEST(StateChunk, LayoutSizesAndPadBytesFollowTheTextLength) {
    for (const char* name : {"a", "ab"}) {
        StateTestPlug plug;
        // The writer takes the preset name from slot 0, so changing it there changes the text
        // length.
        std::strcpy(plug.GetPreset(0)->mName, name);
        const iplug::IByteChunk chunk = ChunkAfterPrefix(plug);
        const int32_t textLength = IntAt(chunk, kStart + 28);
        // Text of odd length gets one pad byte, which counts in the outer size but not in the
        // inner one. With 101 bytes of text the outer size is 24 + 101 + 1 = 126, the inner size 8
        // + 101 = 109 and the whole chunk 6 + 32 + 101 + 1 = 140 bytes.
        const int32_t pad = textLength & 1;
        SCOPED_TRACE(textLength);
        EXPECT_EQ(TagAt(chunk, kStart), "RIFF");
        EXPECT_EQ(IntAt(chunk, kStart + 4), 24 + textLength + pad);
        EXPECT_EQ(IntAt(chunk, kStart + 8), 1);
        EXPECT_EQ(TagAt(chunk, kStart + 12), "NXCM");
        EXPECT_EQ(TagAt(chunk, kStart + 16), "NXCS");
        // The 8 covers the inner version and the text length field, which both lie behind the
        // inner size.
        EXPECT_EQ(IntAt(chunk, kStart + 20), 8 + textLength);
        EXPECT_EQ(IntAt(chunk, kStart + 24), 1);
        EXPECT_EQ(chunk.Size(), kStart + 32 + textLength + pad);
        if (pad == 1)
            EXPECT_EQ(chunk.GetData()[chunk.Size() - 1], 0);
        else
            EXPECT_EQ(chunk.GetData()[chunk.Size() - 1], '\n');
    }
}

TEST(StateChunk, ReaderReturnsTheExactEndSoTheBypassFlagFollows) {
    for (const char* name : {"odd?", "even"}) {
        StateTestPlug writer;
        writer.SetDistinctValues();
        std::strcpy(writer.GetPreset(0)->mName, name);
        iplug::IByteChunk chunk = ChunkAfterPrefix(writer);
        const int32_t end = chunk.Size();
        const int32_t bypass = 1;
        // Stands for the value that the host side stores right behind the state. It can be read
        // back only if the reader's end position is exact, pad byte included.
        chunk.Put(&bypass);

        StateTestPlug reader;
        const int32_t pos = reader.UnserializeForTest(chunk, kStart);
        // Fatal, because the position is used for the next read.
        ASSERT_EQ(pos, end);
        EXPECT_EQ(IntAt(chunk, pos), 1);
        for (int i = 0; i < 57; ++i)
            EXPECT_NEAR(reader.GetParam(i)->Value(), writer.GetParam(i)->Value(), 5e-7) << i;
        EXPECT_STREQ(reader.GetPreset(0)->mName, name);
        // One change is reported for each parameter, so none is skipped or announced twice.
        EXPECT_EQ(reader.mChanges.size(), 57u);
    }
}

TEST(StateChunk, NamedParametersOnlyFlagRestrictsTheRecall) {
    StateTestPlug writer;
    writer.SetDistinctValues();
    const iplug::IByteChunk chunk = ChunkAfterPrefix(writer);
    StateTestPlug reader;
    reader.mPresets.mNamedParamsOnly = true;
    reader.UnserializeForTest(chunk, kStart);
    // The fresh reader sits at its defaults while every value in the chunk differs from them, so a
    // parameter taken over by mistake would show.
    for (int i = 0; i < 57; ++i) {
        const bool named = IsNamedParamIdx(kNamedParams, i);
        EXPECT_NEAR(reader.GetParam(i)->Value(),
                    named ? writer.GetParam(i)->Value() : reader.GetParam(i)->GetDefault(), 5e-7)
            << i;
    }
}

// Describes one way to damage a good chunk, either by cutting it short or by overwriting one
// integer, and the position the reader should then return.
struct HeaderCase {
    const char* label;
    int cut;       // keep only this many bytes after the start (-1: all)
    int patchPos;  // offset of an int32 to overwrite (-1: none)
    int32_t patch; // value written there
    int expected;  // result relative to the start; -1000 for the result -1
};

class StateChunkHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(StateChunkHeader, RejectedHeaderTellsHowFarItWasReadAndChangesNothing) {
    StateTestPlug writer;
    writer.SetDistinctValues();
    const iplug::IByteChunk full = ChunkAfterPrefix(writer);
    iplug::IByteChunk chunk;
    // The cut counts from the start of the state, so a cut of 4 keeps 6 + 4 = 10 bytes: the prefix
    // and the first tag.
    const int keep = GetParam().cut < 0 ? full.Size() : kStart + GetParam().cut;
    chunk.PutBytes(full.GetData(), keep);
    if (GetParam().patchPos >= 0)
        chunk.PutAt(kStart + GetParam().patchPos, &GetParam().patch);

    StateTestPlug reader;
    const auto before = reader.Values();
    // The result -1 is an absolute value. Written relative to the start it would become 5, so the
    // marker -1000 stands for it instead.
    const int32_t expected = GetParam().expected == -1000 ? -1 : kStart + GetParam().expected;
    EXPECT_EQ(reader.UnserializeForTest(chunk, kStart), expected);
    EXPECT_EQ(reader.Values(), before);
    EXPECT_TRUE(reader.mChanges.empty());
}

// The array of five admits only literals of four characters. Copying the bytes gives an integer
// that PutAt writes back in the same order as the letters.
int32_t Tag(const char (&tag)[5]) {
    int32_t value = 0;
    std::memcpy(&value, tag, 4);
    return value;
}

// A number that is cut off gives -1. A tag that is missing or wrong gives the position of that
// tag: with 18 bytes kept, only two of the second tag remain and the result is 16. A refused
// version gives the position behind it, so the outer one at 8 yields 12 and the inner one at 24
// yields 28. An inner size of zero is refused only after the inner version has been read, hence 28
// as well.
INSTANTIATE_TEST_SUITE_P(Headers, StateChunkHeader,
                         ::testing::Values(HeaderCase{"NotRiff", -1, 0, Tag("RIFX"), 0},
                                           HeaderCase{"StartAtEnd", 0, -1, 0, 0},
                                           HeaderCase{"RiffOnly", 4, -1, 0, -1000},
                                           HeaderCase{"PartOfOuterSize", 6, -1, 0, -1000},
                                           HeaderCase{"NoOuterVersion", 8, -1, 0, -1000},
                                           HeaderCase{"OuterVersion2", -1, 8, 2, 12},
                                           HeaderCase{"WrongFirstTag", -1, 12, Tag("NXCX"), 12},
                                           HeaderCase{"NoFirstTag", 12, -1, 0, 12},
                                           HeaderCase{"WrongSecondTag", -1, 16, Tag("NXCM"), 16},
                                           HeaderCase{"NoSecondTag", 18, -1, 0, 16},
                                           HeaderCase{"PartOfInnerVersion", 26, -1, 0, -1000},
                                           HeaderCase{"InnerSizeZero", -1, 20, 0, 28},
                                           HeaderCase{"InnerVersion2", -1, 24, 2, 28}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(StateChunk, EmptyChunkAndStartOutsideReturnTheStart) {
    StateTestPlug reader;
    iplug::IByteChunk empty;
    EXPECT_EQ(reader.UnserializeForTest(empty, 0), 0);
    // A start outside the chunk comes back unchanged, whether it lies behind the end or, as below,
    // before the beginning.
    EXPECT_EQ(reader.UnserializeForTest(empty, 9), 9);
    const iplug::IByteChunk chunk = ChunkAfterPrefix(reader);
    EXPECT_EQ(reader.UnserializeForTest(chunk, -3), -3);
    EXPECT_TRUE(reader.mChanges.empty());
}

TEST(StateChunk, SizesAreTakenAsStored) {
    StateTestPlug writer;
    writer.GetParam(2)->Set(2.0);
    const iplug::IByteChunk original = ChunkAfterPrefix(writer);

    iplug::IByteChunk larger = original;
    const int32_t hugeOuter = 1000001;
    larger.PutAt(kStart + 4, &hugeOuter);
    StateTestPlug reader;
    // The end is computed from the stored size and not from the bytes present: 6 + 8 + 1000001,
    // plus one pad byte because the size is odd, gives 1000016. The 8 covers the outer tag and the
    // size field.
    EXPECT_EQ(reader.UnserializeForTest(larger, kStart), kStart + 8 + hugeOuter + 1);
    EXPECT_EQ(reader.GetParam(2)->Value(), 2.0);

    iplug::IByteChunk otherInner = original;
    const int32_t innerSize = 3;
    otherInner.PutAt(kStart + 20, &innerSize);
    StateTestPlug second;
    // The inner size has no part in finding the text or the end; any value but zero would have to
    // give this result as well, as the 3 used here shows.
    EXPECT_EQ(second.UnserializeForTest(otherInner, kStart), original.Size());
    EXPECT_EQ(second.GetParam(2)->Value(), 2.0);
}

TEST(StateChunk, AcceptedHeaderWithForeignPayloadStillReturnsTheEnd) {
    StateTestPlug reader;
    iplug::IByteChunk chunk;
    int32_t outerVersionPos = 0;
    int32_t innerVersionPos = 0;
    // Writes the header with its sizes still open and notes two positions, which CloseHeader needs
    // once the payload is in place.
    StateChunk::AppendHeader(chunk, outerVersionPos, innerVersionPos);
    const std::string text = "<PresetXMLTree><PluginVendor>Other</PluginVendor></PresetXMLTree>";
    const auto length = static_cast<int32_t>(text.size());
    chunk.Put(&length);
    chunk.PutBytes(text.data(), length);
    StateChunk::CloseHeader(chunk, outerVersionPos, innerVersionPos);
    // The header is good, so the reader returns the full end even though the text belongs to
    // another vendor and no parameter is changed.
    EXPECT_EQ(reader.UnserializeForTest(chunk, 0), chunk.Size());
    EXPECT_TRUE(reader.mChanges.empty());
}

TEST(StateChunk, HeaderWithoutTextClosesWithSizesFourAndTwenty) {
    iplug::IByteChunk chunk;
    int32_t outerVersionPos = 0;
    int32_t innerVersionPos = 0;
    StateChunk::AppendHeader(chunk, outerVersionPos, innerVersionPos);
    StateChunk::CloseHeader(chunk, outerVersionPos, innerVersionPos);
    EXPECT_EQ(chunk.Size(), 28);
    // The outer size leaves out its own tag and size field: 28 - 8 = 20. The inner size counts
    // only what follows it, the four bytes of the inner version.
    EXPECT_EQ(IntAt(chunk, 4), 20);
    EXPECT_EQ(IntAt(chunk, 20), 4);
}
