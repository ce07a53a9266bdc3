#pragma once

// The VST3 library's own entry: the factory export, the class record and the create function.

#include "vst3/vst3_abi.h"

// Fills the process-wide class record for the class id (16 bytes) and returns it.
const vst3::PClassInfo2& FillVST3ClassInfo(const vst3::TUID classId);

// Creates one plug-in object; returns its audio-processor interface with one reference, or
// null when no object could be created. The context is ignored.
vst3::FUnknown* MakePlug(void* context);

// The module's class id in its Linux storage order.
const vst3::Uid& PlugClassId();

extern "C" vst3::IPluginFactory* GetPluginFactory();
