#pragma once

// What the preset menu asks of the plug-in: the name of the current preset, the factory and
// user preset lists, and the recall of a preset through preset slot 0.
class IPresetMenuHost {
public:
    virtual ~IPresetMenuHost() = default;

    // The name of the current preset slot; empty when there is none.
    virtual const char* GetCurrentPresetName() const = 0;
    virtual int NFactoryPresets() const = 0;
    virtual const char* GetFactoryPresetName(int idx) const = 0;
    virtual int NUserPresets() const = 0;
    virtual const char* GetUserPresetName(int idx) const = 0;

    // A factory or user preset changes only the named measurement settings; the editor
    // settings stay. The controls and the host get every value.
    virtual void RestoreFactoryPreset(int idx) = 0;
    virtual void RestoreUserPreset(int idx) = 0;
    // The default preset changes every host parameter.
    virtual void RestoreDefaultPreset() = 0;
};
