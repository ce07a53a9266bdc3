#include "host/vst3_host.h"

#include "vst3/vst3_abi.h"
#include "vst3/vst3_text.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>

using namespace vst3;

namespace {

constexpr const char* kAudioModuleClass = "Audio Module Class";
constexpr const char* kHostName = "nivolux";
constexpr int kMaxQueues = 256;
constexpr int kMaxPoints = 64;
constexpr double kDefaultTempo = 120.0;

bool Is(const TUID iid, const Uid& uid) { return UidEquals(iid, uid.bytes); }

// Host objects live as long as the Vst3Host that made them, so their reference counts only
// have to satisfy the protocol, not manage memory.
template <typename Base> struct StaticObject : Base {
    uint32_t addRef() override { return ++refs; }
    uint32_t release() override { return --refs; }
    std::atomic<uint32_t> refs{1};
};

// The host context handed to initialize(): answers IHostApplication and the Linux run loop,
// whose timers the host runs on its own clock (every timer interval of audio time).
struct HostContext final : StaticObject<IHostApplication> {
    struct RunLoop final : StaticObject<IRunLoop> {
        HostContext* owner = nullptr;
        tresult queryInterface(const TUID iid, void** obj) override {
            return owner->queryInterface(iid, obj);
        }
        tresult registerEventHandler(IEventHandler*, FileDescriptor) override {
            return kResultOk; // no editor windows in this host: no descriptors to watch
        }
        tresult unregisterEventHandler(IEventHandler*) override { return kResultOk; }
        tresult registerTimer(ITimerHandler* handler, TimerInterval ms) override {
            if (!handler || ms == 0)
                return kInvalidArgument;
            owner->timers.push_back({handler, ms / 1000.0, owner->audioTime + ms / 1000.0});
            return kResultOk;
        }
        tresult unregisterTimer(ITimerHandler* handler) override {
            auto& t = owner->timers;
            t.erase(std::remove_if(t.begin(), t.end(),
                                   [&](const Timer& x) { return x.handler == handler; }),
                    t.end());
            return kResultOk;
        }
    };
    struct Timer {
        ITimerHandler* handler;
        double intervalSec;
        double dueSec;
    };

    RunLoop runLoop;
    std::vector<Timer> timers;
    double audioTime = 0.0;

    HostContext() { runLoop.owner = this; }

