/*
 * Presents one plug-in object to a VST3 host as component, audio processor, edit controller and
 * unit list at once, passing the real work on to mHost. Controller calls run under
 * mControllerLock, and messages to the host's handler are queued through TellHost instead of being
 * called directly. Work that arises off that lock is left in atomic flags, which the idle timer
 * collects in TellDueChanges. Audio goes through process(), which takes no lock and relies on
 * atomics and on buffers prepared beforehand. A host initialises the object, sets up processing,
 * activates it and only then gets sound.
 */
#include "vst3/vst3_component.h"

#include "framework/graphics/igraphics_win.h"
#include "framework/ibyte_chunk.h"
#include "framework/iparam.h"
#include "framework/pass_through.h"
#include "vst3/vst3_text.h"
#include "vst3/vst3_unknown.h"
#include "vst3/vst3_view.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

namespace iplug {

using namespace vst3;

namespace {

// A state larger than this is not ours; reading stops there instead of exhausting memory.
constexpr int64_t kMaxStateBytes = 64 * 1024 * 1024;

// Runs a host call that allocates; no exception may cross into the host.
template <typename Body> tresult Guarded(Body&& body) {
    // The lambda's return value is passed through unchanged. bad_alloc needs its own handler in
    // front of the general one, which would otherwise swallow it and report kInternalError.
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    } catch (...) {
        return kInternalError;
    }
}

// One set bit is one speaker, so the number of bits is the channel count: kStereo (0x3) gives 2
// and k41Music (0x3B) gives 5.
int ChannelsOf(SpeakerArrangement arrangement) { return std::popcount(arrangement); }

// Number of leading channels of the first bus that the host gave buffers for, at most six.
int UsableChannels(const AudioBusBuffers* buses, int32_t numBuses, bool doubles) {
    // Hosts may send no buses at all, for example in a parameter flush. Zero channels tells the
    // caller not to touch buses[0].
    if (buses == nullptr || numBuses < 1)
        return 0;
    const AudioBusBuffers& bus = buses[0];
    // The clamp also turns a negative count into 0, so the loops below cannot run past the host's
    // pointer array or past the channels prepared for.
    const int n = std::clamp(bus.numChannels, 0, IPlugVST3Component::kMaxChannels);
    int usable = 0;
    // The sample size picks the union member to read. Counting stops at the first null pointer:
    // with four channels and the third one null the result is 2, even if the fourth is present.
    if (doubles) {
        if (bus.channelBuffers64 != nullptr)
            while (usable < n && bus.channelBuffers64[usable] != nullptr)
                ++usable;
    } else if (bus.channelBuffers32 != nullptr) {
        while (usable < n && bus.channelBuffers32[usable] != nullptr)
            ++usable;
    }
    return usable;
}

// Qtractor's generic form keeps the value of a parameter with steps as a whole number of the
// normalised range 0..1, so it shows and reaches only the first and the last entry of a list of
// more than two. To such a host those parameters are continuous: every value it sends reaches
// the plug-in, which rounds it to an entry, and the texts the host asks for name that entry.
bool HostTakesStepsAsWholeNumbers(const std::string& hostName) {
    // Ignores case and accepts the word anywhere in the name, so a version or suffix around it
    // does no harm. A host without a name does not match.
    return strcasestr(hostName.c_str(), "qtractor") != nullptr;
}

} // namespace

// Chooses the initial layout by trying equal channel counts from the widest down. A plug-in that
// allows 1-1 and 2-2 starts at 2, finds stereo and never tries mono. Three channels are skipped
// even if legal, because no arrangement is listed for them. If nothing fits, both members keep the
// values they were declared with.
IPlugVST3Component::IPlugVST3Component(std::unique_ptr<IPlugAPIBase> plug)
    : mHost(std::move(plug)) {
    const IPlugAPIBase& p = mHost.Plug();
    for (int channels = std::min({p.MaxNInChannels(), p.MaxNOutChannels(), kMaxChannels});
         channels > 0; --channels)
        if (p.LegalIO(channels, channels) && ArrangementForChannels(channels) != kEmpty) {
            mChannels = channels;
            mArrangement = ArrangementForChannels(channels);
            break;
        }
    mHost.SetNotifications(this);
    // One slot per parameter, sized here once so that process() can fill the list without
    // allocating.
    mChanges.resize(static_cast<size_t>(mHost.NParams()));
    // An array and not a vector, because atomics can be neither copied nor moved. make_unique
    // starts each flag as false.
    mEditDue = std::make_unique<std::atomic<bool>[]>(static_cast<size_t>(mHost.NParams()));
}

IPlugVST3Component::~IPlugVST3Component() {
    // The timer goes first, so that no tick can enter RunIdle() while the members it uses are
    // being torn down.
    mIdleTimer.Stop();
    // terminate() has usually dropped these references already and left null behind. The checks
    // cover a host that lets go of the object without calling it.
    if (mHandler != nullptr)
        mHandler->release();
    if (mContext != nullptr)
        mContext->release();
    // mHost was given a pointer to this object in the constructor, and it must not keep it beyond
    // this point.
    mHost.SetNotifications(nullptr);
}

