/*
 * Loads one VST3 plug-in from a shared library, drives it block by block and turns its parameter
 * changes into time-stamped edits. Load opens the module, creates the component with its processor
 * and controller, then copies the parameter list into mParams, whose positions are the indices the
 * other methods take. Start fixes channels, rate, block size and sample width; after that
 * ProcessInputs passes queued parameter changes and audio to the processor. Edits arrive by two
 * routes, the component handler and the output parameter changes, and meet in mEdits until
 * TakeEdits hands them over. Unload takes everything down in the reverse direction and also cleans
 * up after a failed Load.
 */
#include "host/vst3_host.h"

#include "host/vst3/memory_stream.h"
#include "vst3/vst3_text.h"
#include "vst3/vst3_unknown.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

using namespace vst3;
using iplug::vst3unknown::Query;

namespace {

// Compared as a whole string with a class's category, so controller classes in the same factory
// are passed over.
constexpr const char* kAudioModuleClass = "Audio Module Class";
constexpr const char16_t* kHostName = u"nivolux";
// Our plug-in has 57 parameters; room for every one of a larger plug-in's changes in a block.
constexpr size_t kMaxQueues = 256;
// Sent with each block as a constant, together with a 4/4 time signature.
constexpr double kDefaultTempo = 120.0;

// Turns a bundle folder into the path of the library inside it; a path that is not a directory is
// returned unchanged. For example "out/Foo.vst3" gives
// "out/Foo.vst3/Contents/x86_64-linux/Foo.so".
std::string BundleLibrary(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path p(path);
    if (fs::is_directory(p)) {
        // With a trailing slash, as in "out/Foo.vst3/", the last path element is empty, so the
        // stem has to come from the parent path.
        const std::string stem =
            p.filename().empty() ? p.parent_path().stem().string() : p.stem().string();
        return (p / "Contents" / "x86_64-linux" / (stem + ".so")).string();
    }
    return path;
}

} // namespace

Vst3Host::Vst3Host()
    : mContext(kHostName, &mRunLoop), mInputChanges(kMaxQueues), mOutputChanges(kMaxQueues) {}

Vst3Host::~Vst3Host() { Unload(); }

bool Vst3Host::Load(const std::string& path, std::string& error) {
    // A failure can leave the instance half built. Unload tests each pointer before using it, so
    // it can clear up from whichever step failed.
    if (!LoadModule(path, error) || !CreateInstance(error)) {
        Unload();
        return false;
    }
    return true;
}

// Releases the references in dependency order: processing stops first, the plug-in objects go
// next, then the factory, and the module's exit function runs last because the calls before it
// still execute the module's code. Pointers are set to null on the way, so a second call, such as
// the destructor's after a failed Load, finds nothing left to release.
void Vst3Host::Unload() {
    if (mActive)
        Deactivate();
    if (mController) {
        // Detaches mHandler first, so the controller no longer holds a pointer to a member of this
        // host while it is being taken down.
        mController->setComponentHandler(nullptr);
        // Only a controller created as its own object gets its own terminate. One obtained by
        // querying the component is the same plug-in object, and the component's terminate below
        // covers it.
        if (mSeparateController)
            mController->terminate();
        mController->release();
        mController = nullptr;
    }
    if (mUnits) {
        mUnits->release();
        mUnits = nullptr;
    }
    if (mProcessor) {
        mProcessor->release();
        mProcessor = nullptr;
    }
    if (mComponent) {
        mComponent->terminate();
        mComponent->release();
        mComponent = nullptr;
    }
    if (mFactory) {
        // The factory outlives this host; it must not keep a reference to our context.
        if (auto* f3 = Query<IPluginFactory3>(mFactory)) {
            f3->setHostContext(nullptr);
            f3->release();
        }
        mFactory->release();
        mFactory = nullptr;
    }
    if (mModuleExit)
        mModuleExit();
    mModuleExit = nullptr;
    // The library stays mapped: its factory lives for the rest of the process, as a VST3
    // module expects, and several hosts in one process share it.
}

// Mirrors the end of Start: processing is switched off before the component is made inactive.
// Callers check mActive first, since both pointers are used without a test.
void Vst3Host::Deactivate() {
    mProcessor->setProcessing(0);
    mComponent->setActive(0);
    mActive = false;
}

