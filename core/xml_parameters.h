#pragma once

#include "named_params.h"

#include <cstdint>

namespace iplug {
class IPlugAPIBase;
class IByteChunk;
} // namespace iplug

// Index of the first host parameter whose name equals the text byte for byte; -1 for none.
int32_t GetParamIdxByName(const iplug::IPlugAPIBase& plug, const char* name);

// The XML parameter document ("PresetXMLTree") that the state chunk, the preset records and
// the preset files share. In a byte chunk it is framed as an int32 length and the text.
class IXMLParameters {
public:
    // Appends the document of the live values, named after preset slot 0. False (and nothing
    // appended) when the printed text is empty.
    static bool SerializeParams2XMLString(const iplug::IPlugAPIBase& plug,
                                          iplug::IByteChunk& chunk);

    // The same with one plain value per host parameter and the given name (null = empty).
    static bool SerializePresetParams2XMLString(const iplug::IPlugAPIBase& plug,
                                                const double* values, iplug::IByteChunk& chunk,
                                                const char* presetName);

    // Reads a framed document at startPos and applies it to the live parameters; with
    // restricted set, only parameters listed in the table. Returns the position after the
    // text, or 0 on any failure.
    static int32_t UnSerializeXMLString2Params(iplug::IPlugAPIBase& plug,
                                               const iplug::IByteChunk& chunk, int32_t startPos,
                                               bool restricted, const NamedParam* table);
};
