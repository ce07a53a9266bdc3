#pragma once

#include <cstdint>

namespace iplug {
class IPlugAPIBase;
class IByteChunk;
} // namespace iplug

class IPresetManager;

// The plug-in state as one RIFF-like block around the XML parameter document:
// "RIFF", outer size, outer version 1, "NXCM", "NXCS", inner size, inner version 1,
// the framed text, then pad bytes that keep both sizes even.
namespace StateChunk {
constexpr int32_t kOuterVersion = 1;
constexpr int32_t kInnerVersion = 1;
constexpr int32_t kHeaderSize = 28; // bytes before the framed text

// Writes the header (up to and including the inner version) at the chunk's end and
// returns the positions of the outer and inner version fields.
void AppendHeader(iplug::IByteChunk& chunk, int32_t& outerVersionPos, int32_t& innerVersionPos);

// Stores both sizes and appends their pad bytes, once the payload has been appended.
void CloseHeader(iplug::IByteChunk& chunk, int32_t outerVersionPos, int32_t innerVersionPos);
} // namespace StateChunk

// Appends one state chunk of the live parameter values; the result of the XML writer.
bool SerializeStateChunk(const iplug::IPlugAPIBase& plug, iplug::IByteChunk& chunk);

// Checks the header at startPos and applies the payload (only the named parameters while the
// preset manager's named-parameters-only flag is raised). Returns the position after the
// chunk; startPos, startPos + 12, + 16 or + 28 for a header rejected at that point; -1 when
// the chunk ends inside a size or version field.
int32_t UnserializeStateChunk(iplug::IPlugAPIBase& plug, const iplug::IByteChunk& chunk,
                              int32_t startPos, const IPresetManager& presets);
