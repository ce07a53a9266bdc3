#pragma once

// The FUnknown parts that our VST3 objects share: asking a host object for an interface,
// answering a host's query, and a reference count that deletes the object with its last
// reference.

#include "vst3/vst3_abi.h"

#include <atomic>
#include <cstdint>

namespace iplug::vst3unknown {

// The interface I of a host object, holding a reference that the caller releases; nullptr
// when the object is missing or does not offer it.
template <typename I> I* Query(vst3::FUnknown* from) {
    if (from == nullptr)
        return nullptr;
    void* found = nullptr;
    if (from->queryInterface(I::kIid.bytes, &found) != vst3::kResultOk || found == nullptr)
        return nullptr;
    return static_cast<I*>(found);
}

// Answers queryInterface with the pointer that find gives for the id (nullptr when the
// object does not offer it); a found interface takes a reference for the caller.
template <typename Object, typename Find>
vst3::tresult Answer(Object& self, const vst3::TUID iid, void** obj, Find&& find) {
    if (obj == nullptr)
        return vst3::kInvalidArgument;
    *obj = nullptr;
    if (iid == nullptr)
        return vst3::kInvalidArgument;
    *obj = find(iid);
    if (*obj == nullptr)
        return vst3::kNoInterface;
    self.addRef();
    return vst3::kResultOk;
}

// Drops one reference of an object made with one reference; the last deletes it.
template <typename Object> uint32_t Release(Object* self, std::atomic<uint32_t>& refCount) {
    const uint32_t count = --refCount;
    if (count == 0)
        delete self;
    return count;
}

} // namespace iplug::vst3unknown