// ---- FUnknown ----

tresult IPlugVST3Component::queryInterface(const TUID iid, void** obj) {
    // Each interface is a separate base with its own vtable pointer, so the cast has to name the
    // base: it moves the address to the right part of the object before it becomes void*. FUnknown
    // is reachable through several bases, and always answering with the IComponent one gives hosts
    // a single address by which to recognise the object.
    return vst3unknown::Answer(*this, iid, obj, [this](const TUID id) -> void* {
        if (UidEquals(id, FUnknown::kIid.bytes) || UidEquals(id, IPluginBase::kIid.bytes) ||
            UidEquals(id, IComponent::kIid.bytes))
            return static_cast<IComponent*>(this);
        if (UidEquals(id, IAudioProcessor::kIid.bytes))
            return static_cast<IAudioProcessor*>(this);
        if (UidEquals(id, IEditController::kIid.bytes))
            return static_cast<IEditController*>(this);
        if (UidEquals(id, IUnitInfo::kIid.bytes))
            return static_cast<IUnitInfo*>(this);
        if (UidEquals(id, IProcessContextRequirements::kIid.bytes))
            return static_cast<IProcessContextRequirements*>(this);
        if (UidEquals(id, ITimerHandler::kIid.bytes))
            return static_cast<ITimerHandler*>(this);
        // IConnectionPoint is not offered: component and controller are one object, and
        // hosts that find it connect the object to itself.
        return nullptr;
    });
}

uint32_t IPlugVST3Component::addRef() { return ++mRefCount; }

uint32_t IPlugVST3Component::release() { return vst3unknown::Release(this, mRefCount); }

// ---- IPluginBase ----

tresult IPlugVST3Component::initialize(FUnknown* context) {
    Vst3ControllerLock::Scope lock(mControllerLock);
    return Guarded([&]() -> tresult {
        // Single-component hosts initialise once as component and once as controller.
        if (mInitialized)
            return kResultOk;
        mInitialized = true;
        if (context != nullptr) {
            // Taken before the pointer is kept, since the context is used until terminate() or the
            // destructor releases it.
            context->addRef();
            mContext = context;
        }
        std::string hostName;
        if (auto* hostApp = vst3unknown::Query<IHostApplication>(context)) {
            String128 name{};
            if (hostApp->getName(name) == kResultOk)
                hostName = vst3text::ReadUtf16(name, 128);
            hostApp->release();
        }
        // Unlike mInitialized, this flag is not cleared by terminate(). A host that terminates and
        // initialises again gets its timer and context back, but the host name is not applied a
        // second time.
        if (!mHostIdentified) {
            // The host is known once; every parameter mirror then takes the current values.
            mHostIdentified = true;
            // Atomic because getParameterInfo() reads it without the lock.
            mStepsAsContinuous.store(HostTakesStepsAsWholeNumbers(hostName),
                                     std::memory_order_relaxed);
            mHost.SetHostName(hostName.c_str());
        }
        mIdleTimer.Start(context, kIdleIntervalMs);
        return kResultOk;
    });
}

tresult IPlugVST3Component::terminate() {
    Vst3ControllerLock::Scope lock(mControllerLock);
    // Hosts that terminate the object once as component and once as controller come here twice;
    // the second call finds nothing left to release.
    if (!mInitialized)
        return kResultOk;
    mInitialized = false;
    mIdleTimer.Stop();
    if (mHandler != nullptr) {
        mHandler->release();
        mHandler = nullptr;
    }
    if (mContext != nullptr) {
        mContext->release();
        mContext = nullptr;
    }
    return kResultOk;
}

// ---- Idle timer ----

void IPlugVST3Component::onTimer() { RunIdle(); }

void IPlugVST3Component::RunIdle() {
    Vst3ControllerLock::Scope lock(mControllerLock);
    // Runs before TellDueChanges(), so that whatever the tick itself leaves in the flags is sent
    // in the same round and does not wait for the next one.
    mHost.OnIdleTick();
    TellDueChanges();
}

// ---- HostNotifications ----

void IPlugVST3Component::TellHost(std::function<void(IComponentHandler&)> call) {
    // Before setComponentHandler() and after terminate() there is nobody to tell, and the message
    // is dropped.
    if (mHandler == nullptr)
        return;
    IComponentHandler* handler = mHandler;
    // The queued call holds a bare pointer. This extra reference keeps the handler alive until the
    // call has run, even if setComponentHandler() or terminate() drops mHandler in between; the
    // lambda gives it back afterwards.
    handler->addRef();
    mControllerLock.Defer([handler, call = std::move(call)] {
        call(*handler);
        handler->release();
    });
}

