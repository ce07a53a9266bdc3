// The plug-in's side of the preset menu: the names it shows and the recall of its presets.

#include "core/nivolux5nogpu.h"

namespace {

const char* RecordName(const std::vector<std::unique_ptr<iplug::PresetRecord>>& list, int idx) {
    return idx >= 0 && idx < static_cast<int>(list.size()) ? list[static_cast<size_t>(idx)]->mName
                                                           : "";
}

const iplug::PresetRecord* FindRecord(const std::vector<std::unique_ptr<iplug::PresetRecord>>& list,
                                      int idx) {
    return idx >= 0 && idx < static_cast<int>(list.size()) ? list[static_cast<size_t>(idx)].get()
                                                           : nullptr;
}

} // namespace

const char* Nivolux5nogpu::GetCurrentPresetName() const {
    return GetPresetName(GetCurrentPresetIdx());
}

int Nivolux5nogpu::NFactoryPresets() const {
    return static_cast<int>(mPresets.mFactoryPresets.size());
}

const char* Nivolux5nogpu::GetFactoryPresetName(int idx) const {
    return RecordName(mPresets.mFactoryPresets, idx);
}

int Nivolux5nogpu::NUserPresets() const { return static_cast<int>(mPresets.mUserPresets.size()); }

const char* Nivolux5nogpu::GetUserPresetName(int idx) const {
    return RecordName(mPresets.mUserPresets, idx);
}

void Nivolux5nogpu::RestoreFactoryPreset(int idx) {
    if (const iplug::PresetRecord* record = FindRecord(mPresets.mFactoryPresets, idx))
        RestoreListPreset(*record);
}

void Nivolux5nogpu::RestoreUserPreset(int idx) {
    if (const iplug::PresetRecord* record = FindRecord(mPresets.mUserPresets, idx))
        RestoreListPreset(*record);
}

void Nivolux5nogpu::RestoreListPreset(const iplug::PresetRecord& record) {
    // The raised flag makes the state reader set only the named measurement settings, so
    // GUI scale, tooltips and the other editor settings stay as they are.
    mPresets.mNamedParamsOnly = true;
    CopyPresetToFirstSlot(*this, record);
    RestorePreset(0);
    mPresets.mNamedParamsOnly = false;
}

void Nivolux5nogpu::RestoreDefaultPreset() {
    CopyPresetToFirstSlot(*this, mPresets.mDefaultPreset);
    RestorePreset(0);
}
