// The older entry name that hosts look up when VSTPluginMain is missing. C++ does not allow a
// function named main with this signature, so the symbol gets its name from an asm label.

#include "vst2/vst2_entry.h"

extern "C" __attribute__((visibility("default"))) vst2::AEffect*
VSTPluginMainLegacyName(vst2::HostCallback hostCallback) __asm__("main");

vst2::AEffect* VSTPluginMainLegacyName(vst2::HostCallback hostCallback) {
    return VSTPluginMain(hostCallback);
}