void IPlugVST3Component::TellDueChanges() {
    for (int i = 0; i < mHost.NParams(); ++i) {
        // The flag is cleared before the value is read. An edit marked after this point raises the
        // flag again and goes out on the next tick, whereas clearing it last could lose that edit.
        if (!mEditDue[static_cast<size_t>(i)].exchange(false, std::memory_order_relaxed))
            continue;
        // Takes the value the parameter has now. Several edits between two ticks, say 0.2, 0.5 and
        // 0.7, thus reach the host as one gesture carrying the value in force at the tick.
        double normalized = 0.0;
        mHost.GetParamNormalized(i, normalized);
        const auto id = static_cast<ParamID>(i);
        TellHost([id, normalized](IComponentHandler& handler) {
            handler.beginEdit(id);
            handler.performEdit(id, normalized);
            handler.endEdit(id);
        });
    }
    // Raised by setParamNormalized() when it could not get the lock and so left the editor behind.
    if (mEditorValuesDue.exchange(false, std::memory_order_relaxed))
        mHost.Plug().SendAllParameterValuesToUI();
    if (mValuesRestartPending.exchange(false))
        TellHost([](IComponentHandler& handler) { handler.restartComponent(kParamValuesChanged); });
    if (mLatencyRestartPending.exchange(false))
        TellHost([](IComponentHandler& handler) { handler.restartComponent(kLatencyChanged); });
}

void IPlugVST3Component::BeginEdit(int paramIdx) {
    // Off the lock the marked edit brings its own begin and end.
    if (ValidParam(static_cast<ParamID>(paramIdx)) && mControllerLock.HeldByThisThread())
        TellHost([id = static_cast<ParamID>(paramIdx)](IComponentHandler& handler) {
            handler.beginEdit(id);
        });
}

void IPlugVST3Component::PerformEdit(int paramIdx, double normalized) {
    if (!ValidParam(static_cast<ParamID>(paramIdx)))
        return;
    // Without the lock, possibly on the audio thread, only a flag is set, which neither allocates
    // nor waits. The value is not stored with it; TellDueChanges() reads it from the parameter.
    if (!mControllerLock.HeldByThisThread()) {
        mEditDue[static_cast<size_t>(paramIdx)].store(true, std::memory_order_relaxed);
        return;
    }
    TellHost([id = static_cast<ParamID>(paramIdx), normalized](IComponentHandler& handler) {
        handler.performEdit(id, normalized);
    });
}

void IPlugVST3Component::EndEdit(int paramIdx) {
    if (ValidParam(static_cast<ParamID>(paramIdx)) && mControllerLock.HeldByThisThread())
        TellHost([id = static_cast<ParamID>(paramIdx)](IComponentHandler& handler) {
            handler.endEdit(id);
        });
}

// The latency may change inside a reset or a block; hosts take restartComponent only on the
// UI thread, so the next idle tick sends it.
void IPlugVST3Component::LatencyChanged(int /*latencySamples*/) {
    mLatencyRestartPending.store(true);
}

void IPlugVST3Component::ParamValuesChanged() {
    // Off the lock the request waits for the next idle tick. Several requests before that tick
    // merge into one restart.
    if (!mControllerLock.HeldByThisThread()) {
        mValuesRestartPending.store(true);
        return;
    }
    TellHost([](IComponentHandler& handler) { handler.restartComponent(kParamValuesChanged); });
}

// ---- IComponent ----

tresult IPlugVST3Component::getControllerClassId(TUID /*classId*/) { return kNotImplemented; }

tresult IPlugVST3Component::setIoMode(IoMode /*mode*/) { return kResultOk; }

int32_t IPlugVST3Component::getBusCount(MediaType type, BusDirection dir) {
    // One audio bus each way and no event buses, so hosts do not send notes.
    if (type == kAudio && (dir == kInput || dir == kOutput))
        return 1;
    return 0;
}

tresult IPlugVST3Component::getBusInfo(MediaType type, BusDirection dir, int32_t index,
                                       BusInfo& bus) {
    Vst3ControllerLock::Scope lock(mControllerLock);
    if (type != kAudio || (dir != kInput && dir != kOutput) || index != 0)
        return kInvalidArgument;
    // Clears the whole name array as well, so no stale bytes follow the text.
    std::memset(&bus, 0, sizeof(bus));
    bus.mediaType = kAudio;
    bus.direction = dir;
    bus.channelCount = mChannels;
    vst3text::CopyUtf16(bus.name, dir == kInput ? "Input" : "Output");
    bus.busType = kMain;
    bus.flags = kDefaultActive;
    return kResultOk;
}

tresult IPlugVST3Component::getRoutingInfo(RoutingInfo& /*inInfo*/, RoutingInfo& /*outInfo*/) {
    return kNotImplemented;
}

tresult IPlugVST3Component::activateBus(MediaType type, BusDirection dir, int32_t index,
                                        TBool state) {
    Vst3ControllerLock::Scope lock(mControllerLock);
    if (type != kAudio || index != 0)
        return kInvalidArgument;
    // Only records the switch. process() treats an inactive bus as one with no channels.
    if (dir == kInput)
        mInputBusActive = state != 0;
    else if (dir == kOutput)
        mOutputBusActive = state != 0;
    else
        return kInvalidArgument;
    return kResultOk;
}

