/*
 * Turns lists of parameter values into preset records, each a name plus a complete state chunk.
 * Both builders start from an array in which every entry is marked as unset, overwrite the entries
 * that the pairs or the preset file give, and pass the array to StoreValues, which fills the gaps
 * and writes the chunk. The record's name has to be set before that last step, because it goes to
 * the XML writer too. The factory list is built on top of this, and slot 0 of the plug-in receives
 * the default record.
 */
#include "preset_manager.h"

#include "framework/iplug_api_base.h"
#include "framework/os.h"
#include "preset_document.h"
#include "state_chunk.h"
#include "xml_parameters.h"
#include "xml_preset.h"

#include <string>
#include <vector>

IPresetManager::~IPresetManager() {
    // std::vector does not specify the order in which its destructor destroys elements, so popping
    // fixes it; user presets go before factory presets.
    while (!mUserPresets.empty())
        mUserPresets.pop_back();
    while (!mFactoryPresets.empty())
        mFactoryPresets.pop_back();
}

namespace {

std::vector<double> UnsetValues(const iplug::IPlugAPIBase& plug) {
    return std::vector<double>(static_cast<size_t>(plug.NParams()), kPresetValueNotSet);
}

// Appends the state chunk of the values to the record's chunk; values nobody gave take the
// parameter's default (never its current value).
void StoreValues(const iplug::IPlugAPIBase& plug, iplug::PresetRecord& record,
                 std::vector<double>& values) {
    // Both are offsets into the chunk, set by AppendHeader and needed again by CloseHeader. The
    // header goes to the chunk's end, so the record's chunk should be empty on entry.
    int32_t outerVersionPos = 0;
    int32_t innerVersionPos = 0;
    StateChunk::AppendHeader(record.mChunk, outerVersionPos, innerVersionPos);
    // The exact comparison works because the marker is only copied, never computed. A pair must
    // not carry 9.999e-8 itself, as it would be replaced by the default.
    for (int i = 0; i < plug.NParams(); ++i)
        if (values[static_cast<size_t>(i)] == kPresetValueNotSet)
            values[static_cast<size_t>(i)] = plug.GetParam(i)->GetDefault();
    IXMLParameters::SerializePresetParams2XMLString(plug, values.data(), record.mChunk,
                                                    record.mName);
    StateChunk::CloseHeader(record.mChunk, outerVersionPos, innerVersionPos);
}

} // namespace

void FillPresetFromValues(const iplug::IPlugAPIBase& plug, iplug::PresetRecord* record,
                          const char* name, std::initializer_list<PresetValue> pairs) {
    if (record == nullptr)
        return;
    record->mInitialized = true;
    iplug::CopyPresetName(record->mName, name);
    std::vector<double> values = UnsetValues(plug);
    // When an index occurs twice, the later pair wins.
    for (const PresetValue& pair : pairs) {
        // A pair whose lookup gives null is skipped before its index is used to write into the
        // array.
        const iplug::IParam* param = plug.GetParam(pair.paramIdx);
        if (param == nullptr)
            continue;
        // Switches, lists and whole numbers take whole values.
        const bool whole = param->Type() == iplug::IParam::kTypeInt ||
                           param->Type() == iplug::IParam::kTypeEnum ||
                           param->Type() == iplug::IParam::kTypeBool;
        // The cast drops the fraction toward zero: 2.9 becomes 2 and -0.5 becomes 0.
        values[static_cast<size_t>(pair.paramIdx)] =
            whole ? static_cast<double>(static_cast<int>(pair.value)) : pair.value;
    }
    StoreValues(plug, *record, values);
}

iplug::PresetRecord* MakePresetFromValues(const iplug::IPlugAPIBase& plug, IPresetManager& presets,
                                          const char* name,
                                          std::initializer_list<PresetValue> pairs) {
    // The list owns the record and the caller only borrows the pointer. It stays valid when the
    // list grows, since growth moves the unique_ptr and not the record.
    presets.mFactoryPresets.push_back(std::make_unique<iplug::PresetRecord>());
    iplug::PresetRecord* record = presets.mFactoryPresets.back().get();
    FillPresetFromValues(plug, record, name, pairs);
    return record;
}

void MakePresetFromFile(const iplug::IPlugAPIBase& plug, const IXMLPreset& xmlPreset,
                        iplug::PresetRecord* record, const std::string& path, bool namedOnly) {
    if (record == nullptr)
        return;
    record->mInitialized = true;
    std::vector<double> values = UnsetValues(plug);
    std::string storedName;
    // Entries the loader leaves untouched keep the marker and become defaults in StoreValues.
    xmlPreset.LoadPresetXML2ParamArray(plug, path, values.data(), storedName, namedOnly);
    iplug::CopyPresetName(record->mName, iplug::os::Cp1252ToUtf8(storedName).c_str());
    StoreValues(plug, *record, values);
}

