#pragma once

#include "host/vst3/unowned.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace vst3host {

// The changes of one parameter within a block: (sample offset, normalised value) points.
class ParamValueQueue final : public Unowned<vst3::IParamValueQueue> {
public:
    vst3::ParamID getParameterId() override { return id; }
    int32_t getPointCount() override;
    vst3::tresult getPoint(int32_t index, int32_t& sampleOffset, vst3::ParamValue& value) override;
    vst3::tresult addPoint(int32_t sampleOffset, vst3::ParamValue value, int32_t& index) override;

    vst3::ParamID id = 0;
    std::vector<std::pair<int32_t, double>> points;
};

// The parameter changes of one block, one queue per parameter, in the order they were added:
// the input changes a host hands over, or the output changes a plug-in fills in.
class ParameterChanges final : public Unowned<vst3::IParameterChanges> {
public:
    // Room for `capacity` parameters, reserved at once: queues handed out never move, and a
    // plug-in adding output changes on the audio thread never makes the host allocate them.
    explicit ParameterChanges(size_t capacity = 64);

    int32_t getParameterCount() override;
    vst3::IParamValueQueue* getParameterData(int32_t index) override;
    // The queue of the parameter, made when it has none yet; nullptr once the capacity is used.
    vst3::IParamValueQueue* addParameterData(const vst3::ParamID& id, int32_t& index) override;

    // Adds a point to the parameter's queue.
    void Add(vst3::ParamID id, double value, int32_t offset = 0);
    // Makes the value the only point of the parameter's queue, at the block's start.
    void Set(vst3::ParamID id, double value);
    void Clear() { queues.clear(); }

    std::vector<ParamValueQueue> queues;

private:
    ParamValueQueue* QueueOf(vst3::ParamID id);
    size_t mCapacity;
};

} // namespace vst3host
