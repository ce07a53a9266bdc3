// The built module loaded as a host loads it: entry points, factory and class record.

#include "vst3/vst3_abi.h"

#include "support/exported_symbols.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

namespace {

using namespace vst3;

// Loads the built module with dlopen once for the whole suite, finds its entry points by name and
// checks what a host receives through them. Set-up runs ModuleEntry before any test asks for the
// factory and leaves the module handle and the factory getter in static members that the tests
// share. From the getter the tests reach the factory, then its class records, then a created
// object. References taken along the way are released again, since the factory outlives each
// single test. Tear-down calls ModuleExit.
class Vst3Module : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // RTLD_LOCAL keeps the module's symbols out of the global scope, so they are reached
        // through this handle with dlsym.
        sHandle = dlopen(NIVOLUX_MODULE_PATH, RTLD_LOCAL | RTLD_LAZY);
        ASSERT_NE(sHandle, nullptr) << dlerror();
        auto entry = reinterpret_cast<ModuleEntryProc>(dlsym(sHandle, "ModuleEntry"));
        sGetFactory = reinterpret_cast<GetFactoryProc>(dlsym(sHandle, "GetPluginFactory"));
        ASSERT_NE(entry, nullptr);
        ASSERT_NE(sGetFactory, nullptr);
        ASSERT_TRUE(entry(sHandle));
    }
    static void TearDownTestSuite() {
        // Set-up may have stopped at a failed dlopen. With glibc a null handle means RTLD_DEFAULT,
        // so dlsym would search the whole process instead of the module.
        if (sHandle == nullptr)
            return;
        auto exit = reinterpret_cast<ModuleExitProc>(dlsym(sHandle, "ModuleExit"));
        ASSERT_NE(exit, nullptr);
        EXPECT_TRUE(exit());
        // Leaving the module loaded: its factory belongs to the process.
    }
    // Static because GoogleTest builds a new fixture object for each test, while the module is
    // loaded once.
    static void* sHandle;
    static GetFactoryProc sGetFactory;
};

void* Vst3Module::sHandle = nullptr;
GetFactoryProc Vst3Module::sGetFactory = nullptr;

// The size bounds the read, so a field filled to its last byte without a NUL is still read
// correctly.
std::string Field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

// Every byte after the text's NUL is zero.
bool ZeroPadded(const char* field, size_t size) {
    // For "Velmorra" in 64 bytes the scan covers bytes 8 to 63. With no NUL, strnlen returns size,
    // the loop is skipped and the full field passes.
    size_t i = strnlen(field, size);
    for (; i < size; ++i)
        if (field[i] != '\0')
            return false;
    return true;
}

std::string Text(const char* uid) {
    std::string text;
    char hex[3];
    for (int i = 0; i < 16; ++i) {
        // Without the cast a signed char holding F2 would widen to FFFFFFF2 and be cut to "FF" by
        // the three-byte buffer.
        std::snprintf(hex, sizeof(hex), "%02X", static_cast<unsigned char>(uid[i]));
        text += hex;
    }
    return text;
}

TEST_F(Vst3Module, ExportsOnlyItsEntryPoints) {
    // Comparing whole sets makes an extra exported name fail just as a missing one does.
    EXPECT_EQ(testsupport::ExportedSymbols(NIVOLUX_MODULE_PATH),
              (std::set<std::string>{"GetPluginFactory", "ModuleEntry", "ModuleExit"}));
}

TEST_F(Vst3Module, GetPluginFactoryReturnsOneFactoryAndAddsAReference) {
    IPluginFactory* first = sGetFactory();
    IPluginFactory* second = sGetFactory();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    // Three references are now held: two from the getter and this one. The counts are compared
    // relative to afterAdd, so the test doesn't depend on what the factory's count started at.
    const uint32_t afterAdd = first->addRef();
    EXPECT_EQ(first->release(), afterAdd - 1);
    EXPECT_EQ(second->release(), afterAdd - 2);
    EXPECT_EQ(first->release(), afterAdd - 3);
    // Released by every caller, the factory is still the process's one.
    IPluginFactory* third = sGetFactory();
    EXPECT_EQ(third, first);
    for (const Uid* iid : {&IPluginFactory2::kIid, &IPluginFactory3::kIid}) {
        void* obj = nullptr;
        ASSERT_EQ(third->queryInterface(iid->bytes, &obj), kResultOk);
        EXPECT_EQ(obj, static_cast<void*>(third));
        // Balances the reference that a successful queryInterface adds; obj is the same pointer as
        // third.
        third->release();
    }
    third->release();
}