tresult IPlugVST3Component::setActive(TBool state) {
    Vst3ControllerLock::Scope lock(mControllerLock);
    const bool active = state != 0;
    // Repeated calls with the same state end here, so mHost sees only real changes.
    if (active == mActive.load())
        return kResultOk;
    if (active) {
        // Scanners activate without setupProcessing. The call succeeds, but the plug-in stays
        // inactive and process() is refused until the processing has been set up.
        if (mSetupDone && mHost.SetActive(true) == HostSide::kOk)
            mActive.store(true);
    } else {
        // The order mirrors activation. There mActive is raised only after mHost is ready; here it
        // falls before mHost is shut down, so a process() call that starts in between is already
        // refused.
        mProcessing.store(false);
        mActive.store(false);
        mHost.SetActive(false);
    }
    return kResultOk;
}

// The host's stream is the host's object: getState and setState use it outside the controller
// lock.
tresult IPlugVST3Component::getState(IBStream* state) {
    return Guarded([&]() -> tresult {
        if (state == nullptr)
            return kInvalidArgument;
        IByteChunk chunk;
        {
            // The lock covers only the copying of the plug-in's state into the chunk. It is
            // released before the stream is written, because the host's stream may do anything,
            // including calling back into this object.
            Vst3ControllerLock::Scope lock(mControllerLock);
            if (mHost.GetState(chunk) != HostSide::kOk)
                return kResultFalse;
        }
        const int32_t bypass = mBypass.load();
        // The bypass flag goes behind everything the plug-in wrote. setState() relies on this
        // position and reads it from where the plug-in's own data ended.
        chunk.Put(&bypass);
        int32_t written = 0;
        const int32_t size = chunk.Size();
        // A short write counts as a failure, since a truncated state could not be read back in
        // full.
        if (state->write(chunk.GetData(), size, &written) != kResultOk || written != size)
            return kResultFalse;
        return kResultOk;
    });
}

tresult IPlugVST3Component::setState(IBStream* state) {
    return Guarded([&]() -> tresult {
        if (state == nullptr)
            return kInvalidArgument;
        IByteChunk chunk;
        uint8_t buffer[4096];
        // Reads in pieces until the stream gives no more, so the size need not be known in
        // advance. A failed read ends the loop like one of zero bytes.
        while (true) {
            int32_t got = 0;
            if (state->read(buffer, static_cast<int32_t>(sizeof(buffer)), &got) != kResultOk)
                break;
            if (got <= 0)
                break;
            // A stream that reports more bytes than were asked for would otherwise make PutBytes
            // read past the end of the buffer.
            got = std::min<int32_t>(got, static_cast<int32_t>(sizeof(buffer)));
            // The sum is formed in 64 bits so that it cannot overflow. The limit is 67108864
            // bytes, checked before the piece is added.
            if (chunk.Size() + static_cast<int64_t>(got) > kMaxStateBytes)
                return kResultFalse;
            chunk.PutBytes(buffer, got);
        }
        // Taken only now, after the host's stream has been read to its end.
        Vst3ControllerLock::Scope lock(mControllerLock);
        int end = -1;
        if (mHost.SetState(chunk, &end) != HostSide::kOk || end < 0)
            return kResultFalse;
        // The host's bypass flag follows the chunk.
        int32_t bypass = 0;
        // A state that ends with the plug-in's data has no flag behind it. The read then fails,
        // the bypass switch stays as it is, and the state still counts as loaded. Any non-zero
        // value is stored as 1.
        if (chunk.Get(&bypass, end) >= 0)
            mBypass.store(bypass != 0 ? 1 : 0);
        return kResultOk;
    });
}

// ---- IAudioProcessor ----

tresult IPlugVST3Component::setBusArrangements(SpeakerArrangement* inputs, int32_t numIns,
                                               SpeakerArrangement* outputs, int32_t numOuts) {
    Vst3ControllerLock::Scope lock(mControllerLock);
    // The layout may not change under a running process(); the host has to deactivate first.
    if (mActive.load())
        return kResultFalse;
    if (numIns != 1 || numOuts != 1 || inputs == nullptr || outputs == nullptr)
        return kResultFalse;
    // One bus each way, with a pairing of the plug-in's channel I/O list.
    const int channels = ChannelsOf(inputs[0]);
    // An empty arrangement has no channels and is turned down before the plug-in's list is asked.
    // On refusal nothing is changed, so the host can read the layout still in force with
    // getBusArrangement().
    if (channels == 0 || !mHost.Plug().LegalIO(channels, ChannelsOf(outputs[0])))
        return kResultFalse;
    mArrangement = inputs[0];
    mChannels = channels;
    return kResultTrue;
}

tresult IPlugVST3Component::getBusArrangement(BusDirection dir, int32_t index,
                                              SpeakerArrangement& arr) {
    Vst3ControllerLock::Scope lock(mControllerLock);
    if ((dir != kInput && dir != kOutput) || index != 0)
        return kInvalidArgument;
    arr = mArrangement;
    return kResultOk;
}

tresult IPlugVST3Component::canProcessSampleSize(int32_t symbolicSampleSize) {
    return symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64 ? kResultTrue
                                                                              : kResultFalse;
}

uint32_t IPlugVST3Component::getLatencySamples() {
    // The result is unsigned, and a negative latency would wrap round: -1 would become 4294967295
    // samples.
    return static_cast<uint32_t>(std::max(0, mHost.GetLatency()));
}