void CopyPresetToFirstSlot(iplug::IPlugAPIBase& plug, const iplug::PresetRecord& record) {
    iplug::PresetRecord* slot = plug.GetPreset(0);
    if (slot == nullptr)
        return;
    // Without the clear, the slot's previous state would stay in front of the new chunk and be
    // read first.
    slot->mChunk.Clear();
    slot->mChunk.PutChunk(record.mChunk);
    slot->mInitialized = true;
    iplug::CopyPresetName(slot->mName, record.mName);
}

void MakeFactoryPresets(iplug::IPlugAPIBase& plug, IPresetManager& presets) {
    // An empty pair list leaves every entry unset, so the record holds only defaults. It must be
    // filled before it is copied to slot 0 below.
    FillPresetFromValues(plug, &presets.mDefaultPreset, "Init", {});
    MakePresetFromValues(plug, presets, "Init", {});
    CopyPresetToFirstSlot(plug, presets.mDefaultPreset);

    // EBU type with RMS reference -18 dBFS and window 300 ms.
    const auto ebu = [&](const char* name, double refLevel, int offset) {
        // Only parameters 20 and 21 vary between these presets; one not listed, such as 11, takes
        // its default. The double(offset) cast is required, since braces reject a narrowing
        // conversion from a non-constant int.
        MakePresetFromValues(plug, presets, name,
                             {{2, 1},
                              {5, 0},
                              {6, 0.0},
                              {7, -18.0},
                              {8, 0},
                              {9, 0},
                              {10, 300.0},
                              {18, 1},
                              {19, 0.0},
                              {20, refLevel},
                              {21, double(offset)}});
    };
    ebu("LUFS EBU R128", -23.0, 0);
    // Differs from the preset above only in parameter 21, which goes from 0 to 1. Names with "LU"
    // as a separate word pass 1, those with LUFS or LKFS as the unit pass 0.
    ebu("LU EBU R128", -23.0, 1);
    ebu("LU -20 (-20LUFS)", -20.0, 1);
    ebu("LU -16 (-16LUFS)", -16.0, 1);
    ebu("LU -14 (-14LUFS)", -14.0, 1);
    ebu("LU -12 (-12LUFS)", -12.0, 1);
    ebu("LU -10 (-10LUFS)", -10.0, 1);
    ebu("LKFS ITU BS1770-4", -24.0, 0);
    ebu("LKFS ATSC A/85", -24.0, 0);

    // RMS type with the RMS offset on and EBU channel configuration "1.0".
    const auto rms = [&](const char* name, double refLevel) {
        // Here the reference level goes to parameter 7, while parameter 20 stays at -23.0; the EBU
        // presets do the reverse.
        MakePresetFromValues(plug, presets, name,
                             {{2, 0},
                              {5, 0},
                              {6, 0.0},
                              {7, refLevel},
                              {8, 1},
                              {9, 0},
                              {10, 600.0},
                              {18, 0},
                              {19, 0.0},
                              {20, -23.0},
                              {21, 0}});
    };
    rms("dB K-20", -20.0);
    rms("dB K-16", -16.0);
    rms("dB K-14", -14.0);
    rms("dB K-12", -12.0);
    rms("dB K-10", -10.0);
    // Written out because the helper above fixes parameter 10 at 600 and does not set parameter
    // 11.
    MakePresetFromValues(plug, presets, "TASA Leq(M)",
                         {{2, 0},
                          {5, 0},
                          {6, 0.0},
                          {7, -108.0},
                          {8, 1},
                          {9, 0},
                          {10, 3000.0},
                          {11, 5},
                          {18, 0},
                          {19, 0.0},
                          {20, -23.0},
                          {21, 0}});

    // DIAL type; every named setting is given.
    const auto dial = [&](const char* name, double refLevel, int offset, double sWindowMs) {
        // The reference level, offset and window go to parameters 31, 32 and 33, so 7, 10, 20 and
        // 21 hold the same values in each of these presets.
        MakePresetFromValues(plug, presets, name,
                             {{2, 2},
                              {5, 0},
                              {6, 0.0},
                              {7, -18.0},
                              {8, 0},
                              {9, 0},
                              {10, 600.0},
                              {11, 0},
                              {18, 1},
                              {19, 0.0},
                              {20, -23.0},
                              {21, 0},
                              {29, 1},
                              {30, 0.0},
                              {31, refLevel},
                              {32, double(offset)},
                              {33, sWindowMs}});
    };
    dial("LKFS Dialog 10s", -24.0, 0, 10000.0);
    dial("LK Dialog 10s", -24.0, 1, 10000.0);
    dial("LKFS Dialog 3s", -24.0, 0, 3000.0);
    dial("LK Dialog 3s", -24.0, 1, 3000.0);
    // Same as "LKFS Dialog 3s" except for the reference level, -27 instead of -24.
    dial("Netflix 2020 LKFS", -27.0, 0, 3000.0);
}
