/*
 * Tells a plug-in about its host: the name, and a run loop if there is one; requests to create
 * objects are declined.
 */
#include "host/vst3/host_application.h"

#include <algorithm>
#include <cstring>

namespace vst3host {

using namespace vst3;

HostApplication::HostApplication(std::u16string hostName, RunLoop* loop)
    : name(std::move(hostName)), runLoop(loop) {}

tresult HostApplication::queryInterface(const TUID iid, void** obj) {
    // Without a run loop the request falls through to the base class like one for another
    // interface.
    if (obj != nullptr && iid != nullptr && runLoop != nullptr &&
        UidEquals(iid, IRunLoop::kIid.bytes)) {
        *obj = static_cast<IRunLoop*>(runLoop);
        runLoop->addRef();
        return kResultOk;
    }
    return Unowned<IHostApplication>::queryInterface(iid, obj);
}

tresult HostApplication::getName(String128 out) {
    if (out == nullptr)
        return kInvalidArgument;
    // Zeroing first and copying at most 127 characters leaves a terminator after a long name.
    std::memset(out, 0, sizeof(String128));
    std::copy_n(name.begin(), std::min<size_t>(name.size(), 127), out);
    return kResultOk;
}

tresult HostApplication::createInstance(TUID, TUID, void** obj) {
    if (obj != nullptr)
        *obj = nullptr;
    return kNotImplemented;
}

} // namespace vst3host
