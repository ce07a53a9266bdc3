#pragma once

#include "host/vst3/unowned.h"

#include <cstdint>
#include <vector>

namespace vst3host {

// What a plug-in told the host through its component handler.
struct Edit {
    char kind;    // 'b' begin, 'p' perform, 'e' end, 'r' restart
    uint32_t id;  // the parameter; for a restart its flags
    double value; // the normalised value of a perform
};

// Records every call in order; the owner reads and clears `edits` as it goes.
class ComponentHandler final : public Unowned<vst3::IComponentHandler> {
public:
    vst3::tresult beginEdit(vst3::ParamID id) override;
    vst3::tresult performEdit(vst3::ParamID id, vst3::ParamValue value) override;
    vst3::tresult endEdit(vst3::ParamID id) override;
    vst3::tresult restartComponent(int32_t flags) override;

    std::vector<Edit> edits;
};

} // namespace vst3host