// Opens the library and runs its entry function, leaving mFactory and mModuleExit set on success.
// Errors are reported in words the user can act on, and a missing file is told apart from one that
// cannot be loaded.
bool Vst3Host::LoadModule(const std::string& path, std::string& error) {
    const std::string lib = BundleLibrary(path);
    struct stat st {};
    if (stat(lib.c_str(), &st) != 0) {
        error = "plug-in not found: '" + lib + "': " + std::strerror(errno) +
                " (build it, or give --plugin PATH)";
        return false;
    }
    void* module = OpenPluginLibrary(lib);
    if (!module) {
        error = std::string("cannot load plug-in: ") + dlerror();
        return false;
    }
    // The Linux module entry points of VST3. All three are looked up before any is called, so a
    // library that is not a VST3 module is turned away without running its entry function.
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
    // Stored only once ModuleEntry has succeeded, so Unload calls ModuleExit exactly when there is
    // an entry call to balance, including when the factory turns out to be missing.
    mModuleExit = exitProc;
    mFactory = getFactory();
    if (!mFactory) {
        error = "the plug-in module has no factory";
        return false;
    }
    return true;
}

// Fills mInfo for the chosen class. The richer texts need IPluginFactory2; without it they stay
// empty and the vendor is taken from the factory's own information instead.
void Vst3Host::ReadClassInfo(int32_t classIndex, const PClassInfo& info) {
    using iplug::vst3text::FieldText;
    std::string subCategories, vendor, version, sdkVersion;
    if (auto* f2 = Query<IPluginFactory2>(mFactory)) {
        PClassInfo2 info2{};
        if (f2->getClassInfo2(classIndex, &info2) == kResultOk) {
            subCategories = FieldText(info2.subCategories);
            version = FieldText(info2.version);
            sdkVersion = FieldText(info2.sdkVersion);
            vendor = FieldText(info2.vendor);
        }
        f2->release();
    }
    PFactoryInfo factoryInfo{};
    if (vendor.empty() && mFactory->getFactoryInfo(&factoryInfo) == kResultOk)
        vendor = FieldText(factoryInfo.vendor);
    mInfo.name = FieldText(info.name);
    mInfo.vendor = vendor;
    mInfo.details = {{"category", std::string(FieldText(info.category))},
                     {"sub-categories", subCategories},
                     {"version", version},
                     {"sdk version", sdkVersion},
                     {"class id", iplug::vst3text::UidText(info.cid)}};
}

// Builds the plug-in objects in the order they depend on one another: host context, class,
// component, processor, controller, handler, units. On failure it simply returns, and Load's call
// to Unload releases what was already created.
bool Vst3Host::CreateInstance(std::string& error) {
    // The context is given before any class is created, so the factory can already use it during
    // createInstance. Factories without the third interface are skipped.
    if (auto* f3 = Query<IPluginFactory3>(mFactory)) {
        f3->setHostContext(&mContext);
        f3->release();
    }
    PClassInfo info{};
    int32_t found = -1;
    // Takes the first audio effect class. Leaving the loop at once matters: info still holds that
    // class's data, and its cid is used below.
    for (int32_t i = 0; i < mFactory->countClasses(); ++i)
        if (mFactory->getClassInfo(i, &info) == kResultOk &&
            std::strcmp(info.category, kAudioModuleClass) == 0) {
            found = i;
            break;
        }
    if (found < 0) {
        error = "the plug-in module offers no audio effect class";
        return false;
    }
    ReadClassInfo(found, info);

    void* obj = nullptr;
    if (mFactory->createInstance(info.cid, IComponent::kIid.bytes, &obj) != kResultOk || !obj) {
        error = "the plug-in could not be created";
        return false;
    }
    mComponent = static_cast<IComponent*>(obj);
    if (mComponent->initialize(&mContext) != kResultOk) {
        error = "the plug-in failed to initialise";
        return false;
    }
    mProcessor = Query<IAudioProcessor>(mComponent);
    if (!mProcessor) {
        error = "the plug-in has no audio processor";
        return false;
    }
    // A plug-in may implement component and controller in one object, so the component is asked
    // first. Only when it has no controller interface is a second object created from the class id
    // it names.
    mController = Query<IEditController>(mComponent);
    if (!mController) {
        TUID cid{};
        obj = nullptr;
        if (mComponent->getControllerClassId(cid) == kResultOk &&
            mFactory->createInstance(cid, IEditController::kIid.bytes, &obj) == kResultOk && obj) {
            mController = static_cast<IEditController*>(obj);
            mSeparateController = true;
            mController->initialize(&mContext);
        }
    }
    if (!mController) {
        error = "the plug-in has no edit controller";
        return false;
    }
    if (mController->setComponentHandler(&mHandler) != kResultOk) {
        error = "the plug-in refused the component handler";
        return false;
    }
    // Units are optional and may be offered by either object. Without them mUnitNames stays empty
    // and parameters have no group.
    mUnits = Query<IUnitInfo>(mComponent);
    if (!mUnits)
        mUnits = Query<IUnitInfo>(mController);
    // The controller gets the component's state before the parameters are read, so both halves
    // start from the same values.
    SyncControllerFromComponent();
    ReadParameters();
    return true;
}