TEST_F(Vst3Module, FactoryDescribesOneAnalyzerClass) {
    IPluginFactory* factory = sGetFactory();
    PFactoryInfo info{};
    ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
    EXPECT_EQ(Field(info.vendor, 64), "Velmorra");
    EXPECT_EQ(Field(info.url, 256), NIVOLUX_VENDOR_URL);
    EXPECT_EQ(Field(info.email, 128), NIVOLUX_VENDOR_EMAIL);
    EXPECT_EQ(info.flags, 16);
    EXPECT_TRUE(ZeroPadded(info.vendor, 64) && ZeroPadded(info.url, 256) &&
                ZeroPadded(info.email, 128));
    ASSERT_EQ(factory->countClasses(), 1);

    // The cast adds no reference, so the single release at the end is enough.
    auto* factory3 = static_cast<IPluginFactory3*>(factory);
    PClassInfo2 cls{};
    ASSERT_EQ(factory3->getClassInfo2(0, &cls), kResultOk);
    EXPECT_EQ(Text(cls.cid), "F2AEE70D00DE4F4E56784B6556783736");
    // The last eight bytes of the class id are readable text: 56 78 4B 65 is "VxKe".
    EXPECT_EQ(std::string(cls.cid + 8, 8), "VxKeVx76");
    EXPECT_EQ(cls.cardinality, 0x7FFFFFFF);
    EXPECT_EQ(Field(cls.category, 32), "Audio Module Class");
    EXPECT_EQ(Field(cls.name, 64), "Nivolux5nogpu");
    EXPECT_EQ(cls.classFlags, 2u);
    EXPECT_EQ(Field(cls.subCategories, 128), "Fx|Analyzer");
    EXPECT_EQ(Field(cls.vendor, 64), "");
    EXPECT_EQ(Field(cls.version, 64), "5.2.13");
    EXPECT_EQ(Field(cls.sdkVersion, 64), "VST 3.6.13");
    EXPECT_TRUE(ZeroPadded(cls.category, 32) && ZeroPadded(cls.name, 64) &&
                ZeroPadded(cls.subCategories, 128) && ZeroPadded(cls.vendor, 64) &&
                ZeroPadded(cls.version, 64) && ZeroPadded(cls.sdkVersion, 64));

    PClassInfo basic{};
    ASSERT_EQ(factory->getClassInfo(0, &basic), kResultOk);
    // The id is raw bytes with a zero at index 4, so a string comparison would stop early.
    EXPECT_EQ(std::memcmp(basic.cid, cls.cid, 16), 0);
    EXPECT_EQ(Field(basic.name, 64), "Nivolux5nogpu");
    PClassInfoW wide{};
    ASSERT_EQ(factory3->getClassInfoUnicode(0, &wide), kResultOk);
    EXPECT_EQ(std::u16string(wide.name), u"Nivolux5nogpu");
    EXPECT_EQ(std::u16string(wide.sdkVersion), u"VST 3.6.13");
    EXPECT_EQ(Field(wide.subCategories, 128), "Fx|Analyzer");
    // With one class, 1 is the first index past the end; the next check covers the negative side.
    EXPECT_EQ(factory->getClassInfo(1, &basic), kInvalidArgument);
    EXPECT_EQ(factory3->getClassInfo2(-1, &cls), kInvalidArgument);
    factory->release();
}

TEST_F(Vst3Module, CreateInstanceAnswersTheRequestedInterface) {
    IPluginFactory* factory = sGetFactory();
    PClassInfo cls{};
    ASSERT_EQ(factory->getClassInfo(0, &cls), kResultOk);
    void* obj = nullptr;
    ASSERT_EQ(factory->createInstance(cls.cid, IComponent::kIid.bytes, &obj), kResultOk);
    auto* component = static_cast<IComponent*>(obj);
    void* controller = nullptr;
    ASSERT_EQ(component->queryInterface(IEditController::kIid.bytes, &controller), kResultOk);
    // Drops only the reference from queryInterface, so the component's own release below must
    // bring the count to zero.
    static_cast<IEditController*>(controller)->release();
    EXPECT_EQ(component->release(), 0u);

    const Uid unknownClass = MakeUid(1, 2, 3, 4);
    // A non-null start value, so the null check below proves that the failed call cleared the
    // pointer.
    obj = &cls;
    EXPECT_EQ(factory->createInstance(unknownClass.bytes, IComponent::kIid.bytes, &obj),
              kNoInterface);
    EXPECT_EQ(obj, nullptr);
    obj = &cls;
    // Here the class is known but the interface isn't one it answers; the result code is the same
    // as for an unknown class.
    EXPECT_EQ(factory->createInstance(cls.cid, IPlugView::kIid.bytes, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(factory->createInstance(nullptr, IComponent::kIid.bytes, &obj), kInvalidArgument);
    factory->release();
}

} // namespace