tresult IPlugVST3Component::setupProcessing(ProcessSetup& setup) {
    Vst3ControllerLock::Scope lock(mControllerLock);
    return Guarded([&]() -> tresult {
        if (mActive.load())
            return kResultFalse;
        // The finite check is needed beside the comparison, because NaN <= 0.0 is false and NaN
        // would slip through.
        if (!std::isfinite(setup.sampleRate) || setup.sampleRate <= 0.0 ||
            setup.maxSamplesPerBlock <= 0 ||
            (setup.symbolicSampleSize != kSample32 && setup.symbolicSampleSize != kSample64))
            return kInvalidArgument;
        if (mHost.SetupProcessing(setup.sampleRate, setup.maxSamplesPerBlock) != HostSide::kOk)
            return kResultFalse;
        // Makes room for the largest block and channel count here, where allocating is allowed, so
        // that the float path in process() finds its buffers ready.
        mFloatBlocks.Prepare(setup.maxSamplesPerBlock, kMaxChannels);
        // Set last, once everything above has succeeded. setActive() does not activate the plug-in
        // without it.
        mSetupDone = true;
        return kResultOk;
    });
}

tresult IPlugVST3Component::setProcessing(TBool state) {
    // Hosts may call this on the audio thread; it only records the state.
    if (state != 0 && !mActive.load())
        return kResultFalse;
    mProcessing.store(state != 0);
    return kResultOk;
}

// Turns the host's queues into entries of mChanges and returns how many are in use. Runs on the
// audio thread and writes only into slots that exist, which the test n < mChanges.size() ensures
// even if a host sends two queues for one parameter.
int IPlugVST3Component::CollectParameterChanges(IParameterChanges* changes) {
    if (changes == nullptr)
        return 0;
    const int32_t count = changes->getParameterCount();
    int n = 0;
    for (int32_t i = 0; i < count && n < static_cast<int>(mChanges.size()); ++i) {
        IParamValueQueue* queue = changes->getParameterData(i);
        if (queue == nullptr)
            continue;
        const ParamID id = queue->getParameterId();
        const int32_t points = queue->getPointCount();
        if ((!ValidParam(id) && id != kBypassParamId) || points <= 0)
            continue;
        // The block is processed as a whole, so the last value of the queue is the one that
        // holds for it.
        int32_t offset = 0;
        ParamValue value = 0.0;
        // With three points this reads index 2. A NaN or infinite value is dropped here, because
        // std::clamp below would let NaN through.
        if (queue->getPoint(points - 1, offset, value) != kResultOk || !std::isfinite(value))
            continue;
        // Bypass belongs to this wrapper and not to the plug-in, so it takes no slot in the list.
        if (id == kBypassParamId) {
            SetBypass(value);
            continue;
        }
        HostSide::ParamChange& change = mChanges[static_cast<size_t>(n++)];
        change.paramIdx = static_cast<int>(id);
        change.normalized = std::clamp(value, 0.0, 1.0);
        change.sampleOffset = std::max(0, offset);
    }
    return n;
}

