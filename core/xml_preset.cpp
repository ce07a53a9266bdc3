#include "xml_preset.h"

#include "framework/iplug_api_base.h"
#include "framework/os.h"
#include "framework/output_file.h"
#include "preset_document.h"
#include "wide_path.h"
#include "xml_parameters.h"

#include <cstring>
#include <functional>
#include <optional>
#include <vector>

namespace {

// Only a regular file of at most kMaxPresetFileBytes is read; anything else is no file.
std::optional<std::string> ReadWholeFile(const std::string& path, std::string* whyNot = nullptr) {
    const WidePath wide(path);
    if (wide.Empty()) {
        if (whyNot)
            *whyNot = path.empty() ? "has no name" : "has a name that is not UTF-8";
        return std::nullopt;
    }
    return iplug::os::ReadRegularFile(wide.ToUtf8(), kMaxPresetFileBytes, whyNot);
}

std::function<bool(const char*)> PlugNameRule(const iplug::IPlugAPIBase& plug) {
    return [&plug](const char* name) { return IXMLPreset::IsAcceptedPluginName(plug, name); };
}

std::string FolderFile(const std::string& folder, const char* file) { return folder + "/" + file; }

} // namespace

bool IXMLPreset::IsAcceptedPluginName(const iplug::IPlugAPIBase& plug, const char* text) {
    return text != nullptr && std::strcmp(text, plug.GetPluginName()) == 0;
}

bool IXMLPreset::SavePresetXML(const iplug::IPlugAPIBase& plug, const std::string& path,
                               const std::string& presetName,
                               iplug::os::WriteFailure* failure) const {
    const std::string storedName = iplug::os::Utf8ToCp1252(presetName).value_or(std::string());
    std::vector<const char*> names(static_cast<size_t>(plug.NParams()));
    std::vector<double> values(static_cast<size_t>(plug.NParams()));
    for (int i = 0; i < plug.NParams(); ++i) {
        names[static_cast<size_t>(i)] = plug.GetParam(i)->GetName();
        values[static_cast<size_t>(i)] = plug.GetParam(i)->Value();
    }
    const std::string text =
        PrintPresetDocument({plug.GetMfrName(), plug.GetPluginName(), plug.GetPluginVersion()},
                            storedName.c_str(), names, values.data());
    iplug::os::WriteFailure why;
    const WidePath wide(path);
    const bool written = !wide.Empty() && iplug::os::WriteFileAtomic(wide.ToUtf8(), text, why);
    if (!written && wide.Empty())
        why = {path, path.empty() ? "no file name" : "its name is not UTF-8"};
    if (!written && failure)
        *failure = why;
    return written;
}

bool IXMLPreset::SaveDefaultPreset(const iplug::IPlugAPIBase& plug, const std::string& folder,
                                   iplug::os::WriteFailure* failure) const {
    return SavePresetXML(plug, FolderFile(folder, kDefaultPresetFile), "Init", failure);
}

bool IXMLPreset::_LoadPresetXML(iplug::IPlugAPIBase& plug, const std::string& path,
                                std::string& outName, bool applyOnly, bool checkOnly,
                                std::string* whyNot) const {
    // The whole file is checked before anything is applied, so a file that fails any rule
    // changes nothing at all.
    std::string why;
    PresetDocument doc;
    std::string storedName;
    if (const auto data = ReadWholeFile(path, &why))
        why = doc.CheckFileData(*data, plug.GetMfrName(), plug.GetPluginName(), PlugNameRule(plug),
                                storedName);
    if (!why.empty()) {
        if (whyNot)
            *whyNot = why;
        return false;
    }
    outName = doc.TextInUtf8(storedName);
    if (checkOnly)
        return true;

    // The named settings go back to their defaults first, so a file that lists only some of
    // them gives a defined result.
    if (mResetNamedOnLoad && mNamedParams != nullptr)
        for (const NamedParam* p = mNamedParams; p->paramIdx != -1; ++p)
            if (iplug::IParam* param = plug.GetParam(p->paramIdx))
                param->SetToDefault();
    doc.ForEachParam([&](const char* name, double value) {
        if (const int32_t idx = GetParamIdxByName(plug, name); idx >= 0)
            plug.GetParam(idx)->Set(value);
    });

    // The slot holds 255 bytes; a name from Windows-1252 may be longer in UTF-8, and the slot
    // cuts it at a character boundary, so it never holds a broken character.
    const char* slotName = outName.empty() ? nullptr : outName.c_str();
    plug.ModifyCurrentPreset(slotName);
    if (applyOnly)
        return true;
    // The recall runs OnParamChange for every parameter and hands every value to the
    // controls and the host.
    plug.RestorePreset(plug.GetCurrentPresetIdx());
    plug.ModifyCurrentPreset(slotName);
    return true;
}

bool IXMLPreset::LoadDefaultPreset(iplug::IPlugAPIBase& plug, const std::string& folder) const {
    std::string name;
    return _LoadPresetXML(plug, FolderFile(folder, kDefaultPresetFile), name, true, false);
}

bool IXMLPreset::LoadPresetXML2ParamArray(const iplug::IPlugAPIBase& plug, const std::string& path,
                                          double* values, std::string& outName,
                                          bool restricted) const {
    PresetDocument doc;
    const auto data = ReadWholeFile(path);
    if (!data || !doc.ParseFileData(*data))
        return false;
    if (mNamedParams != nullptr)
        for (const NamedParam* p = mNamedParams; p->paramIdx != -1; ++p)
            if (const iplug::IParam* param = plug.GetParam(p->paramIdx))
                values[p->paramIdx] = param->GetDefault();
    std::string storedName;
    if (!doc.CheckHeader(plug.GetMfrName(), PlugNameRule(plug), storedName))
        return false;
    // The name as a file without the byte-order mark stores it, which the caller converts.
    outName = doc.IsUtf8() ? iplug::os::Utf8ToCp1252(storedName).value_or(storedName) : storedName;
    return doc.ForEachParam([&](const char* name, double value) {
        const int32_t idx = GetParamIdxByName(plug, name);
        if (idx < 0 || (restricted && !IsNamedParamIdx(mNamedParams, idx)))
            return;
        values[idx] = value;
    });
}
