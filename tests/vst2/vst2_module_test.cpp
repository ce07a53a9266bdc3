// The built library loaded as a host loads it: its exports and its two entry names.

#include "host/vst2/callback_host.h"

#include "support/exported_symbols.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

using namespace vst2;
using Host = vst2host::CallbackHost;

class Vst2Module : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Left loaded at the end: instances may still be closing on the library's threads.
        sHandle = dlopen(NIVOLUX_MODULE_PATH, RTLD_LOCAL | RTLD_LAZY);
        ASSERT_NE(sHandle, nullptr) << dlerror();
        sMain = reinterpret_cast<EntryProc>(dlsym(sHandle, "VSTPluginMain"));
        sLegacy = reinterpret_cast<EntryProc>(dlsym(sHandle, "main"));
        ASSERT_NE(sMain, nullptr);
        ASSERT_NE(sLegacy, nullptr);
    }
    static void* sHandle;
    static EntryProc sMain;
    static EntryProc sLegacy;
};

void* Vst2Module::sHandle = nullptr;
EntryProc Vst2Module::sMain = nullptr;
EntryProc Vst2Module::sLegacy = nullptr;

TEST_F(Vst2Module, ExportsOnlyItsTwoEntryNames) {
    EXPECT_EQ(testsupport::ExportedSymbols(NIVOLUX_MODULE_PATH),
              (std::set<std::string>{"VSTPluginMain", "main"}));
}

// The same record, field for field, whichever name the host calls, whatever the callback
// (a real host's, or none).
TEST_F(Vst2Module, MainAndVSTPluginMainGiveTheSameRecord) {
    Host host;
    host.product = "Ardour";
    for (const bool withCallback : {true, false}) {
        SCOPED_TRACE(withCallback);
        AEffect* a = withCallback ? host.Load(sMain) : sMain(nullptr);
        AEffect* b = withCallback ? host.Load(sLegacy) : sLegacy(nullptr);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_NE(a, b);
        EXPECT_EQ(a->magic, kEffectMagic);
        EXPECT_EQ(b->magic, a->magic);
        EXPECT_EQ(b->uniqueID, a->uniqueID);
        EXPECT_EQ(b->version, a->version);
        EXPECT_EQ(b->flags, a->flags);
        EXPECT_EQ(b->numParams, a->numParams);
        EXPECT_EQ(b->numPrograms, a->numPrograms);
        EXPECT_EQ(b->numInputs, a->numInputs);
        EXPECT_EQ(b->numOutputs, a->numOutputs);
        EXPECT_EQ(b->initialDelay, a->initialDelay);
        EXPECT_EQ(b->dispatcher, a->dispatcher);
        EXPECT_EQ(b->processReplacing, a->processReplacing);
        EXPECT_GE(a->numPrograms, 1);
        Host::Dispatch(a, kEffClose);
        Host::Dispatch(b, kEffClose);
    }
}

} // namespace
