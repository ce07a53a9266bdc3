#pragma once

#include "named_params.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "framework/preset_record.h"

namespace iplug {
class IPlugAPIBase;
} // namespace iplug

class IXMLPreset;

// Marks a value of a preset under construction that nobody gave; replaced by the
// parameter's default before the preset is stored.
constexpr double kPresetValueNotSet = 9.999e-8;

// One (parameter index, plain value) pair of a preset.
struct PresetValue {
    int paramIdx;
    double value;
};

// The plug-in's own preset store: factory presets, user presets from the data folder and the
// default record with every parameter at its default.
class IPresetManager {
public:
    IPresetManager() = default;
    // Frees the lists from the last entry to the first.
    ~IPresetManager();
    IPresetManager(const IPresetManager&) = delete;
    IPresetManager& operator=(const IPresetManager&) = delete;

    std::vector<std::unique_ptr<iplug::PresetRecord>> mFactoryPresets;
    std::vector<std::unique_ptr<iplug::PresetRecord>> mUserPresets;
    iplug::PresetRecord mDefaultPreset;
    // Raised around the recall of a factory or user preset: only the named parameters change.
    bool mNamedParamsOnly = false;
    const NamedParam* mNamedParams = kNamedParams;
};

// Builds the default record "Init" and the 21 factory presets and puts "Init" into preset
// slot 0. Needs the complete parameter table.
void MakeFactoryPresets(iplug::IPlugAPIBase& plug, IPresetManager& presets);

// Appends a new factory preset built from the pairs (parameters not given take defaults).
iplug::PresetRecord* MakePresetFromValues(const iplug::IPlugAPIBase& plug, IPresetManager& presets,
                                          const char* name,
                                          std::initializer_list<PresetValue> pairs);
void FillPresetFromValues(const iplug::IPlugAPIBase& plug, iplug::PresetRecord* record,
                          const char* name, std::initializer_list<PresetValue> pairs);

// Builds a preset from a preset file into the record (nothing for a null record). An
// unreadable file gives a record with an empty name and every parameter at its default.
void MakePresetFromFile(const iplug::IPlugAPIBase& plug, const IXMLPreset& xmlPreset,
                        iplug::PresetRecord* record, const std::string& path, bool namedOnly);

// Makes preset slot 0 a copy of the record.
void CopyPresetToFirstSlot(iplug::IPlugAPIBase& plug, const iplug::PresetRecord& record);
