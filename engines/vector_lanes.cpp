#include "engines/vector_lanes.h"

namespace lanes {

#if defined(NIVOLUX_VECTOR_BASELINE_ONLY)
// A build of the engines that runs the baseline fast paths on any machine, for their tests.
const bool kUseAvx2 = false;
#else
const bool kUseAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") != 0);
#endif

} // namespace lanes
