/*
 * Holds one block's parameter changes, filled through Add and Set or through the interface's
 * addParameterData and addPoint. Both routes find their queue in addParameterData, which keeps one
 * per parameter and holds to the capacity.
 */
#include "host/vst3/parameter_changes.h"

namespace vst3host {

using namespace vst3;

int32_t ParamValueQueue::getPointCount() { return static_cast<int32_t>(points.size()); }

tresult ParamValueQueue::getPoint(int32_t index, int32_t& sampleOffset, ParamValue& value) {
    if (index < 0 || index >= getPointCount())
        return kInvalidArgument;
    sampleOffset = points[static_cast<size_t>(index)].first;
    value = points[static_cast<size_t>(index)].second;
    return kResultOk;
}

tresult ParamValueQueue::addPoint(int32_t sampleOffset, ParamValue value, int32_t& index) {
    // Points stay in order of arrival and are not sorted by offset.
    points.emplace_back(sampleOffset, value);
    index = getPointCount() - 1;
    return kResultOk;
}

ParameterChanges::ParameterChanges(size_t capacity) : mCapacity(capacity) {
    queues.reserve(capacity);
}

int32_t ParameterChanges::getParameterCount() { return static_cast<int32_t>(queues.size()); }

IParamValueQueue* ParameterChanges::getParameterData(int32_t index) {
    return index >= 0 && index < getParameterCount() ? &queues[static_cast<size_t>(index)]
                                                     : nullptr;
}

IParamValueQueue* ParameterChanges::addParameterData(const ParamID& id, int32_t& index) {
    for (size_t i = 0; i < queues.size(); ++i)
        if (queues[i].id == id) {
            index = static_cast<int32_t>(i);
            return &queues[i];
        }
    // Growing past the reserved room would move the queues and leave pointers handed out earlier
    // dangling. A parameter that already has a queue is still found when the list is full.
    if (queues.size() >= mCapacity)
        return nullptr;
    queues.emplace_back();
    queues.back().id = id;
    index = getParameterCount() - 1;
    return &queues.back();
}

ParamValueQueue* ParameterChanges::QueueOf(ParamID id) {
    int32_t index = 0;
    // The downcast holds because addParameterData returns either an element of queues or nullptr.
    return static_cast<ParamValueQueue*>(addParameterData(id, index));
}

// Once the capacity is used, a change to a further parameter is dropped, in Set as well.
void ParameterChanges::Add(ParamID id, double value, int32_t offset) {
    if (ParamValueQueue* queue = QueueOf(id))
        queue->points.emplace_back(offset, value);
}

void ParameterChanges::Set(ParamID id, double value) {
    if (ParamValueQueue* queue = QueueOf(id)) {
        queue->points.clear();
        queue->points.emplace_back(0, value);
    }
}

} // namespace vst3host
