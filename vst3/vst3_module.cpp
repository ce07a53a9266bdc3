#include "vst3/vst3_module.h"

#include <mutex>

// Linux module entry points. Hosts may load the same module more than once (a scanner and a
// session, or two sessions); only the first ModuleEntry keeps the handle and only the matching
// last ModuleExit forgets it.

namespace {

std::mutex gModuleMutex;
int gModuleNesting = 0;
void* gModuleHandle = nullptr;

} // namespace

namespace iplug {

void* Vst3ModuleHandle() {
    std::lock_guard<std::mutex> lock(gModuleMutex);
    return gModuleHandle;
}

} // namespace iplug

extern "C" {

__attribute__((visibility("default"))) bool ModuleEntry(void* sharedLibraryHandle) {
    std::lock_guard<std::mutex> lock(gModuleMutex);
    if (gModuleNesting++ == 0)
        gModuleHandle = sharedLibraryHandle;
    return true;
}

__attribute__((visibility("default"))) bool ModuleExit() {
    std::lock_guard<std::mutex> lock(gModuleMutex);
    if (gModuleNesting == 0)
        return false;
    if (--gModuleNesting == 0)
        gModuleHandle = nullptr;
    return true;
}

} // extern "C"