    tresult queryInterface(const TUID iid, void** obj) override {
        if (Is(iid, FUnknown::kIid) || Is(iid, IHostApplication::kIid)) {
            addRef();
            *obj = static_cast<IHostApplication*>(this);
            return kResultOk;
        }
        if (Is(iid, IRunLoop::kIid)) {
            runLoop.addRef();
            *obj = static_cast<IRunLoop*>(&runLoop);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    tresult getName(String128 name) override {
        iplug::vst3text::CopyUtf16(name, 128, kHostName);
        return kResultOk;
    }
    tresult createInstance(TUID, TUID, void** obj) override {
        *obj = nullptr;
        return kNotImplemented;
    }

    // Runs every timer that fell due up to `untilSec`, in time order.
    void RunTimers(double untilSec) {
        audioTime = untilSec;
        for (;;) {
            auto next =
                std::min_element(timers.begin(), timers.end(), [](const Timer& a, const Timer& b) {
                    return a.dueSec < b.dueSec;
                });
            if (next == timers.end() || next->dueSec > untilSec)
                return;
            next->dueSec += next->intervalSec;
            next->handler->onTimer(); // may unregister itself: `next` is not used after this
        }
    }
};

struct ComponentHandler final : StaticObject<IComponentHandler> {
    std::vector<RecordedEdit>* edits = nullptr;
    const double* audioTime = nullptr;
    int32_t restartFlags = 0;

    tresult queryInterface(const TUID iid, void** obj) override {
        if (Is(iid, FUnknown::kIid) || Is(iid, IComponentHandler::kIid)) {
            addRef();
            *obj = static_cast<IComponentHandler*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    tresult beginEdit(ParamID) override { return kResultOk; }
    tresult performEdit(ParamID id, ParamValue value) override {
        edits->push_back({*audioTime, id, value});
        return kResultOk;
    }
    tresult endEdit(ParamID) override { return kResultOk; }
    tresult restartComponent(int32_t flags) override {
        restartFlags |= flags;
        return kResultOk;
    }
};

struct ParamQueue final : StaticObject<IParamValueQueue> {
    ParamID id = 0;
    int32_t count = 0;
    int32_t offsets[kMaxPoints] = {};
    double values[kMaxPoints] = {};

    tresult queryInterface(const TUID iid, void** obj) override {
        if (Is(iid, FUnknown::kIid) || Is(iid, IParamValueQueue::kIid)) {
            addRef();
            *obj = static_cast<IParamValueQueue*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    ParamID getParameterId() override { return id; }
    int32_t getPointCount() override { return count; }
    tresult getPoint(int32_t index, int32_t& sampleOffset, ParamValue& value) override {
        if (index < 0 || index >= count)
            return kInvalidArgument;
        sampleOffset = offsets[index];
        value = values[index];
        return kResultOk;
    }
    tresult addPoint(int32_t sampleOffset, ParamValue value, int32_t& index) override {
        if (count >= kMaxPoints)
            return kResultFalse;
        offsets[count] = sampleOffset;
        values[count] = value;
        index = count++;
        return kResultOk;
    }
};

struct ParamChanges final : StaticObject<IParameterChanges> {
    ParamQueue queues[kMaxQueues];
    int32_t count = 0;

    tresult queryInterface(const TUID iid, void** obj) override {
        if (Is(iid, FUnknown::kIid) || Is(iid, IParameterChanges::kIid)) {
            addRef();
            *obj = static_cast<IParameterChanges*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    int32_t getParameterCount() override { return count; }
    IParamValueQueue* getParameterData(int32_t index) override {
        return index >= 0 && index < count ? &queues[index] : nullptr;
    }
    IParamValueQueue* addParameterData(const ParamID& id, int32_t& index) override {
        for (int32_t i = 0; i < count; ++i)
            if (queues[i].id == id) {
                index = i;
                return &queues[i];
            }
        if (count >= kMaxQueues)
            return nullptr;
        queues[count].id = id;
        queues[count].count = 0;
        index = count;
        return &queues[count++];
    }
    void Clear() { count = 0; }
};

struct MemoryStream final : StaticObject<IBStream> {
    std::vector<uint8_t> bytes;
    int64_t pos = 0;

    tresult queryInterface(const TUID iid, void** obj) override {
        if (Is(iid, FUnknown::kIid) || Is(iid, IBStream::kIid)) {
            addRef();
            *obj = static_cast<IBStream*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    tresult read(void* buffer, int32_t numBytes, int32_t* numBytesRead) override {
        if (numBytes < 0 || (!buffer && numBytes > 0))
            return kInvalidArgument;
        const int64_t left = static_cast<int64_t>(bytes.size()) - pos;
        const int32_t n =
            static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(numBytes, left)));
        if (n > 0)
            std::memcpy(buffer, bytes.data() + pos, static_cast<size_t>(n));
        pos += n;
        if (numBytesRead)
            *numBytesRead = n;
        return kResultOk;
    }
    tresult write(void* buffer, int32_t numBytes, int32_t* numBytesWritten) override {
        if (numBytes < 0 || (!buffer && numBytes > 0))
            return kInvalidArgument;
        const size_t end = static_cast<size_t>(pos) + static_cast<size_t>(numBytes);
        if (end > bytes.size())
            bytes.resize(end);
        if (numBytes > 0)
            std::memcpy(bytes.data() + pos, buffer, static_cast<size_t>(numBytes));
        pos = static_cast<int64_t>(end);
        if (numBytesWritten)
            *numBytesWritten = numBytes;
        return kResultOk;
    }
    tresult seek(int64_t offset, int32_t mode, int64_t* result) override {
        const int64_t base = mode == kIBSeekSet   ? 0
                             : mode == kIBSeekCur ? pos
                                                  : static_cast<int64_t>(bytes.size());
        if (mode < kIBSeekSet || mode > kIBSeekEnd || base + offset < 0)
            return kInvalidArgument;
        pos = base + offset;
        if (result)
            *result = pos;
        return kResultOk;
    }
    tresult tell(int64_t* p) override {
        if (!p)
            return kInvalidArgument;
        *p = pos;
        return kResultOk;
    }
};

SpeakerArrangement ArrangementFor(int channels) {
    switch (channels) {
    case 1:
        return kMono;
    case 2:
        return kStereo;
    case 4:
        return k40Music;
    case 5:
        return k41Music;
    case 6:
        return k51;
    default:
        return kEmpty;
    }
}

std::string BundleLibrary(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path p(path);
    if (fs::is_directory(p)) {
        const std::string stem =
            p.filename().empty() ? p.parent_path().stem().string() : p.stem().string();
        return (p / "Contents" / "x86_64-linux" / (stem + ".so")).string();
    }
    return path;
}

template <typename T> T* Query(FUnknown* from) {
    void* obj = nullptr;
    if (!from || from->queryInterface(T::kIid.bytes, &obj) != kResultOk)
        return nullptr;
    return static_cast<T*>(obj);
}

} // namespace

struct Vst3Host::Impl {
    void* module = nullptr;
    ModuleExitProc moduleExit = nullptr;
    IPluginFactory* factory = nullptr;
    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    IEditController* controller = nullptr;
    bool separateController = false;
    IUnitInfo* units = nullptr;

    HostContext context;
    ComponentHandler handler;
    ParamChanges inputChanges;
    ParamChanges outputChanges;
    HostClassInfo classInfo;
    std::vector<HostParam> params;
    std::vector<std::pair<int32_t, std::string>> unitNames;
    std::vector<RecordedEdit> edits;

    bool active = false;
    bool use64 = true;
    int channels = 0;
    int maxBlock = 0;
    double sampleRate = 0.0;
    int64_t samplePos = 0;
    std::vector<std::vector<double>> in64, out64;
    std::vector<std::vector<float>> in32, out32;
    std::vector<double*> inPtr64, outPtr64;
    std::vector<float*> inPtr32, outPtr32;

    ~Impl() { Unload(); }

    void Unload() {
        if (active)
            Deactivate();
        if (controller) {
            controller->setComponentHandler(nullptr);
            if (separateController)
                controller->terminate();
            controller->release();
            controller = nullptr;
        }
        if (units) {
            units->release();
            units = nullptr;
        }
        if (processor) {
            processor->release();
            processor = nullptr;
        }
        if (component) {
            component->terminate();
            component->release();
            component = nullptr;
        }
        if (factory) {
            // The factory outlives this host; it must not keep a reference to our context.
            if (auto* f3 = Query<IPluginFactory3>(factory)) {
                f3->setHostContext(nullptr);
                f3->release();
            }
            factory->release();
            factory = nullptr;
        }
        if (moduleExit)
            moduleExit();
        moduleExit = nullptr;
        // The library stays mapped: its factory lives for the rest of the process, as a VST3
        // module expects, and several hosts in one process share it.
        module = nullptr;
    }

    void Deactivate() {
        processor->setProcessing(0);
        component->setActive(0);
        active = false;
    }

    bool LoadModule(const std::string& path, std::string& error) {
        const std::string lib = BundleLibrary(path);
        if (!std::filesystem::exists(lib)) {
            error = "plug-in not found: '" + lib + "' (build it, or give --plugin PATH)";
            return false;
        }
        module = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            error = std::string("cannot load plug-in: ") + dlerror();
            return false;
        }
        auto entry = reinterpret_cast<ModuleEntryProc>(dlsym(module, "ModuleEntry"));
        auto exitProc = reinterpret_cast<ModuleExitProc>(dlsym(module, "ModuleExit"));
        auto getFactory = reinterpret_cast<GetFactoryProc>(dlsym(module, "GetPluginFactory"));
        if (!entry || !exitProc || !getFactory) {
            error = "'" + lib + "' is not a VST3 module (entry points missing)";
            return false;
        }
        if (!entry(module)) {
            error = "the plug-in module refused to load (ModuleEntry failed)";
            return false;
        }
        moduleExit = exitProc;
        factory = getFactory();
        if (!factory) {
            error = "the plug-in module has no factory";
            return false;
        }
        return true;
    }

    bool CreateInstance(std::string& error) {
        if (auto* f3 = Query<IPluginFactory3>(factory)) {
            f3->setHostContext(&context);
            f3->release();
        }
        PClassInfo info{};
        int32_t found = -1;
        for (int32_t i = 0; i < factory->countClasses(); ++i)
            if (factory->getClassInfo(i, &info) == kResultOk &&
                std::strcmp(info.category, kAudioModuleClass) == 0) {
                found = i;
                break;
            }
        if (found < 0) {
            error = "the plug-in module offers no audio effect class";
            return false;
        }
        classInfo.name = iplug::vst3text::FieldText(info.name);
        classInfo.category = iplug::vst3text::FieldText(info.category);
        classInfo.classIdText = iplug::vst3text::UidText(info.cid);
        if (auto* f2 = Query<IPluginFactory2>(factory)) {
            PClassInfo2 info2{};
            if (f2->getClassInfo2(found, &info2) == kResultOk) {
                classInfo.subCategories = iplug::vst3text::FieldText(info2.subCategories);
                classInfo.version = iplug::vst3text::FieldText(info2.version);
                classInfo.sdkVersion = iplug::vst3text::FieldText(info2.sdkVersion);
                classInfo.vendor = iplug::vst3text::FieldText(info2.vendor);
            }
            f2->release();
        }
        PFactoryInfo fi{};
        if (classInfo.vendor.empty() && factory->getFactoryInfo(&fi) == kResultOk)
            classInfo.vendor = iplug::vst3text::FieldText(fi.vendor);

        void* obj = nullptr;
        if (factory->createInstance(info.cid, IComponent::kIid.bytes, &obj) != kResultOk || !obj) {
            error = "the plug-in could not be created";
            return false;
        }
        component = static_cast<IComponent*>(obj);
        if (component->initialize(&context) != kResultOk) {
            error = "the plug-in failed to initialise";
            return false;
        }
        processor = Query<IAudioProcessor>(component);
        if (!processor) {
            error = "the plug-in has no audio processor";
            return false;
        }
        controller = Query<IEditController>(component);
        if (!controller) {
            TUID cid{};
            obj = nullptr;
            if (component->getControllerClassId(cid) == kResultOk &&
                factory->createInstance(cid, IEditController::kIid.bytes, &obj) == kResultOk &&
                obj) {
                controller = static_cast<IEditController*>(obj);
                separateController = true;
                controller->initialize(&context);
            }
        }
        if (!controller) {
            error = "the plug-in has no edit controller";
            return false;
        }
        handler.edits = &edits;
        handler.audioTime = &context.audioTime;
        if (controller->setComponentHandler(&handler) != kResultOk) {
            error = "the plug-in refused the component handler";
            return false;
        }
        units = Query<IUnitInfo>(component);
        if (!units)
            units = Query<IUnitInfo>(controller);
        SyncControllerFromComponent();
        ReadParameters();
        return true;
    }

    void SyncControllerFromComponent() {
        MemoryStream stream;
        if (component->getState(&stream) == kResultOk) {
            stream.pos = 0;
            controller->setComponentState(&stream);
        }
    }

    void ReadParameters() {
        unitNames.clear();
        if (units)
            for (int32_t i = 0; i < units->getUnitCount(); ++i) {
                UnitInfo u{};
                if (units->getUnitInfo(i, u) == kResultOk)
                    unitNames.emplace_back(u.id, iplug::vst3text::ReadUtf16(u.name, 128));
            }
        params.clear();
        const int32_t n = controller->getParameterCount();
        for (int32_t i = 0; i < n; ++i) {
            ParameterInfo pi{};
            if (controller->getParameterInfo(i, pi) != kResultOk)
                continue;
            HostParam p;
            p.id = pi.id;
            p.title = iplug::vst3text::ReadUtf16(pi.title, 128);
            p.units = iplug::vst3text::ReadUtf16(pi.units, 128);
            p.stepCount = pi.stepCount;
            p.defaultNormalized = pi.defaultNormalizedValue;
            p.canAutomate = (pi.flags & kCanAutomate) != 0;
            p.readOnly = (pi.flags & kIsReadOnly) != 0;
            p.isList = (pi.flags & kIsList) != 0;
            p.minPlain = controller->normalizedParamToPlain(pi.id, 0.0);
            p.maxPlain = controller->normalizedParamToPlain(pi.id, 1.0);
            for (const auto& [id, name] : unitNames)
                if (id == pi.unitId)
                    p.group = name;
            params.push_back(std::move(p));
        }
    }

    bool Start(double rate, int numChannels, int block, std::string& error) {
        SpeakerArrangement in = ArrangementFor(numChannels);
        SpeakerArrangement out = in;
        if (processor->setBusArrangements(&in, 1, &out, 1) != kResultOk) {
            error = "the plug-in does not take " + std::to_string(numChannels) + " channels";
            return false;
        }
        component->activateBus(kAudio, kInput, 0, 1);
        component->activateBus(kAudio, kOutput, 0, 1);
        use64 = processor->canProcessSampleSize(kSample64) == kResultOk;
        ProcessSetup setup{kRealtime, use64 ? kSample64 : kSample32, block, rate};
        if (processor->setupProcessing(setup) != kResultOk) {
            error = "the plug-in refused the processing set-up";
            return false;
        }
        channels = numChannels;
        maxBlock = block;
        sampleRate = rate;
        const auto c = static_cast<size_t>(numChannels);
        const auto b = static_cast<size_t>(block);
        in64.assign(c, std::vector<double>(b));
        out64.assign(c, std::vector<double>(b));
        in32.assign(c, std::vector<float>(b));
        out32.assign(c, std::vector<float>(b));
        inPtr64.clear();
        outPtr64.clear();
        inPtr32.clear();
        outPtr32.clear();
        for (size_t i = 0; i < c; ++i) {
            inPtr64.push_back(in64[i].data());
            outPtr64.push_back(out64[i].data());
            inPtr32.push_back(in32[i].data());
            outPtr32.push_back(out32[i].data());
        }
        if (component->setActive(1) != kResultOk) {
            error = "the plug-in could not be activated";
            return false;
        }
        processor->setProcessing(1);
        active = true;
        return true;
    }

    void Process(std::vector<std::vector<double>>& audio, int frames) {
        if (!active)
            return;
        frames = std::clamp(frames, 0, maxBlock);
        audio.resize(static_cast<size_t>(channels));
        for (int c = 0; c < channels; ++c) {
            auto& src = audio[static_cast<size_t>(c)];
            if (src.size() < static_cast<size_t>(frames))
                src.resize(static_cast<size_t>(frames));
            if (use64)
                std::copy(src.begin(), src.begin() + frames, in64[static_cast<size_t>(c)].begin());
            else
                std::transform(src.begin(), src.begin() + frames,
                               in32[static_cast<size_t>(c)].begin(),
                               [](double x) { return static_cast<float>(x); });
        }
        AudioBusBuffers inBus{};
        AudioBusBuffers outBus{};
        inBus.numChannels = outBus.numChannels = channels;
        if (use64) {
            inBus.channelBuffers64 = inPtr64.data();
            outBus.channelBuffers64 = outPtr64.data();
        } else {
            inBus.channelBuffers32 = inPtr32.data();
            outBus.channelBuffers32 = outPtr32.data();
        }
        ProcessContext ctx{};
        ctx.state = kPlaying | kTempoValid | kTimeSigValid | kContTimeValid;
        ctx.sampleRate = sampleRate;
        ctx.projectTimeSamples = samplePos;
        ctx.continousTimeSamples = samplePos;
        ctx.tempo = kDefaultTempo;
        ctx.timeSigNumerator = 4;
        ctx.timeSigDenominator = 4;

        ProcessData data{};
        data.processMode = kRealtime;
        data.symbolicSampleSize = use64 ? kSample64 : kSample32;
        data.numSamples = frames;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
        data.inputParameterChanges = &inputChanges;
        data.outputParameterChanges = &outputChanges;
        data.processContext = &ctx;
        outputChanges.Clear();
        processor->process(data);
        inputChanges.Clear();

        const double blockStart = samplePos / sampleRate;
        for (int32_t q = 0; q < outputChanges.count; ++q) {
            const ParamQueue& queue = outputChanges.queues[q];
            for (int32_t k = 0; k < queue.count; ++k)
                edits.push_back(
                    {blockStart + queue.offsets[k] / sampleRate, queue.id, queue.values[k]});
        }
        for (int c = 0; c < channels; ++c) {
            const auto k = static_cast<size_t>(c);
            if (use64)
                std::copy(out64[k].begin(), out64[k].begin() + frames, audio[k].begin());
            else
                std::copy(out32[k].begin(), out32[k].begin() + frames, audio[k].begin());
        }
        samplePos += frames;
    }
};

Vst3Host::Vst3Host() : mImpl(std::make_unique<Impl>()) {}
Vst3Host::~Vst3Host() = default;

bool Vst3Host::Load(const std::string& path, std::string& error) {
    if (!mImpl->LoadModule(path, error) || !mImpl->CreateInstance(error)) {
        mImpl->Unload();
        return false;
    }
    return true;
}

const HostClassInfo& Vst3Host::ClassInfo() const { return mImpl->classInfo; }
const std::vector<HostParam>& Vst3Host::Params() const { return mImpl->params; }

std::vector<std::string> Vst3Host::UnitNames() const {
    std::vector<std::string> names;
    for (const auto& [id, name] : mImpl->unitNames)
        if (id != kRootUnitId)
            names.push_back(name);
    return names;
}

std::vector<std::string> Vst3Host::BusLines() const {
    std::vector<std::string> lines;
    for (BusDirection dir : {kInput, kOutput}) {
        const int32_t n = mImpl->component->getBusCount(kAudio, dir);
        for (int32_t i = 0; i < n; ++i) {
            BusInfo bus{};
            if (mImpl->component->getBusInfo(kAudio, dir, i, bus) != kResultOk)
                continue;
            lines.push_back(std::string(dir == kInput ? "audio in:  " : "audio out: ") +
                            iplug::vst3text::ReadUtf16(bus.name, 128) + " (" +
                            std::to_string(bus.channelCount) + " ch)");
        }
    }
    // The channel counts the plug-in accepts, the same on input and output.
    std::string accepted = "accepts:  ";
    for (int c = 1; c <= 8; ++c) {
        SpeakerArrangement in = ArrangementFor(c);
        SpeakerArrangement out = in;
        if (in != kEmpty && mImpl->processor->setBusArrangements(&in, 1, &out, 1) == kResultOk) {
            const std::string count = std::to_string(c);
            accepted.append(" ").append(count).append("-").append(count);
        }
    }
    lines.push_back(accepted);
    return lines;
}

int Vst3Host::FindParam(const std::string& title) const {
    for (size_t i = 0; i < mImpl->params.size(); ++i)
        if (mImpl->params[i].title == title)
            return static_cast<int>(i);
    return -1;
}

double Vst3Host::ToPlain(int paramIndex, double normalized) const {
    return mImpl->controller->normalizedParamToPlain(
        mImpl->params[static_cast<size_t>(paramIndex)].id, normalized);
}

double Vst3Host::ToNormalized(int paramIndex, double plain) const {
    return mImpl->controller->plainParamToNormalized(
        mImpl->params[static_cast<size_t>(paramIndex)].id, plain);
}

bool Vst3Host::TextToNormalized(int paramIndex, const std::string& text, double& normalized) const {
    String128 text16{};
    iplug::vst3text::CopyUtf16(text16, 128, text);
    return mImpl->controller->getParamValueByString(
               mImpl->params[static_cast<size_t>(paramIndex)].id, text16, normalized) == kResultOk;
}

std::string Vst3Host::NormalizedToText(int paramIndex, double normalized) const {
    String128 text16{};
    if (mImpl->controller->getParamStringByValue(mImpl->params[static_cast<size_t>(paramIndex)].id,
                                                 normalized, text16) != kResultOk)
        return {};
    return iplug::vst3text::ReadUtf16(text16, 128);
}

double Vst3Host::CurrentNormalized(int paramIndex) const {
    return mImpl->controller->getParamNormalized(mImpl->params[static_cast<size_t>(paramIndex)].id);
}

void Vst3Host::SetParam(int paramIndex, double normalized) {
    const ParamID id = mImpl->params[static_cast<size_t>(paramIndex)].id;
    mImpl->controller->setParamNormalized(id, normalized);
    int32_t index = 0;
    if (IParamValueQueue* q = mImpl->inputChanges.addParameterData(id, index)) {
        // A later setting of the same parameter replaces the earlier one for this block.
        static_cast<ParamQueue*>(q)->count = 0;
        q->addPoint(0, normalized, index);
    }
}

bool Vst3Host::Start(double sampleRate, int channels, int maxBlock, std::string& error) {
    return mImpl->Start(sampleRate, channels, maxBlock, error);
}

void Vst3Host::Process(std::vector<std::vector<double>>& channels, int frames) {
    mImpl->Process(channels, frames);
}

void Vst3Host::AdvanceIdle(double seconds) {
    mImpl->context.RunTimers(mImpl->context.audioTime + seconds);
}

void Vst3Host::Stop() {
    if (mImpl->active)
        mImpl->Deactivate();
}

bool Vst3Host::GetState(std::vector<uint8_t>& bytes, std::string& error) {
    MemoryStream stream;
    if (mImpl->component->getState(&stream) != kResultOk) {
        error = "the plug-in gave no state";
        return false;
    }
    bytes = std::move(stream.bytes);
    return true;
}

bool Vst3Host::SetState(const std::vector<uint8_t>& bytes, std::string& error) {
    MemoryStream stream;
    stream.bytes = bytes;
    if (mImpl->component->setState(&stream) != kResultOk) {
        error = "the plug-in refused the state";
        return false;
    }
    stream.pos = 0;
    mImpl->controller->setComponentState(&stream);
    return true;
}

const std::vector<RecordedEdit>& Vst3Host::Edits() const { return mImpl->edits; }
