#include "vst3/vst3_entry.h"

#include "core/nivolux5nogpu.h"
#include "vst3/vst3_component.h"
#include "vst3/vst3_factory.h"
#include "vst3/vst3_text.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#ifndef NIVOLUX_VENDOR_URL
#define NIVOLUX_VENDOR_URL ""
#endif
#ifndef NIVOLUX_VENDOR_EMAIL
#define NIVOLUX_VENDOR_EMAIL ""
#endif

namespace {

constexpr uint32_t FourCharCode(char a, char b, char c, char d) {
    return (static_cast<uint32_t>(static_cast<unsigned char>(a)) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(b)) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(c)) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(d));
}

// The first two words are the same on every platform; Windows stores them little-endian,
// Linux big-endian, so the id text hosts save in projects is the same on both. The last two
// words are the maker code 'VxKe' and the plug-in code 'Vx76'.
constexpr vst3::Uid kClassId = vst3::MakeUid(
    0xF2AEE70D, 0x00DE4F4E, FourCharCode('V', 'x', 'K', 'e'), FourCharCode('V', 'x', '7', '6'));

vst3::PClassInfo2 gClassInfo;
std::once_flag gClassInfoOnce;

vst3::PFactoryInfo gFactoryInfo;
std::once_flag gFactoryInfoOnce;

std::mutex gFactoryMutex;
iplug::IPlugVST3Factory* gFactory = nullptr;

void FillFactoryInfo() {
    std::call_once(gFactoryInfoOnce, [] {
        iplug::vst3text::CopyChar8(gFactoryInfo.vendor, "Velmorra");
        iplug::vst3text::CopyChar8(gFactoryInfo.url, NIVOLUX_VENDOR_URL);
        iplug::vst3text::CopyChar8(gFactoryInfo.email, NIVOLUX_VENDOR_EMAIL);
        gFactoryInfo.flags = vst3::kFactoryUnicode;
    });
}

} // namespace

const vst3::Uid& PlugClassId() { return kClassId; }

const vst3::PClassInfo2& FillVST3ClassInfo(const vst3::TUID classId) {
    std::call_once(gClassInfoOnce, [classId] {
        vst3::PClassInfo2& info = gClassInfo;
        std::memset(&info, 0, sizeof(info));
        std::memcpy(info.cid, classId, sizeof(info.cid));
        info.cardinality = vst3::kManyInstances;
        iplug::vst3text::CopyChar8(info.category, "Audio Module Class");
        iplug::vst3text::CopyChar8(info.name, "Nivolux5nogpu");
        info.classFlags = 2;
        iplug::vst3text::CopyChar8(info.subCategories, "Fx|Analyzer");
        iplug::vst3text::CopyChar8(info.version, "5.2.13");
        iplug::vst3text::CopyChar8(info.sdkVersion, "VST 3.6.13");
    });
    return gClassInfo;
}

vst3::FUnknown* MakePlug(void* /*context*/) {
    // Constructors run one at a time in the process: each one reads settings and creates
    // folders that another constructor must not see half-done.
    static std::mutex creationMutex;
    try {
        std::unique_ptr<Nivolux5nogpu> plug;
        {
            std::lock_guard<std::mutex> lock(creationMutex);
            plug = std::make_unique<Nivolux5nogpu>(iplug::InstanceInfo{});
        }
        auto* component = new iplug::IPlugVST3Component(std::move(plug));
        return static_cast<vst3::IAudioProcessor*>(component);
    } catch (...) {
        // No exception may cross into the host; a failed construction gives no object.
        return nullptr;
    }
}

extern "C" __attribute__((visibility("default"))) vst3::IPluginFactory* GetPluginFactory() {
    std::lock_guard<std::mutex> lock(gFactoryMutex);
    if (gFactory != nullptr) {
        gFactory->addRef();
        return gFactory;
    }
    FillFactoryInfo();
    auto* factory = new (std::nothrow) iplug::IPlugVST3Factory(gFactoryInfo);
    if (factory == nullptr)
        return nullptr;
    factory->RegisterClass(FillVST3ClassInfo(kClassId.bytes), &MakePlug);
    gFactory = factory;
    return gFactory;
}
