#pragma once

// The VST2 library's entry: one call makes one plug-in instance and hands the host its effect
// record.

#include "vst2/vst2_abi.h"

// The new instance's effect record, or null when none could be made.
extern "C" vst2::AEffect* VSTPluginMain(vst2::HostCallback hostCallback);
