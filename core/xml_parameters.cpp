/*
 * Converts between a plug-in's parameter values and the framed XML text in a byte chunk. Both
 * writers collect the plug-in's identity, the parameter names and one value per index, have
 * PrintPresetDocument make the text, and append it through AppendFramedText. The reader goes the
 * other way: it cuts the text out of its frame, parses it, checks the header, and matches each
 * stored name to a live parameter before it announces the change.
 */
#include "xml_parameters.h"

#include "framework/iplug_api_base.h"
#include "preset_document.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

PresetDocIdentity IdentityOf(const iplug::IPlugAPIBase& plug) {
    return {plug.GetMfrName(), plug.GetPluginName(), plug.GetPluginVersion()};
}

// The vector holds borrowed pointers, so it is only good while the parameters keep their names.
// Entry i belongs to parameter i, the same order as the values array.
std::vector<const char*> ParamNames(const iplug::IPlugAPIBase& plug) {
    std::vector<const char*> names(static_cast<size_t>(plug.NParams()));
    for (int i = 0; i < plug.NParams(); ++i)
        names[static_cast<size_t>(i)] = plug.GetParam(i)->GetName();
    return names;
}

bool AppendFramedText(iplug::IByteChunk& chunk, const std::string& text) {
    if (text.empty())
        return false;
    // The length counts the text alone, not its own four bytes: a text of 10 bytes adds 14 to the
    // chunk.
    const auto length = static_cast<int32_t>(text.size());
    chunk.Put(&length);
    chunk.PutBytes(text.data(), length);
    return true;
}

} // namespace

int32_t GetParamIdxByName(const iplug::IPlugAPIBase& plug, const char* name) {
    if (name == nullptr)
        return -1;
    for (int i = 0; i < plug.NParams(); ++i)
        if (std::strcmp(plug.GetParam(i)->GetName(), name) == 0)
            return i;
    return -1;
}

bool IXMLParameters::SerializeParams2XMLString(const iplug::IPlugAPIBase& plug,
                                               iplug::IByteChunk& chunk) {
    std::vector<double> values(static_cast<size_t>(plug.NParams()));
    for (int i = 0; i < plug.NParams(); ++i)
        values[static_cast<size_t>(i)] = plug.GetParam(i)->Value();
    const char* presetName = plug.NPresets() > 0 ? plug.GetPresetName(0) : "";
    return AppendFramedText(
        chunk, PrintPresetDocument(IdentityOf(plug), presetName, ParamNames(plug), values.data()));
}

bool IXMLParameters::SerializePresetParams2XMLString(const iplug::IPlugAPIBase& plug,
                                                     const double* values, iplug::IByteChunk& chunk,
                                                     const char* presetName) {
    return AppendFramedText(
        chunk, PrintPresetDocument(IdentityOf(plug), presetName, ParamNames(plug), values));
}

int32_t IXMLParameters::UnSerializeXMLString2Params(iplug::IPlugAPIBase& plug,
                                                    const iplug::IByteChunk& chunk,
                                                    int32_t startPos, bool restricted,
                                                    const NamedParam* table) {
    const int64_t size = chunk.Size();
    // The sum is made in 64 bits so that a startPos near the int32 limit cannot wrap round and
    // pass the test.
    if (startPos < 0 || int64_t{startPos} + 4 > size)
        return 0;
    int32_t length = 0;
    chunk.Get(&length, startPos);
    // The text stays empty when the length is below 1 or reaches past the chunk. With startPos 8
    // and length 20, the chunk must hold at least 32 bytes.
    std::string text;
    if (length >= 1 && int64_t{startPos} + 4 + length <= size)
        text.assign(reinterpret_cast<const char*>(chunk.GetData()) + startPos + 4,
                    static_cast<size_t>(length));

    PresetDocument doc;
    if (!doc.Parse(text, false))
        return 0;
    std::string presetName;
    const char* plugName = plug.GetPluginName();
    // The header is checked before the first write to the plug-in, so a document with another
    // plug-in name changes neither the slot name nor a value.
    if (!doc.CheckHeader(
            plug.GetMfrName(),
            [plugName](const char* found) { return std::strcmp(found, plugName) == 0; },
            presetName))
        return 0;
    // Names inside the plug-in are UTF-8.
    if (iplug::PresetRecord* slot = plug.GetPreset(0))
        iplug::CopyPresetName(slot->mName, doc.TextInUtf8(presetName).c_str());

    const bool complete = doc.ForEachParam([&](const char* name, double value) {
        const int32_t idx = GetParamIdxByName(plug, name);
        // An unknown or unlisted name is skipped and does not count as a failure.
        if (idx < 0 || (restricted && !IsNamedParamIdx(table, idx)))
            return;
        plug.GetParam(idx)->Set(value);
    });
    if (!complete)
        return 0;
    // Sent once, after the last value is set, so the plug-in reacts to the whole set and not to a
    // half-loaded one.
    plug.OnParamReset(iplug::kPresetRecall);
    return startPos + 4 + length;
}
