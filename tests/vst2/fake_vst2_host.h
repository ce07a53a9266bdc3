#pragma once

// A VST2 host for the tests: answers the plug-in's callback with a product text and the time
// information, and records every other call. It finds itself through the record's host field
// (resvd1), as real hosts do, and during the entry call through the thread that makes the
// instance.

#include "vst2/vst2_abi.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace fakevst2 {

struct Call {
    int32_t opcode;
    int32_t index;
    intptr_t value;
    float opt;
};

class Host {
public:
    std::string product = "Test Host";
    std::string vendor = "Test Vendor";
    vst2::VstTimeInfo time{};
    bool givesTime = true;

    // Makes one instance with the entry (the host field is written right after, as hosts do).
    vst2::AEffect* Load(vst2::EntryProc entry) {
        sLoading = this;
        vst2::AEffect* effect = entry(&Callback);
        sLoading = nullptr;
        Adopt(effect);
        return effect;
    }
    // For an instance made some other way while this host was the loading one.
    template <typename Make> auto LoadWith(Make&& make) {
        sLoading = this;
        auto made = make(&Callback);
        sLoading = nullptr;
        return made;
    }
    void Adopt(vst2::AEffect* effect) {
        if (effect != nullptr)
            effect->resvd1 = reinterpret_cast<intptr_t>(this);
    }

    static intptr_t Dispatch(vst2::AEffect* effect, int32_t opcode, int32_t index = 0,
                             intptr_t value = 0, void* ptr = nullptr, float opt = 0.f) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }

    std::vector<Call> Calls(int32_t opcode) const {
        std::lock_guard<std::mutex> lock(mMutex);
        std::vector<Call> found;
        for (const Call& c : mCalls)
            if (c.opcode == opcode)
                found.push_back(c);
        return found;
    }
    int Count(int32_t opcode) const { return static_cast<int>(Calls(opcode).size()); }
    void Clear() {
        std::lock_guard<std::mutex> lock(mMutex);
        mCalls.clear();
    }
    // How often the plug-in asked for the time information.
    std::atomic<int> timeRequests{0};

    static intptr_t Callback(vst2::AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                             void* ptr, float opt) {
        Host* host = effect != nullptr && effect->resvd1 != 0
                         ? reinterpret_cast<Host*>(effect->resvd1)
                         : sLoading;
        return host != nullptr ? host->Answer(opcode, index, value, ptr, opt) : 0;
    }

private:
    intptr_t Answer(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
        switch (opcode) {
        case vst2::kAudioMasterVersion:
            return vst2::kVstVersion;
        case vst2::kAudioMasterGetProductString:
            std::strncpy(static_cast<char*>(ptr), product.c_str(), 63);
            return 1;
        case vst2::kAudioMasterGetVendorString:
            std::strncpy(static_cast<char*>(ptr), vendor.c_str(), 63);
            return 1;
        case vst2::kAudioMasterGetTime:
            // Asked on the audio thread: answered without recording (no allocation there).
            ++timeRequests;
            return givesTime ? reinterpret_cast<intptr_t>(&time) : 0;
        default: {
            std::lock_guard<std::mutex> lock(mMutex);
            mCalls.push_back({opcode, index, value, opt});
            return opcode == vst2::kAudioMasterSizeWindow ? 1 : 0;
        }
        }
    }

    static inline thread_local Host* sLoading = nullptr;
    mutable std::mutex mMutex;
    std::vector<Call> mCalls;
};

} // namespace fakevst2
