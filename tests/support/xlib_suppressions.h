#pragma once

// What the sanitizers report of libX11 itself, for the tests that open X connections. The
// hooks below hand them to the sanitizers of the test program that includes this (once per
// program, which must export them); processes the tests start get them in files.

namespace testsupport {

// Xlib keeps per-connection and locale data that it never frees.
inline constexpr char kXlibLeakSuppressions[] = "leak:libX11.so\nleak:libxcb.so\nleak:libXau.so\n";

// When a connection turns out lost and its exit handler returns, libX11 1.8 releases the
// connection's lock once more than it took it (in XSync, XPending and the like). The
// connection is the editor's alone, used by one thread.
inline constexpr char kXlibLockSuppressions[] = "mutex:libX11.so\n";

} // namespace testsupport

extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return testsupport::kXlibLeakSuppressions;
}
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_suppressions() {
    return testsupport::kXlibLockSuppressions;
}