tresult IPlugVST3Component::process(ProcessData& data) {
    if (!mActive.load())
        return kNotInitialized;
    if (data.numSamples < 0 || data.numInputs < 0 || data.numOutputs < 0 ||
        (data.symbolicSampleSize != kSample32 && data.symbolicSampleSize != kSample64))
        return kInvalidArgument;

    HostSide::ProcessData block;
    // Parameter changes reach the plug-in before the audio they belong to.
    block.changes = mChanges.data();
    // Has to run before the Bypassed() test below, because it may switch bypass itself. The change
    // then takes effect in this very block.
    block.nChanges = CollectParameterChanges(data.inputParameterChanges);
    if (const vst3::ProcessContext* context = data.processContext) {
        ITimeInfo& time = block.timeInfo;
        // A value is copied only when the host marks it valid; otherwise the field keeps what
        // ITimeInfo starts with. The sample position has no such condition.
        if ((context->state & kTempoValid) != 0)
            time.mTempo = context->tempo;
        time.mSamplePos = static_cast<double>(context->projectTimeSamples);
        if ((context->state & kProjectTimeMusicValid) != 0)
            time.mPPQPos = context->projectTimeMusic;
        if ((context->state & kBarPositionValid) != 0)
            time.mLastBar = context->barPositionMusic;
        if ((context->state & kCycleValid) != 0) {
            time.mCycleStart = context->cycleStartMusic;
            time.mCycleEnd = context->cycleEndMusic;
        }
        if ((context->state & kTimeSigValid) != 0) {
            time.mNumerator = context->timeSigNumerator;
            time.mDenominator = context->timeSigDenominator;
        }
        time.mTransportIsRunning = (context->state & kPlaying) != 0;
        time.mTransportLoopEnabled = (context->state & kCycleActive) != 0;
    }

    // A block without samples (a parameter flush) or without buses runs no audio, and neither
    // does a bypassed one, whose parameter changes still apply.
    const int frames = data.numSamples;
    const bool doubles = data.symbolicSampleSize == kSample64;
    if (frames == 0 || Bypassed()) {
        // The block carries changes and time but no buffers or frame count, so the plug-in hears
        // of the changes and no audio is handed to it.
        mHost.ProcessBlock(block);
        if (frames > 0) {
            const int nIn =
                mInputBusActive ? UsableChannels(data.inputs, data.numInputs, doubles) : 0;
            const int nOut =
                mOutputBusActive ? UsableChannels(data.outputs, data.numOutputs, doubles) : 0;
            // Bypass copies input to output in the host's own sample format, with no conversion.
            // Without a usable input the source is passed as null with zero channels.
            if (nOut > 0 && doubles)
                PassThrough(nIn > 0 ? data.inputs[0].channelBuffers64 : nullptr,
                            data.outputs[0].channelBuffers64, nIn, nOut, frames);
            else if (nOut > 0)
                PassThrough(nIn > 0 ? data.inputs[0].channelBuffers32 : nullptr,
                            data.outputs[0].channelBuffers32, nIn, nOut, frames);
            for (int32_t b = 0; b < data.numOutputs; ++b)
                data.outputs[b].silenceFlags = 0;
        }
        return kResultOk;
    }

    if (doubles) {
        block.nInChans = mInputBusActive ? UsableChannels(data.inputs, data.numInputs, true) : 0;
        block.nOutChans =
            mOutputBusActive ? UsableChannels(data.outputs, data.numOutputs, true) : 0;
        // The block's pointers are for doubles, so 64-bit buffers go to the plug-in directly.
        block.inputs = block.nInChans > 0 ? data.inputs[0].channelBuffers64 : nullptr;
        block.outputs = block.nOutChans > 0 ? data.outputs[0].channelBuffers64 : nullptr;
        block.nFrames = frames;
        mHost.ProcessBlock(block);
    } else {
        const int nIn = mInputBusActive ? UsableChannels(data.inputs, data.numInputs, false) : 0;
        const int nOut =
            mOutputBusActive ? UsableChannels(data.outputs, data.numOutputs, false) : 0;
        float** hostIn = nIn > 0 ? data.inputs[0].channelBuffers32 : nullptr;
        float** hostOut = nOut > 0 ? data.outputs[0].channelBuffers32 : nullptr;
        // Float buffers do not fit the block's double pointers. mFloatBlocks, prepared in
        // setupProcessing(), takes them together with the block and mHost.
        mFloatBlocks.Process(mHost, block, hostIn, hostOut, nIn, nOut, frames);
    }
    // The flags may still hold what the host left in them. Zero tells it that no channel may be
    // skipped as silent.
    if (data.outputs != nullptr)
        for (int32_t b = 0; b < data.numOutputs; ++b)
            data.outputs[b].silenceFlags = 0;
    return kResultOk;
}

uint32_t IPlugVST3Component::getTailSamples() { return kNoTail; }

uint32_t IPlugVST3Component::getProcessContextRequirements() {
    // Bar position and cycle are not asked for; process() uses them when a host marks them valid
    // anyway.
    return kNeedTempo | kNeedTransportState | kNeedProjectTimeMusic | kNeedTimeSignature;
}

// ---- IEditController ----

bool IPlugVST3Component::ValidParam(ParamID id) const {
    // One unsigned comparison covers both ends: an index of -1 cast to ParamID becomes 4294967295
    // and fails like any id that is too large.
    return id < static_cast<ParamID>(mHost.NParams());
}

// The component and the controller are one object, so the controller already holds the
// values the component state restored.
tresult IPlugVST3Component::setComponentState(IBStream* state) {
    return state != nullptr ? kResultOk : kInvalidArgument;
}

tresult IPlugVST3Component::setControllerState(IBStream* /*state*/) { return kResultOk; }

// All state lives in the component state; the controller has none of its own.
tresult IPlugVST3Component::getControllerState(IBStream* /*state*/) { return kNotImplemented; }

// The plug-in's parameters, then the bypass switch.
int32_t IPlugVST3Component::getParameterCount() { return mHost.NParams() + 1; }