void Vst3Host::SyncControllerFromComponent() {
    vst3host::MemoryStream stream;
    if (mComponent->getState(&stream) == kResultOk) {
        // Writing left the position at the end of the data; without the rewind the controller
        // would find nothing to read.
        stream.pos = 0;
        mController->setComponentState(&stream);
    }
}

// Rebuilds mUnitNames and then mParams, in that order because a parameter's group is looked up
// among the unit names. Skipped parameters leave no gap: if the plug-in's parameter 0 is the
// bypass, its parameter 1 becomes mParams[0]. Indices are therefore positions in mParams, and
// calls to the controller go by id.
void Vst3Host::ReadParameters() {
    mUnitNames.clear();
    if (mUnits)
        for (int32_t i = 0; i < mUnits->getUnitCount(); ++i) {
            UnitInfo u{};
            if (mUnits->getUnitInfo(i, u) == kResultOk)
                mUnitNames.emplace_back(u.id, iplug::vst3text::ReadUtf16(u.name, 128));
        }
    mParams.clear();
    const int32_t n = mController->getParameterCount();
    for (int32_t i = 0; i < n; ++i) {
        ParameterInfo pi{};
        // The format's bypass switch is the host's, not one of the plug-in's settings.
        if (mController->getParameterInfo(i, pi) != kResultOk || (pi.flags & kIsBypass) != 0)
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
        // The plain range is found by converting both ends of the normalized range. For a
        // parameter running from -60 to 12 this gives minPlain -60 and maxPlain 12.
        p.minPlain = mController->normalizedParamToPlain(pi.id, 0.0);
        p.maxPlain = mController->normalizedParamToPlain(pi.id, 1.0);
        for (const auto& [id, name] : mUnitNames)
            if (id == pi.unitId)
                p.group = name;
        mParams.push_back(std::move(p));
    }
}

std::vector<std::string> Vst3Host::GroupNames() const {
    std::vector<std::string> names;
    for (const auto& [id, name] : mUnitNames)
        if (id != kRootUnitId)
            names.push_back(name);
    return names;
}

std::vector<std::string> Vst3Host::BusLines() const {
    std::vector<std::string> lines;
    for (BusDirection dir : {kInput, kOutput}) {
        const int32_t n = mComponent->getBusCount(kAudio, dir);
        for (int32_t i = 0; i < n; ++i) {
            BusInfo bus{};
            if (mComponent->getBusInfo(kAudio, dir, i, bus) != kResultOk)
                continue;
            lines.push_back(std::string(dir == kInput ? "audio in:  " : "audio out: ") +
                            iplug::vst3text::ReadUtf16(bus.name, 128) + " (" +
                            std::to_string(bus.channelCount) + " ch)");
        }
    }
    // The channel counts the plug-in accepts, the same on input and output.
    std::string accepted = "accepts:  ";
    // Tries the counts 1 to 8 by actually setting the arrangement, as the interface is asked
    // through setBusArrangements itself. A plug-in that takes mono and stereo yields " 1-1 2-2".
    // Start sets the arrangement it needs afterwards.
    for (int c = 1; c <= 8; ++c) {
        SpeakerArrangement in = ArrangementForChannels(c);
        SpeakerArrangement out = in;
        if (in != kEmpty && mProcessor->setBusArrangements(&in, 1, &out, 1) == kResultOk) {
            const std::string count = std::to_string(c);
            accepted.append(" ").append(count).append("-").append(count);
        }
    }
    lines.push_back(accepted);
    return lines;
}

