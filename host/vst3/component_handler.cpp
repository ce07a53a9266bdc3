/*
 * Turns each callback from the plug-in into an Edit, appended under one lock, and hands over the
 * whole list on request.
 */
#include "host/vst3/component_handler.h"

namespace vst3host {

using namespace vst3;

void ComponentHandler::Record(const Edit& edit) {
    std::lock_guard<std::mutex> lock(mMutex);
    edits.push_back(edit);
}

tresult ComponentHandler::beginEdit(ParamID id) {
    Record({'b', id, 0.0});
    return kResultOk;
}

tresult ComponentHandler::performEdit(ParamID id, ParamValue value) {
    Record({'p', id, value});
    return kResultOk;
}

tresult ComponentHandler::endEdit(ParamID id) {
    Record({'e', id, 0.0});
    return kResultOk;
}

tresult ComponentHandler::restartComponent(int32_t flags) {
    // The flags travel in the id field, so a reader must check kind before taking id for a
    // parameter.
    Record({'r', static_cast<uint32_t>(flags), 0.0});
    return kResultOk;
}

std::vector<Edit> ComponentHandler::TakeEdits() {
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<Edit> taken;
    // Swapping keeps the lock short and leaves edits empty.
    taken.swap(edits);
    return taken;
}

} // namespace vst3host
