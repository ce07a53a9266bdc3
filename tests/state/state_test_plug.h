#pragma once

// A plug-in with the product's 57 host parameters and its state overrides, for testing the
// state code without the meters and the editor.

#include "framework/iplug_vst3.h"
#include "plug_paths.h"
#include "preset_manager.h"
#include "state_chunk.h"
#include "xml_parameters.h"
#include "xml_preset.h"

#include <string>
#include <vector>

class StateTestPlug : public iplug::IPlugVST3,
                      public IMPlugPaths,
                      public IXMLPreset,
                      public IXMLParameters {
public:
    // With makePresets the factory presets are built and slot 0 holds "Init".
    explicit StateTestPlug(bool makePresets = true);

    // Every OnParamChange call, as (index, source).
    std::vector<std::pair<int, int>> mChanges;
    IPresetManager mPresets;

    // Sets every host parameter to a value away from its default (inside its range).
    void SetDistinctValues();
    std::vector<double> Values() const;
    int UnserializeForTest(const iplug::IByteChunk& chunk, int pos) {
        return UnserializeState(chunk, pos);
    }
    bool SerializeForTest(iplug::IByteChunk& chunk) const { return SerializeState(chunk); }

protected:
    void OnParamChange(int paramIdx, int source, int) override {
        mChanges.emplace_back(paramIdx, source);
    }
    bool SerializeState(iplug::IByteChunk& chunk) const override {
        return SerializeStateChunk(*this, chunk);
    }
    int UnserializeState(const iplug::IByteChunk& chunk, int startPos) override {
        return UnserializeStateChunk(*this, chunk, startPos, mPresets);
    }
};