// The descriptions, conversions and value queries read the parameters' fixed descriptions and
// atomic values: a host calls them from any thread, and they take no lock.
tresult IPlugVST3Component::getParameterInfo(int32_t paramIndex, ParameterInfo& info) {
    // Index NParams() is one past the plug-in's own parameters and would fail the range check
    // below, so bypass is answered first. Its default stays 0 from the memset, which means off.
    if (paramIndex == mHost.NParams()) {
        std::memset(&info, 0, sizeof(info));
        info.id = kBypassParamId;
        vst3text::CopyUtf16(info.title, "Bypass");
        vst3text::CopyUtf16(info.shortTitle, "Bypass");
        info.stepCount = 1;
        info.unitId = kRootUnitId;
        info.flags = kCanAutomate | kIsBypass | kIsList;
        return kResultOk;
    }
    if (paramIndex < 0 || !ValidParam(static_cast<ParamID>(paramIndex)))
        return kInvalidArgument;
    const IParam& param = *mHost.GetParam(paramIndex);
    std::memset(&info, 0, sizeof(info));
    info.id = static_cast<ParamID>(paramIndex);
    vst3text::CopyUtf16(info.title, param.GetName());
    vst3text::CopyUtf16(info.shortTitle, param.GetName());
    vst3text::CopyUtf16(info.units, param.GetLabel());
    const int steps = param.GetNumSteps();
    // Only for more than one step: a switch (steps = 1) has just a first and a last value and
    // keeps its step count. A parameter with 3 steps is reported with 3 to most hosts and with 0
    // to one matched in initialize().
    const bool continuous = steps > 1 && mStepsAsContinuous.load(std::memory_order_relaxed);
    info.stepCount = continuous ? 0 : steps;
    info.defaultNormalizedValue = param.GetDefault(true);
    // Unit 0 is the root, so groups move up by one: a parameter in group 0 belongs to unit 1, the
    // unit getUnitInfo() names after group 0.
    info.unitId = mHost.GetParamGroupIdx(paramIndex) + 1;
    info.flags = param.GetCanAutomate() ? kCanAutomate : kNoFlags;
    if (param.NDisplayTexts() > 0 && param.GetStepped() && !continuous)
        info.flags |= kIsList;
    return kResultOk;
}

tresult IPlugVST3Component::getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                                  String128 string) {
    if (string != nullptr && id == kBypassParamId && std::isfinite(valueNormalized)) {
        vst3text::CopyUtf16(string, 128, valueNormalized >= 0.5 ? "On" : "Off");
        return kResultOk;
    }
    if (string == nullptr || !ValidParam(id) || !std::isfinite(valueNormalized))
        return kInvalidArgument;
    std::string text;
    // A finite value outside the range is clamped, not refused, so 1.2 gives the text for 1.0.
    if (mHost.GetParamDisplay(static_cast<int>(id), std::clamp(valueNormalized, 0.0, 1.0), text) !=
        HostSide::kOk)
        return kInvalidArgument;
    vst3text::CopyUtf16(string, 128, text);
    return kResultOk;
}

tresult IPlugVST3Component::getParamValueByString(ParamID id, TChar* string,
                                                  ParamValue& valueNormalized) {
    if (string != nullptr && id == kBypassParamId) {
        const std::string text = vst3text::ReadUtf16(string, 128);
        // Compared exactly, including case: "on" is refused. These are the texts
        // getParamStringByValue() produces, plus the two digits.
        if (text != "On" && text != "Off" && text != "1" && text != "0")
            return kResultFalse;
        valueNormalized = text == "On" || text == "1" ? 1.0 : 0.0;
        return kResultOk;
    }
    if (string == nullptr || !ValidParam(id))
        return kInvalidArgument;
    const std::string text = vst3text::ReadUtf16(string, 128);
    double normalized = 0.0;
    if (text.empty() || mHost.GetParamNormalizedFromText(static_cast<int>(id), text.c_str(),
                                                         normalized) != HostSide::kOk)
        return kResultFalse;
    valueNormalized = normalized;
    return kResultOk;
}

ParamValue IPlugVST3Component::normalizedParamToPlain(ParamID id, ParamValue valueNormalized) {
    // The return type leaves no room for an error code, so unknown ids and non-finite values give
    // 0.0 here and in plainParamToNormalized().
    if (id == kBypassParamId && std::isfinite(valueNormalized))
        return valueNormalized >= 0.5 ? 1.0 : 0.0;
    if (!ValidParam(id) || !std::isfinite(valueNormalized))
        return 0.0;
    return mHost.GetParam(static_cast<int>(id))
        ->FromNormalized(std::clamp(valueNormalized, 0.0, 1.0));
}

ParamValue IPlugVST3Component::plainParamToNormalized(ParamID id, ParamValue plainValue) {
    if (id == kBypassParamId && std::isfinite(plainValue))
        return plainValue >= 0.5 ? 1.0 : 0.0;
    if (!ValidParam(id) || !std::isfinite(plainValue))
        return 0.0;
    return std::clamp(mHost.GetParam(static_cast<int>(id))->ToNormalized(plainValue), 0.0, 1.0);
}

ParamValue IPlugVST3Component::getParamNormalized(ParamID id) {
    if (id == kBypassParamId)
        return Bypassed() ? 1.0 : 0.0;
    if (!ValidParam(id))
        return 0.0;
    return mHost.GetParam(static_cast<int>(id))->GetNormalized();
}

// The host mirrors a value on the controller side; the plug-in hears of host changes through
// the processor's parameter changes, so OnParamChange is not called here. Hosts call this from
// their audio thread too, while they apply automation, so it never waits for the controller
// lock: while another thread holds it, the value is stored and the next idle tick shows it.
tresult IPlugVST3Component::setParamNormalized(ParamID id, ParamValue value) {
    if (id == kBypassParamId && std::isfinite(value)) {
        SetBypass(value);
        return kResultOk;
    }
    if (!ValidParam(id) || !std::isfinite(value))
        return kInvalidArgument;
    Vst3ControllerLock::Scope lock(mControllerLock, Vst3ControllerLock::Scope::kTry);
    // Whether the lock was obtained is passed along, so mHost knows if it may do more than store
    // the value.
    mHost.SetParamNormalizedFromController(static_cast<int>(id), std::clamp(value, 0.0, 1.0),
                                           lock.Owns());
    // Raised after the value has been stored. The other way round, a tick in between could clear
    // the flag and send the editor the old value.
    if (!lock.Owns())
        mEditorValuesDue.store(true, std::memory_order_relaxed);
    return kResultOk;
}

