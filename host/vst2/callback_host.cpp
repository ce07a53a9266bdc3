/*
 * Routes a plug-in's callbacks to the host object that owns the instance and answers them there.
 * Callback is static, so it first recovers the object, from the effect's host field or, before
 * Adopt has filled that, from the loading thread's pointer. Answer then replies to version, name
 * and time queries directly and logs the rest under a mutex, for Calls to filter or TakeCalls to
 * drain.
 */
#include "host/vst2/callback_host.h"

#include "framework/text_cut.h"

namespace vst2host {

using namespace vst2;

namespace {

constexpr intptr_t kHostVersion = 1;

} // namespace

CallbackHost::CallbackHost(std::string productName) : product(std::move(productName)) {}

AEffect* CallbackHost::Load(EntryProc entry) {
    return LoadWith([entry](HostCallback callback) { return entry(callback); });
}

void CallbackHost::Adopt(AEffect* effect) {
    if (effect != nullptr)
        effect->resvd1 = reinterpret_cast<intptr_t>(this);
}

intptr_t CallbackHost::Callback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                                void* ptr, float opt) {
    // A plug-in may call back from inside its entry, with a null effect or a host field still
    // zero.
    CallbackHost* host = effect != nullptr && effect->resvd1 != 0
                             ? reinterpret_cast<CallbackHost*>(effect->resvd1)
                             : sLoading;
    return host != nullptr ? host->Answer(opcode, index, value, ptr, opt) : 0;
}

intptr_t CallbackHost::Answer(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    switch (opcode) {
    case kAudioMasterVersion:
        return kVstVersion;
    case kAudioMasterGetProductString:
    case kAudioMasterGetVendorString:
        if (ptr == nullptr)
            return 0;
        iplug::CopyUtf8Cut(static_cast<char*>(ptr),
                           opcode == kAudioMasterGetProductString ? kVstMaxProductStrLen
                                                                  : kVstMaxVendorStrLen,
                           opcode == kAudioMasterGetProductString ? product : vendor);
        return 1;
    case kAudioMasterGetVendorVersion:
        return kHostVersion;
    case kAudioMasterGetTime:
        ++timeRequests;
        // Hands out a pointer to the member itself, so the plug-in sees what the owner last wrote
        // there.
        return givesTime ? reinterpret_cast<intptr_t>(&time) : 0;
    default: {
        // The lock lets one thread record while another reads or drains the list.
        std::lock_guard<std::mutex> lock(mMutex);
        mCalls.push_back({opcode, index, value, opt});
        return opcode == kAudioMasterSizeWindow ? 1 : 0;
    }
    }
}

std::vector<Call> CallbackHost::Calls(int32_t opcode) const {
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<Call> found;
    for (const Call& c : mCalls)
        if (c.opcode == opcode)
            found.push_back(c);
    return found;
}

void CallbackHost::TakeCalls(std::vector<Call>& calls) {
    std::lock_guard<std::mutex> lock(mMutex);
    // Swapping avoids copying; the caller's old entries land in mCalls and are discarded by the
    // clear.
    calls.swap(mCalls);
    mCalls.clear();
}

} // namespace vst2host
