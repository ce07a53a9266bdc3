#pragma once

// The plug-in base as the VST3 format builds it. The VST3 objects themselves live with the
// format code and drive the plug-in through HostSide.

#include "framework/iplug_api_base.h"

namespace iplug {

class IPlugVST3 : public IPlugAPIBase {
public:
    IPlugVST3(const Config& config, const InstanceInfo& info)
        : IPlugAPIBase(config, info, kAPIVST3) {}
};

} // namespace iplug
