// The actions that the editor's own controls send to OnParamChange above the host
// parameters: about box, version check, preset files, the user preset list and GUI scaling.

#include <string>

#include "core/nivolux5nogpu.h"
#include "editor/file_message.h"
#include "editor/ib_preset_menu_vx.h"
#include "framework/graphics/igraphics.h"
#include "framework/os.h"
#include "framework/output_file.h"

namespace {

IBPresetMenuVx* FindPresetMenu(iplug::igraphics::IGraphics* ui) {
    return ui ? dynamic_cast<IBPresetMenuVx*>(ui->GetControlWithTag(kTagPresetMenu)) : nullptr;
}

// A saved preset is named after its file: the part after the last "/", without its last
// extension (a leading dot starts the name and is kept), at most 259 bytes.
std::string PresetNameFromPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0)
        name.resize(dot);
    if (name.size() > 259)
        name.resize(259);
    return name;
}

// A save that failed left any earlier file as it was; the box says where and why.
void ShowSaveFailure(iplug::igraphics::IGraphics& ui, const char* caption, const char* what,
                     const iplug::os::WriteFailure& failure) {
    ShowFileMessage(ui, caption, failure.path,
                    std::string(what) + " was not saved: " + failure.reason +
                        ".\nA file that was there before is as it was.");
}

} // namespace

void Nivolux5nogpu::RunEditorAction(int action) {
    iplug::igraphics::IGraphics* ui = GetUI();
    switch (action) {
    case kActionAbout:
        if (ui)
            mAboutRequested.store(true, std::memory_order_relaxed);
        break;
    case kActionVersionCheck:
        if (ui)
            mUpdateCheckRequested.store(true, std::memory_order_relaxed);
        break;
    case kActionLoadPreset:
        if (const IBPresetMenuVx* menu = FindPresetMenu(ui);
            menu && !menu->GetChosenFilePath().empty()) {
            // A copy: the load updates the editor, which must not pull the path away.
            const std::string path = menu->GetChosenFilePath();
            std::string name, whyNot;
            if (!_LoadPresetXML(*this, path, name, false, false, &whyNot))
                ShowFileMessage(*ui, "Load preset", path,
                                "The preset was not loaded: the file " + whyNot +
                                    ".\nNo setting was changed.");
        }
        break;
    case kActionSavePreset:
        if (const IBPresetMenuVx* menu = FindPresetMenu(ui);
            menu && !menu->GetChosenFilePath().empty()) {
            const std::string path = menu->GetChosenFilePath();
            iplug::os::WriteFailure failure;
            if (!SavePresetXML(*this, path, PresetNameFromPath(path), &failure))
                ShowSaveFailure(*ui, "Save preset", "The preset", failure);
        }
        break;
    case kActionSaveDefault:
        if (ui) {
            iplug::os::WriteFailure failure;
            if (!SaveDefaultPreset(*this, GetFormatFolder(), &failure))
                ShowSaveFailure(*ui, "Save as default", "The default preset", failure);
        }
        break;
    case kActionRebuildUserPresets:
        if (ui)
            RebuildUserPresets();
        break;
    case kActionScaleFromEditor:
        // The editor already has this size, so no resize is requested.
        if (ui) {
            const double scale = ui->GetDrawScale();
            mGUIScale.store(scale, std::memory_order_relaxed);
            SetParamFromPlugin(kGUIScale, scale, iplug::kUI);
        }
        break;
    case kActionResetScale:
    case kActionSmallestScale:
    case kActionFixedGUIScale: {
        double scale = 1.0;
        if (action == kActionSmallestScale) {
            scale = GetParam(kGUIScale)->GetMin();
        } else if (action == kActionFixedGUIScale) {
            const iplug::IParam* fixed = mEditorOnlyParams.Get(action - mFirstEditorOnlyAction);
            if (!fixed)
                break;
            scale = FixedGUIScale(static_cast<int>(fixed->Value()));
        }
        mGUIScale.store(scale, std::memory_order_relaxed);
        SetParamFromPlugin(kGUIScale, scale, iplug::kUI);
        mResizePending.store(true, std::memory_order_relaxed);
        break;
    }
    default:
        // 57, 60 and everything outside the action list reach only the common end.
        break;
    }
}

double Nivolux5nogpu::FixedGUIScale(int position) const {
    const iplug::IParam* scale = GetParam(kGUIScale);
    if (position == 0)
        return scale->GetMin();
    if (position >= 1 && position <= 9)
        return 0.75 + 0.25 * (position - 1);
    if (position == 10)
        return scale->GetMax();
    return scale->GetDefault();
}

void Nivolux5nogpu::RebuildUserPresets() {
    auto& users = mPresets.mUserPresets;
    while (!users.empty())
        users.pop_back();
    // Every regular file whose name holds ".nxp" anywhere, in byte order of the names; each
    // must pass every reading rule before it is read into a record.
    const std::string& folder = GetDataFolder();
    for (const std::string& name : iplug::os::ListFolder(folder, "")) {
        if (name.find(".nxp") == std::string::npos)
            continue;
        const std::string path = folder + "/" + name;
        std::string presetName;
        if (!_LoadPresetXML(*this, path, presetName, false, true))
            continue;
        auto record = std::make_unique<iplug::PresetRecord>();
        MakePresetFromFile(*this, *this, record.get(), path, mPresets.mNamedParamsOnly);
        users.push_back(std::move(record));
    }
}
