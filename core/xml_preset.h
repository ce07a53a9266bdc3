#pragma once

#include "named_params.h"

#include <string>

namespace iplug {
class IPlugAPIBase;
namespace os {
struct WriteFailure;
} // namespace os
} // namespace iplug

// Preset files: the XML parameter document written straight into a ".nxp" file, with the
// preset name stored in Windows-1252.
class IXMLPreset {
public:
    // Set once by the plug-in constructor.
    void SetNamedParams(const NamedParam* table, bool resetNamedOnLoad) {
        mNamedParams = table;
        mResetNamedOnLoad = resetNamedOnLoad;
    }

    // Writes the live parameters; true when the file was written completely. The file is
    // written whole or not at all (framework/output_file.h), so a failure leaves the previous
    // file in place; failure (when given) then holds the path and the reason.
    bool SavePresetXML(const iplug::IPlugAPIBase& plug, const std::string& path,
                       const std::string& presetName,
                       iplug::os::WriteFailure* failure = nullptr) const;
    // "default.nxp" in the folder, named "Init".
    bool SaveDefaultPreset(const iplug::IPlugAPIBase& plug, const std::string& folder,
                           iplug::os::WriteFailure* failure = nullptr) const;

    // Loads (both flags clear: apply, store in the current slot, recall it and inform the
    // host), applies only (applyOnly: apply and store in the current slot) or only checks
    // (checkOnly: nothing changes). True when the file passes every rule; outName receives
    // the preset name in UTF-8 in every mode. The file is checked whole first: one that fails
    // changes nothing, and whyNot (when given) says why, as a phrase that follows "the file".
    bool _LoadPresetXML(iplug::IPlugAPIBase& plug, const std::string& path, std::string& outName,
                        bool applyOnly, bool checkOnly, std::string* whyNot = nullptr) const;
    // Applies "default.nxp" of the folder.
    bool LoadDefaultPreset(iplug::IPlugAPIBase& plug, const std::string& folder) const;

    // Reads a file into one plain value per host parameter without touching the live
    // parameters: the named entries start at their defaults, values are stored unchanged.
    // outName receives the name as stored (Windows-1252).
    bool LoadPresetXML2ParamArray(const iplug::IPlugAPIBase& plug, const std::string& path,
                                  double* values, std::string& outName, bool restricted) const;

    static bool IsAcceptedPluginName(const iplug::IPlugAPIBase& plug, const char* text);

    static constexpr const char* kDefaultPresetFile = "default.nxp";

private:
    const NamedParam* mNamedParams = nullptr;
    bool mResetNamedOnLoad = false;
};
