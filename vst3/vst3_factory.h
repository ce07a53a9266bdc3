#pragma once

#include "vst3/vst3_abi.h"

#include <atomic>
#include <cstdint>

namespace iplug {

// Creates one plug-in object and returns one of its interfaces with one reference, or null.
using Vst3CreateFunc = vst3::FUnknown* (*)(void* context);

// The module's plug-in factory: holds the factory information and one registered class.
// The object lives for the whole process; its reference count only tracks the hosts' calls.
class IPlugVST3Factory final : public vst3::IPluginFactory3 {
public:
    explicit IPlugVST3Factory(const vst3::PFactoryInfo& info);
    IPlugVST3Factory(const IPlugVST3Factory&) = delete;
    IPlugVST3Factory& operator=(const IPlugVST3Factory&) = delete;

    // Registers the class; a second registration is refused (the module offers one class).
    bool RegisterClass(const vst3::PClassInfo2& info, Vst3CreateFunc create);

    vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override;
    uint32_t addRef() override;
    uint32_t release() override;

    vst3::tresult getFactoryInfo(vst3::PFactoryInfo* info) override;
    int32_t countClasses() override;
    vst3::tresult getClassInfo(int32_t index, vst3::PClassInfo* info) override;
    vst3::tresult createInstance(vst3::FIDString cid, vst3::FIDString iid, void** obj) override;
    vst3::tresult getClassInfo2(int32_t index, vst3::PClassInfo2* info) override;
    vst3::tresult getClassInfoUnicode(int32_t index, vst3::PClassInfoW* info) override;
    vst3::tresult setHostContext(vst3::FUnknown* context) override;

    // The context the host handed over with setHostContext (held with a reference; null when
    // none).
    vst3::FUnknown* HostContext() const { return mHostContext.load(); }

private:
    vst3::PFactoryInfo mInfo;
    vst3::PClassInfo2 mClass{};
    Vst3CreateFunc mCreate = nullptr;
    std::atomic<uint32_t> mRefCount{1};
    std::atomic<vst3::FUnknown*> mHostContext{nullptr};
};

} // namespace iplug
