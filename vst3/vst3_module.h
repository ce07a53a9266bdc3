#pragma once

namespace iplug {

// The dlopen handle the host passed to ModuleEntry, or null outside ModuleEntry/ModuleExit.
void* Vst3ModuleHandle();

} // namespace iplug
