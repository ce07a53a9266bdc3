#pragma once

#include "vst3/vst3_abi.h"

#include <atomic>
#include <cstdint>

namespace vst3host {

// Host objects live as long as their owner (a host or a test) keeps them, so their reference
// count only has to follow the protocol, not manage memory; an owner can check that every
// reference a plug-in took was given back (refs is 1 again).
template <typename Interface> class Unowned : public Interface {
public:
    Unowned() = default;
    // A copy is another object: it starts with its own single reference.
    Unowned(const Unowned&) : Interface() {}
    Unowned& operator=(const Unowned&) { return *this; }

    uint32_t addRef() override { return static_cast<uint32_t>(++refs); }
    uint32_t release() override { return static_cast<uint32_t>(--refs); }
    vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override {
        if (obj == nullptr)
            return vst3::kInvalidArgument;
        if (iid != nullptr && (vst3::UidEquals(iid, vst3::FUnknown::kIid.bytes) ||
                               vst3::UidEquals(iid, Interface::kIid.bytes))) {
            *obj = static_cast<Interface*>(this);
            addRef();
            return vst3::kResultOk;
        }
        *obj = nullptr;
        return vst3::kNoInterface;
    }
    std::atomic<int32_t> refs{1};
};

} // namespace vst3host
