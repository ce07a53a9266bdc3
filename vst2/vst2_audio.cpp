// The audio side of the VST2 effect: processing set-up in any order of the host's opcodes,
// the channel layout, the host's time information, and the three processing entries (float
// blocks go through double buffers in parts of the set-up size).

#include "vst2/vst2_effect.h"

#include "framework/pass_through.h"
#include "framework/text_cut.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace iplug {

using namespace vst2;

namespace {

// The largest block a host may announce; beyond it the buffers would not be worth the memory.
constexpr intptr_t kMaxBlockSize = 1 << 20;

// Number of leading channels the host gave buffers for, at most n.
template <typename Sample> int UsableChannels(Sample** buffers, int n) {
    int usable = 0;
    if (buffers != nullptr)
        while (usable < n && buffers[usable] != nullptr)
            ++usable;
    return usable;
}

struct LayoutOf {
    int32_t type;
    int32_t speakers[IPlugVST2Effect::kMaxChannels];
};

// The arrangement named for each channel count of the plug-in, with its speakers in channel
// order.
LayoutOf ArrangementFor(int channels) {
    switch (channels) {
    case 1:
        return {kSpeakerArrMono, {kSpeakerM}};
    case 2:
        return {kSpeakerArrStereo, {kSpeakerL, kSpeakerR}};
    case 4:
        return {kSpeakerArr40Music, {kSpeakerL, kSpeakerR, kSpeakerLs, kSpeakerRs}};
    case 5:
        return {kSpeakerArr41Music, {kSpeakerL, kSpeakerR, kSpeakerLfe, kSpeakerLs, kSpeakerRs}};
    case 6:
        return {kSpeakerArr51,
                {kSpeakerL, kSpeakerR, kSpeakerC, kSpeakerLfe, kSpeakerLs, kSpeakerRs}};
    default:
        return {kSpeakerArrUserDefined, {}};
    }
}

void FillArrangement(VstSpeakerArrangement& arrangement, int channels) {
    std::memset(&arrangement, 0, sizeof(arrangement));
    const LayoutOf layout = ArrangementFor(channels);
    arrangement.type = layout.type;
    arrangement.numChannels = channels;
    for (int c = 0; c < channels && c < IPlugVST2Effect::kMaxChannels; ++c)
        arrangement.speakers[c].type = layout.speakers[c];
}

} // namespace

// Kept as given, whatever it is: a rate the plug-in refuses is refused when processing
// starts, as a VST3 host's set-up is.
void IPlugVST2Effect::SetSampleRate(float sampleRate) {
    mSampleRate.store(sampleRate, std::memory_order_relaxed);
}

bool IPlugVST2Effect::RateRefused() const {
    return !HostSide::AcceptsSampleRate(mSampleRate.load(std::memory_order_relaxed));
}

void IPlugVST2Effect::SetBlockSize(intptr_t blockSize) {
    if (blockSize > 0 && blockSize <= kMaxBlockSize)
        mBlockSize = static_cast<int>(blockSize);
}

// Takes the rate and block size last given (before or after effOpen, whichever the host
// chose) and makes the buffers for them. Runs under the lock.
bool IPlugVST2Effect::Resume() {
    if (mActive.load(std::memory_order_acquire))
        return true;
    const double sampleRate = mSampleRate.load(std::memory_order_relaxed);
    if (!HostSide::AcceptsSampleRate(sampleRate))
        return false;
    const int block = mBlockSize > 0 ? mBlockSize : kDefaultBlockSize;
    if (mHost.SetupProcessing(sampleRate, block) != HostSide::kOk)
        return false;
    mFloatBlocks.Prepare(block, kMaxChannels);
    if (mHost.SetActive(true) != HostSide::kOk)
        return false;
    mActive.store(true, std::memory_order_release);
    return true;
}

void IPlugVST2Effect::Suspend() {
    if (!mActive.exchange(false, std::memory_order_acq_rel))
        return;
    mHost.SetActive(false);
}

// Some hosts process without ever resuming, or before they do; the plug-in then starts
// itself, once, as effMainsChanged would. At a refused rate it does not try again until the
// host gives another rate.
bool IPlugVST2Effect::StartedForBlock() {
    if (mActive.load(std::memory_order_acquire))
        return true;
    if (RateRefused())
        return false;
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return Resume();
}

template <typename Sample>
bool IPlugVST2Effect::PassedThrough(Sample** inputs, Sample** outputs, int32_t frames,
                                    bool accumulate) {
    if (frames < 0 || StartedForBlock() || !RateRefused())
        return false;
    const int nOut = UsableChannels(outputs, mChannels);
    if (frames > 0 && nOut > 0)
        PassThrough(inputs, outputs, UsableChannels(inputs, mChannels), nOut, frames, accumulate);
    return true;
}

