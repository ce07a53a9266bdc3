#include "vst2/vst2_entry.h"

#include "core/nivolux5nogpu.h"
#include "framework/preset_record.h"
#include "vst2/vst2_effect.h"

#include <algorithm>
#include <memory>
#include <mutex>

extern "C" __attribute__((visibility("default"))) vst2::AEffect*
VSTPluginMain(vst2::HostCallback hostCallback) {
    // Constructors run one at a time in the process: each one reads settings and creates
    // folders that another constructor must not see half-done.
    static std::mutex creationMutex;
    try {
        std::unique_ptr<Nivolux5nogpu> plug;
        {
            std::lock_guard<std::mutex> lock(creationMutex);
            iplug::InstanceInfo info;
            info.hostCallback = reinterpret_cast<void*>(hostCallback);
            plug = std::make_unique<Nivolux5nogpu>(info);
        }
        auto effect = std::make_unique<iplug::IPlugVST2Effect>(std::move(plug), hostCallback);

        // Every preset slot the constructor left empty holds the new object's state.
        iplug::HostSide& host = effect->Host();
        for (int round = 0; round < host.NPresets(); ++round) {
            iplug::PresetRecord* empty = nullptr;
            for (int i = 0; i < host.NPresets() && empty == nullptr; ++i)
                if (iplug::PresetRecord* slot = host.Plug().GetPreset(i); !slot->mInitialized)
                    empty = slot;
            if (empty == nullptr)
                break;
            empty->mInitialized = true;
            iplug::CopyPresetName(empty->mName, "Empty");
            host.GetState(empty->mChunk);
        }

        vst2::AEffect* record = effect->GetAEffect();
        record->numPrograms = std::max(record->numPrograms, 1);
        effect.release();
        return record;
    } catch (...) {
        // No exception may cross into the host; a failed construction gives no record.
        return nullptr;
    }
}