tresult IPlugVST3Component::setComponentHandler(IComponentHandler* handler) {
    Vst3ControllerLock::Scope lock(mControllerLock);
    // The same handler again must not be counted twice, since only one release() will follow.
    if (handler == mHandler)
        return kResultOk;
    // The new reference is taken before the old one is given up, in case the old handler is what
    // keeps the new one alive.
    if (handler != nullptr)
        handler->addRef();
    if (mHandler != nullptr)
        mHandler->release();
    mHandler = handler;
    return kResultOk;
}

// The graphics context is made here (and laid out when the view is attached), so a plug-in
// without an editor makes hosts fall back to their own parameter view.
IPlugView* IPlugVST3Component::createView(FIDString name) {
    Vst3ControllerLock::Scope lock(mControllerLock);
    // One view at a time, and only the editor kind. A null name passes as a request for the
    // editor.
    if ((name != nullptr && std::strcmp(name, kEditorViewType) != 0) || mViewExists ||
        mHost.IsEditorOpen())
        return nullptr;
    try {
        return MakeView();
    } catch (...) {
        return nullptr;
    }
}

IPlugView* IPlugVST3Component::MakeView() {
    std::unique_ptr<igraphics::IGraphics> made(mHost.MakeGraphics());
    auto* window = dynamic_cast<igraphics::IGraphicsWin*>(made.get());
    // Returning here lets made destroy the graphics object. Ownership moves on only after the cast
    // has succeeded.
    if (window == nullptr)
        return nullptr;
    // Gives up ownership under the base type so that ui can take the same object as IGraphicsWin;
    // nothing between the two statements can throw.
    made.release();
    std::unique_ptr<igraphics::IGraphicsWin> ui(window);
    mViewExists = true;
    return new IPlugVST3View(*this, std::move(ui));
}

// ---- IUnitInfo ----

int32_t IPlugVST3Component::getUnitCount() { return mHost.NParamGroups() + 1; }

tresult IPlugVST3Component::getUnitInfo(int32_t unitIndex, UnitInfo& info) {
    // The upper bound is inclusive because of the root unit. With two groups the valid indices are
    // 0, 1 and 2, and index 2 is named after group 1.
    if (unitIndex < 0 || unitIndex > mHost.NParamGroups())
        return kInvalidArgument;
    std::memset(&info, 0, sizeof(info));
    info.id = unitIndex;
    // The tree is flat: each group hangs directly below the root.
    info.parentUnitId = unitIndex == 0 ? kNoParentUnitId : kRootUnitId;
    vst3text::CopyUtf16(info.name,
                        unitIndex == 0 ? "Root" : mHost.GetParamGroupName(unitIndex - 1));
    info.programListId = kNoProgramListId;
    return kResultOk;
}

int32_t IPlugVST3Component::getProgramListCount() { return 0; }

tresult IPlugVST3Component::getProgramListInfo(int32_t /*listIndex*/, ProgramListInfo& /*info*/) {
    return kInvalidArgument;
}

tresult IPlugVST3Component::getProgramName(ProgramListID /*listId*/, int32_t /*programIndex*/,
                                           String128 /*name*/) {
    return kInvalidArgument;
}

tresult IPlugVST3Component::getProgramInfo(ProgramListID /*listId*/, int32_t /*programIndex*/,
                                           CString /*attributeId*/, String128 /*attributeValue*/) {
    return kInvalidArgument;
}

tresult IPlugVST3Component::hasProgramPitchNames(ProgramListID /*listId*/,
                                                 int32_t /*programIndex*/) {
    return kResultFalse;
}

tresult IPlugVST3Component::getProgramPitchName(ProgramListID /*listId*/, int32_t /*programIndex*/,
                                                int16_t /*midiPitch*/, String128 /*name*/) {
    return kResultFalse;
}

UnitID IPlugVST3Component::getSelectedUnit() { return mSelectedUnit; }

tresult IPlugVST3Component::selectUnit(UnitID unitId) {
    if (unitId < 0 || unitId > mHost.NParamGroups())
        return kInvalidArgument;
    // Kept only for getSelectedUnit() to report; nothing else here acts on it.
    mSelectedUnit = unitId;
    return kResultOk;
}

tresult IPlugVST3Component::getUnitByBus(MediaType /*type*/, BusDirection /*dir*/,
                                         int32_t /*busIndex*/, int32_t /*channel*/,
                                         UnitID& unitId) {
    unitId = kRootUnitId;
    return kResultOk;
}

tresult IPlugVST3Component::setUnitProgramData(int32_t /*listOrUnitId*/, int32_t /*programIndex*/,
                                               IBStream* /*data*/) {
    return kNotImplemented;
}

} // namespace iplug