// Hosts offer the same count both ways; it must be one of the plug-in's pairings, and it is
// taken only while processing is off.
intptr_t IPlugVST2Effect::SetSpeakerArrangement(const VstSpeakerArrangement* inputs,
                                                const VstSpeakerArrangement* outputs) {
    if (inputs == nullptr || outputs == nullptr || mActive.load())
        return 0;
    const int channels = inputs->numChannels;
    if (channels < 1 || channels > kMaxChannels || outputs->numChannels != channels ||
        !mHost.Plug().LegalIO(channels, channels))
        return 0;
    mChannels = channels;
    return 1;
}

intptr_t IPlugVST2Effect::GetSpeakerArrangement(VstSpeakerArrangement** inputs,
                                                VstSpeakerArrangement** outputs) {
    if (inputs == nullptr || outputs == nullptr)
        return 0;
    FillArrangement(mInputArrangement, mChannels);
    FillArrangement(mOutputArrangement, mChannels);
    *inputs = &mInputArrangement;
    *outputs = &mOutputArrangement;
    return 1;
}

intptr_t IPlugVST2Effect::PinProperties(bool input, int32_t pin, VstPinProperties* props) const {
    const int pins = input ? mEffect.numInputs : mEffect.numOutputs;
    if (props == nullptr || pin < 0 || pin >= pins)
        return 0;
    std::memset(props, 0, sizeof(*props));
    const std::string number = std::to_string(pin + 1);
    CopyUtf8Cut(props->label, sizeof(props->label), (input ? "Input " : "Output ") + number);
    CopyUtf8Cut(props->shortLabel, sizeof(props->shortLabel), (input ? "In " : "Out ") + number);
    props->flags = kVstPinIsActive;
    return 1;
}

// The changes the host made since the last call, with the values they left.
int IPlugVST2Effect::CollectHostChanges(std::vector<HostSide::ParamChange>& changes) {
    int n = 0;
    for (int i = 0; i < mHost.NParams(); ++i) {
        if (!mHostChangePending[static_cast<size_t>(i)].exchange(false, std::memory_order_acq_rel))
            continue;
        HostSide::ParamChange& change = changes[static_cast<size_t>(n++)];
        change.paramIdx = i;
        mHost.GetParamNormalized(i, change.normalized);
        change.sampleOffset = 0;
    }
    return n;
}

void IPlugVST2Effect::ReadTimeInfo(ITimeInfo& time) {
    constexpr int32_t kRequest =
        kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstCyclePosValid | kVstTimeSigValid;
    const auto* info =
        reinterpret_cast<const VstTimeInfo*>(CallHost(kAudioMasterGetTime, 0, kRequest));
    if (info == nullptr)
        return;
    time.mSamplePos = info->samplePos;
    if ((info->flags & kVstTempoValid) != 0)
        time.mTempo = info->tempo;
    if ((info->flags & kVstPpqPosValid) != 0)
        time.mPPQPos = info->ppqPos;
    if ((info->flags & kVstBarsValid) != 0)
        time.mLastBar = info->barStartPos;
    if ((info->flags & kVstCyclePosValid) != 0) {
        time.mCycleStart = info->cycleStartPos;
        time.mCycleEnd = info->cycleEndPos;
    }
    if ((info->flags & kVstTimeSigValid) != 0) {
        time.mNumerator = info->timeSigNumerator;
        time.mDenominator = info->timeSigDenominator;
    }
    time.mTransportIsRunning = (info->flags & kVstTransportPlaying) != 0;
    time.mTransportLoopEnabled = (info->flags & kVstTransportCycleActive) != 0;
}

// A block of no frames hands the host's changes to the plug-in, as a VST3 host's flush does.
bool IPlugVST2Effect::BeginBlock(HostSide::ProcessData& block, int32_t frames) {
    if (frames < 0 || !StartedForBlock())
        return false;
    block.changes = mBlockChanges.data();
    block.nChanges = CollectHostChanges(mBlockChanges);
    ReadTimeInfo(block.timeInfo);
    if (frames > 0)
        return true;
    mHost.ProcessBlock(block);
    return false;
}

void IPlugVST2Effect::ProcessFloat(float** inputs, float** outputs, int32_t frames,
                                   bool accumulate) {
    if (PassedThrough(inputs, outputs, frames, accumulate))
        return;
    HostSide::ProcessData block;
    if (!BeginBlock(block, frames))
        return;
    mFloatBlocks.Process(mHost, block, inputs, outputs, UsableChannels(inputs, mChannels),
                         UsableChannels(outputs, mChannels), frames, accumulate);
}

void IPlugVST2Effect::ProcessDouble(double** inputs, double** outputs, int32_t frames) {
    if (PassedThrough(inputs, outputs, frames, false))
        return;
    HostSide::ProcessData block;
    if (!BeginBlock(block, frames))
        return;
    block.nInChans = UsableChannels(inputs, mChannels);
    block.nOutChans = UsableChannels(outputs, mChannels);
    block.inputs = block.nInChans > 0 ? inputs : nullptr;
    block.outputs = block.nOutChans > 0 ? outputs : nullptr;
    block.nFrames = frames;
    mHost.ProcessBlock(block);
}

} // namespace iplug
