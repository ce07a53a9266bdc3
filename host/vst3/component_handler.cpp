#include "host/vst3/component_handler.h"

namespace vst3host {

using namespace vst3;

tresult ComponentHandler::beginEdit(ParamID id) {
    edits.push_back({'b', id, 0.0});
    return kResultOk;
}

tresult ComponentHandler::performEdit(ParamID id, ParamValue value) {
    edits.push_back({'p', id, value});
    return kResultOk;
}

tresult ComponentHandler::endEdit(ParamID id) {
    edits.push_back({'e', id, 0.0});
    return kResultOk;
}

tresult ComponentHandler::restartComponent(int32_t flags) {
    edits.push_back({'r', static_cast<uint32_t>(flags), 0.0});
    return kResultOk;
}

} // namespace vst3host