// As in the other parameter methods, paramIndex must be a valid position in mParams; IdOf does not
// check it.
double Vst3Host::ToPlain(int paramIndex, double normalized) const {
    return mController->normalizedParamToPlain(IdOf(paramIndex), normalized);
}

double Vst3Host::ToNormalized(int paramIndex, double plain) const {
    return mController->plainParamToNormalized(IdOf(paramIndex), plain);
}

bool Vst3Host::TextToNormalized(int paramIndex, const std::string& text, double& normalized) const {
    String128 text16{};
    iplug::vst3text::CopyUtf16(text16, 128, text);
    return mController->getParamValueByString(IdOf(paramIndex), text16, normalized) == kResultOk;
}

std::string Vst3Host::NormalizedToText(int paramIndex, double normalized) const {
    String128 text16{};
    if (mController->getParamStringByValue(IdOf(paramIndex), normalized, text16) != kResultOk)
        return {};
    return iplug::vst3text::ReadUtf16(text16, 128);
}

double Vst3Host::CurrentNormalized(int paramIndex) const {
    return mController->getParamNormalized(IdOf(paramIndex));
}

// Informs both halves of the plug-in: the controller at once, the processor through mInputChanges
// when the next block is processed.
void Vst3Host::SetParam(int paramIndex, double normalized) {
    mController->setParamNormalized(IdOf(paramIndex), normalized);
    // A later setting of the same parameter replaces the earlier one for this block.
    mInputChanges.Set(IdOf(paramIndex), normalized);
}

// Prepares the plug-in in the order VST3 expects: bus arrangement, bus activation, sample size and
// setup while inactive, then setActive, then setProcessing. mActive becomes true only at the end,
// so after a failed first Start the buffers stay hidden and ProcessInputs does nothing.
bool Vst3Host::Start(double rate, int channels, int block, std::string& error) {
    SpeakerArrangement in = ArrangementForChannels(channels);
    SpeakerArrangement out = in;
    if (mProcessor->setBusArrangements(&in, 1, &out, 1) != kResultOk) {
        error = "the plug-in does not take " + std::to_string(channels) + " channels";
        return false;
    }
    mComponent->activateBus(kAudio, kInput, 0, 1);
    mComponent->activateBus(kAudio, kOutput, 0, 1);
    // Double precision is preferred; 32-bit samples are the fallback. The choice also decides
    // which set of buffers Inputs, Outputs and ProcessInputs use.
    mUse64 = mProcessor->canProcessSampleSize(kSample64) == kResultOk;
    ProcessSetup setup{kRealtime, mUse64 ? kSample64 : kSample32, block, rate};
    if (mProcessor->setupProcessing(setup) != kResultOk) {
        error = RefusedSetupMessage(rate, block);
        return false;
    }
    mChannels = channels;
    mMaxBlock = block;
    mSampleRate = rate;
    mBuffers.Resize(channels, block);
    if (mComponent->setActive(1) != kResultOk) {
        error = "the plug-in could not be activated";
        return false;
    }
    mProcessor->setProcessing(1);
    mActive = true;
    return true;
}

PluginHost::BlockInputs Vst3Host::Inputs() {
    return mActive ? mBuffers.Inputs(mUse64) : BlockInputs{};
}

PluginHost::BlockInputs Vst3Host::Outputs() {
    return mActive ? mBuffers.Outputs(mUse64) : BlockInputs{};
}

