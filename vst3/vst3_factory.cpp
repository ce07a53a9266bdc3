#include "vst3/vst3_factory.h"

#include "vst3/vst3_text.h"

#include <cstring>

namespace iplug {

using namespace vst3;

IPlugVST3Factory::IPlugVST3Factory(const PFactoryInfo& info) : mInfo(info) {}

bool IPlugVST3Factory::RegisterClass(const PClassInfo2& info, Vst3CreateFunc create) {
    if (mCreate != nullptr || create == nullptr)
        return false;
    mClass = info;
    mCreate = create;
    return true;
}

tresult IPlugVST3Factory::queryInterface(const TUID iid, void** obj) {
    if (obj == nullptr)
        return kInvalidArgument;
    if (iid != nullptr &&
        (UidEquals(iid, FUnknown::kIid.bytes) || UidEquals(iid, IPluginFactory::kIid.bytes) ||
         UidEquals(iid, IPluginFactory2::kIid.bytes) ||
         UidEquals(iid, IPluginFactory3::kIid.bytes))) {
        *obj = static_cast<IPluginFactory3*>(this);
        addRef();
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32_t IPlugVST3Factory::addRef() { return ++mRefCount; }

// The factory belongs to the process, not to the hosts that hold references, so a release to
// zero does not delete it: a later GetPluginFactory call hands the same object out again.
uint32_t IPlugVST3Factory::release() {
    uint32_t count = mRefCount.load();
    while (count > 0 && !mRefCount.compare_exchange_weak(count, count - 1)) {
    }
    return count > 0 ? count - 1 : 0;
}

tresult IPlugVST3Factory::getFactoryInfo(PFactoryInfo* info) {
    if (info == nullptr)
        return kInvalidArgument;
    *info = mInfo;
    return kResultOk;
}

int32_t IPlugVST3Factory::countClasses() { return mCreate != nullptr ? 1 : 0; }

namespace {

// Clears the record and copies the fields every class record starts with.
template <typename Record> void CopyClassHead(const PClassInfo2& from, Record* to) {
    std::memset(to, 0, sizeof(*to));
    std::memcpy(to->cid, from.cid, sizeof(to->cid));
    to->cardinality = from.cardinality;
    std::memcpy(to->category, from.category, sizeof(to->category));
}

} // namespace

tresult IPlugVST3Factory::getClassInfo(int32_t index, PClassInfo* info) {
    if (info == nullptr || index != 0 || mCreate == nullptr)
        return kInvalidArgument;
    CopyClassHead(mClass, info);
    std::memcpy(info->name, mClass.name, sizeof(info->name));
    return kResultOk;
}

tresult IPlugVST3Factory::getClassInfo2(int32_t index, PClassInfo2* info) {
    if (info == nullptr || index != 0 || mCreate == nullptr)
        return kInvalidArgument;
    *info = mClass;
    return kResultOk;
}

tresult IPlugVST3Factory::getClassInfoUnicode(int32_t index, PClassInfoW* info) {
    if (info == nullptr || index != 0 || mCreate == nullptr)
        return kInvalidArgument;
    CopyClassHead(mClass, info);
    info->classFlags = mClass.classFlags;
    std::memcpy(info->subCategories, mClass.subCategories, sizeof(info->subCategories));
    vst3text::CopyUtf16(info->name, vst3text::FieldText(mClass.name));
    vst3text::CopyUtf16(info->vendor, vst3text::FieldText(mClass.vendor));
    vst3text::CopyUtf16(info->version, vst3text::FieldText(mClass.version));
    vst3text::CopyUtf16(info->sdkVersion, vst3text::FieldText(mClass.sdkVersion));
    return kResultOk;
}

tresult IPlugVST3Factory::createInstance(FIDString cid, FIDString iid, void** obj) {
    if (obj == nullptr)
        return kInvalidArgument;
    *obj = nullptr;
    if (cid == nullptr || iid == nullptr)
        return kInvalidArgument;
    if (mCreate == nullptr || !UidEquals(cid, mClass.cid))
        return kNoInterface;
    FUnknown* instance = mCreate(HostContext());
    if (instance == nullptr)
        return kOutOfMemory;
    // The new object carries one reference; the query adds the caller's, the release drops ours.
    const tresult result = instance->queryInterface(iid, obj);
    instance->release();
    if (result != kResultOk) {
        *obj = nullptr;
        return kNoInterface;
    }
    return kResultOk;
}

tresult IPlugVST3Factory::setHostContext(FUnknown* context) {
    if (context != nullptr)
        context->addRef();
    FUnknown* previous = mHostContext.exchange(context);
    if (previous != nullptr)
        previous->release();
    return kResultOk;
}

} // namespace iplug
