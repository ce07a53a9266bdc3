#pragma once

// The host side of the VST2 callback for one plug-in instance, for nivolux and the VST2 tests:
// it answers the plug-in's questions (the host's product, vendor and version, the time
// information of the current block) and records every other call, in order. It finds itself
// through the record's host field (resvd1), as real hosts do, and while an instance is being
// made through the thread that makes it.

#include "vst2/vst2_abi.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace vst2host {

// One call the plug-in made.
struct Call {
    int32_t opcode;
    int32_t index;
    intptr_t value;
    float opt;
};

class CallbackHost {
public:
    explicit CallbackHost(std::string productName = "nivolux");

    std::string product;
    std::string vendor = "Velmorra";
    // What audioMasterGetTime hands out; the owner fills it for each block.
    vst2::VstTimeInfo time{};
    bool givesTime = true;

    // Makes one instance with the entry; the host field is written right after, as hosts do.
    vst2::AEffect* Load(vst2::EntryProc entry);
    // The same for an instance made some other way: `make` gets the callback.
    template <typename Make> vst2::AEffect* LoadWith(Make&& make) {
        sLoading = this;
        vst2::AEffect* effect = make(&Callback);
        sLoading = nullptr;
        Adopt(effect);
        return effect;
    }
    void Adopt(vst2::AEffect* effect);

    static intptr_t Dispatch(vst2::AEffect* effect, int32_t opcode, int32_t index = 0,
                             intptr_t value = 0, void* ptr = nullptr, float opt = 0.f) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    static intptr_t Callback(vst2::AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                             void* ptr, float opt);

    // The recorded calls of one kind, and all of them taken out in order.
    std::vector<Call> Calls(int32_t opcode) const;
    int Count(int32_t opcode) const { return static_cast<int>(Calls(opcode).size()); }
    void TakeCalls(std::vector<Call>& calls);

    // How often the plug-in asked for the time information (asked on the audio thread, so
    // not recorded: recording allocates).
    std::atomic<int> timeRequests{0};

private:
    intptr_t Answer(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

    static inline thread_local CallbackHost* sLoading = nullptr;
    mutable std::mutex mMutex;
    std::vector<Call> mCalls;
};

} // namespace vst2host
