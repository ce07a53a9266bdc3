#pragma once

// The plug-in base as the VST2 format builds it; the instance information carries the host
// callback.

#include "framework/iplug_api_base.h"

namespace iplug {

class IPlugVST2 : public IPlugAPIBase {
public:
    IPlugVST2(const Config& config, const InstanceInfo& info)
        : IPlugAPIBase(config, info, kAPIVST2) {}
};

} // namespace iplug
