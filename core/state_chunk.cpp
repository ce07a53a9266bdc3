/*
 * Wraps the XML parameter text in two nested, sized blocks and reads it back. The sizes are
 * unknown until the text is written, so AppendHeader reserves their fields, the caller appends the
 * text, and CloseHeader fills them in. The reader checks the header field by field and applies
 * parameters only when all of it matches.
 */
#include "state_chunk.h"

#include "framework/iplug_api_base.h"
#include "preset_manager.h"
#include "xml_parameters.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// The array type admits only four-letter literals; the terminating zero is not written.
void PutTag(iplug::IByteChunk& chunk, const char (&tag)[5]) { chunk.PutBytes(tag, 4); }

// Reads the tag at pos: 1 when it matches, 0 when it differs, -1 when it lies outside.
int TagAt(const iplug::IByteChunk& chunk, int32_t pos, const char (&tag)[5]) {
    char bytes[4];
    if (pos < 0 || chunk.GetBytes(bytes, 4, pos) < 0)
        return -1;
    return std::memcmp(bytes, tag, 4) == 0 ? 1 : 0;
}

bool IntAt(const iplug::IByteChunk& chunk, int32_t pos, int32_t& value) {
    return chunk.Get(&value, pos) >= 0;
}

void PadToEven(iplug::IByteChunk& chunk, int32_t size) {
    if ((size & 1) != 0) {
        const uint8_t zero = 0;
        chunk.PutBytes(&zero, 1);
    }
}

} // namespace

// In an empty chunk the outer version lands at 8, the inner version at 24 and the text at 28,
// which is kHeaderSize. Both size fields stay 0 until CloseHeader.
void StateChunk::AppendHeader(iplug::IByteChunk& chunk, int32_t& outerVersionPos,
                              int32_t& innerVersionPos) {
    const int32_t placeholder = 0;
    PutTag(chunk, "RIFF");
    chunk.Put(&placeholder);
    outerVersionPos = chunk.Size();
    chunk.Put(&kOuterVersion);
    PutTag(chunk, "NXCM");
    PutTag(chunk, "NXCS");
    chunk.Put(&placeholder);
    innerVersionPos = chunk.Size();
    chunk.Put(&kInnerVersion);
}

void StateChunk::CloseHeader(iplug::IByteChunk& chunk, int32_t outerVersionPos,
                             int32_t innerVersionPos) {
    // Each size counts from its version field, which directly follows the size field, hence the -
    // 4 below. The inner block is closed first because its pad byte counts in the outer size but
    // not in its own. With 101 bytes of text in an empty chunk, the inner size is 129 - 24 = 105,
    // one pad byte follows, and the outer size is 130 - 8 = 122.
    const int32_t innerSize = chunk.Size() - innerVersionPos;
    chunk.PutAt(innerVersionPos - 4, &innerSize);
    PadToEven(chunk, innerSize);
    const int32_t outerSize = chunk.Size() - outerVersionPos;
    chunk.PutAt(outerVersionPos - 4, &outerSize);
    PadToEven(chunk, outerSize);
}

bool SerializeStateChunk(const iplug::IPlugAPIBase& plug, iplug::IByteChunk& chunk) {
    int32_t outerVersionPos = 0;
    int32_t innerVersionPos = 0;
    StateChunk::AppendHeader(chunk, outerVersionPos, innerVersionPos);
    const bool written = IXMLParameters::SerializeParams2XMLString(plug, chunk);
    // Runs even when the writer reports failure, so the sizes always match the bytes present.
    StateChunk::CloseHeader(chunk, outerVersionPos, innerVersionPos);
    return written;
}

int32_t UnserializeStateChunk(iplug::IPlugAPIBase& plug, const iplug::IByteChunk& chunk,
                              int32_t startPos, const IPresetManager& presets) {
    const int32_t s = startPos;
    if (chunk.Size() == 0)
        return s;
    // A tag outside the chunk gives -1 and is treated like a mismatch.
    if (TagAt(chunk, s, "RIFF") != 1)
        return s;
    int32_t outerSize = 0;
    int32_t outerVersion = 0;
    if (!IntAt(chunk, s + 4, outerSize) || !IntAt(chunk, s + 8, outerVersion))
        return -1;
    if (outerVersion != StateChunk::kOuterVersion)
        return s + 12;
    if (TagAt(chunk, s + 12, "NXCM") != 1)
        return s + 12;
    if (TagAt(chunk, s + 16, "NXCS") != 1)
        return s + 16;
    int32_t innerSize = 0;
    int32_t innerVersion = 0;
    if (!IntAt(chunk, s + 20, innerSize) || !IntAt(chunk, s + 24, innerVersion))
        return -1;
    // An inner size of 0 is what AppendHeader leaves before the block is closed.
    if (innerSize == 0 || innerVersion != StateChunk::kInnerVersion)
        return s + StateChunk::kHeaderSize;

    IXMLParameters::UnSerializeXMLString2Params(plug, chunk, s + StateChunk::kHeaderSize,
                                                presets.mNamedParamsOnly, presets.mNamedParams);
    // The stored size is trusted as the framework expects; only the arithmetic is kept
    // inside the int32 range.
    const int64_t end = int64_t{s} + 8 + outerSize + (outerSize & 1);
    // The 8 covers the tag and the size field: an outer size of 122 at position 0 gives 130. The
    // result follows from the stored size, not from how much the XML reader consumed.
    return static_cast<int32_t>(std::clamp<int64_t>(end, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}