// Runs one block: describes the buffers, passes the queued parameter changes, calls the processor
// and gathers the edits it reports before moving the sample position on.
void Vst3Host::ProcessInputs(int frames) {
    if (!mActive)
        return;
    // The buffers and the plug-in's setup are sized for mMaxBlock, so a request for 600 frames
    // with a maximum of 512 processes 512.
    frames = std::clamp(frames, 0, mMaxBlock);
    AudioBusBuffers inBus{};
    AudioBusBuffers outBus{};
    inBus.numChannels = outBus.numChannels = mChannels;
    if (mUse64) {
        inBus.channelBuffers64 = mBuffers.In64();
        outBus.channelBuffers64 = mBuffers.Out64();
    } else {
        inBus.channelBuffers32 = mBuffers.In32();
        outBus.channelBuffers32 = mBuffers.Out32();
    }
    ProcessContext ctx{};
    // The valid flags name the optional fields that are filled in below; the rest of the context
    // stays zero.
    ctx.state = kPlaying | kTempoValid | kTimeSigValid | kContTimeValid;
    ctx.sampleRate = mSampleRate;
    ctx.projectTimeSamples = mSamplePos;
    ctx.continousTimeSamples = mSamplePos;
    ctx.tempo = kDefaultTempo;
    ctx.timeSigNumerator = 4;
    ctx.timeSigDenominator = 4;

    ProcessData data{};
    data.processMode = kRealtime;
    data.symbolicSampleSize = mUse64 ? kSample64 : kSample32;
    data.numSamples = frames;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    data.inputParameterChanges = &mInputChanges;
    data.outputParameterChanges = &mOutputChanges;
    data.processContext = &ctx;
    // The output queues must be empty before the call, or changes from the previous block would be
    // recorded again. The input queues are emptied after it, so a SetParam reaches the processor
    // in one block only.
    mOutputChanges.Clear();
    mProcessor->process(data);
    mInputChanges.Clear();

    CollectHandlerEdits();
    // Taken before mSamplePos advances, so an edit's time is the block's start plus its offset. At
    // 48000 Hz, with 48000 samples already played, offset 24 gives 1.0005 s.
    const double blockStart = mSamplePos / mSampleRate;
    for (const vst3host::ParamValueQueue& queue : mOutputChanges.queues) {
        const int index = IndexOf(queue.id);
        if (index < 0)
            continue;
        for (const auto& [offset, value] : queue.points)
            mEdits.push_back({blockStart + offset / mSampleRate, index, value});
    }
    mSamplePos += frames;
}

// Edits already waiting are collected before the clock moves, so they keep the earlier time. Those
// made by the timers are collected afterwards.
void Vst3Host::AdvanceIdle(double seconds) {
    CollectHandlerEdits();
    mRunLoop.RunTimers(mRunLoop.NowSec() + seconds);
    CollectHandlerEdits();
}

void Vst3Host::Stop() {
    if (mActive)
        Deactivate();
}

bool Vst3Host::GetState(std::vector<uint8_t>& bytes, std::string& error) {
    vst3host::MemoryStream stream;
    if (mComponent->getState(&stream) != kResultOk) {
        error = "the plug-in gave no state";
        return false;
    }
    bytes = std::move(stream.bytes);
    return true;
}

// Gives the state to the component and then, rewound, to the controller, so the values shown match
// the values processed. If the component refuses, the controller is left as it was.
bool Vst3Host::SetState(const std::vector<uint8_t>& bytes, std::string& error) {
    vst3host::MemoryStream stream;
    stream.bytes = bytes;
    if (mComponent->setState(&stream) != kResultOk) {
        error = "the plug-in refused the state";
        return false;
    }
    stream.pos = 0;
    mController->setComponentState(&stream);
    return true;
}

// Collects the latest handler edits, then hands over the whole list. Whatever the caller's vector
// held before is discarded, and mEdits starts empty again.
void Vst3Host::TakeEdits(std::vector<RecordedEdit>& edits) {
    CollectHandlerEdits();
    edits.swap(mEdits);
    mEdits.clear();
}

IPlugView* Vst3Host::CreateEditorView() {
    return mController ? mController->createView(kEditorViewType) : nullptr;
}

void Vst3Host::CollectHandlerEdits() {
    // Only entries of kind 'p' are recorded, and ids not in mParams are dropped, which includes
    // the bypass parameter that ReadParameters leaves out.
    for (const vst3host::Edit& e : mHandler.TakeEdits())
        if (e.kind == 'p')
            if (const int index = IndexOf(e.id); index >= 0)
                mEdits.push_back({mRunLoop.NowSec(), index, e.value});
}

int Vst3Host::IndexOf(ParamID id) const {
    for (size_t i = 0; i < mParams.size(); ++i)
        if (mParams[i].id == id)
            return static_cast<int>(i);
    return -1;
}
