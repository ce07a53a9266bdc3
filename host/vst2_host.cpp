/*
 * Drives one VST2 instance through its effect record, turning the host interface's calls into
 * dispatcher opcodes and direct calls of the record's functions. Load must succeed before
 * parameters, state or Start are used, since these reach mEffect without a null check. Start
 * settles channels, rate, block size and buffers, and ProcessInputs runs blocks until Stop.
 * Parameter values take one of two paths: the vendor query in double precision if Load's probe was
 * answered, otherwise the interface's floats from 0 to 1. The plug-in's automation calls wait in
 * mCallbacks until CollectEdits moves them to mEdits, stamped with the clock that AdvanceIdle
 * moves.
 */
#include "host/vst2_host.h"

#include "framework/text_cut.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

using namespace vst2;
using vst2host::CallbackHost;

namespace {

constexpr double kDefaultTempo = 120.0;
// The plug-in's idle interval, on the audio clock.
constexpr double kIdleIntervalSec = 0.020;
// Room for the longest text a plug-in writes into a host buffer.
constexpr size_t kTextBuffer = 256;

// 3, 7 and 8 channels, which BusLines also tries, get the user-defined type, so there only
// numChannels tells the plug-in the count.
int32_t ArrangementTypeFor(int channels) {
    switch (channels) {
    case 1:
        return kSpeakerArrMono;
    case 2:
        return kSpeakerArrStereo;
    case 4:
        return kSpeakerArr40Music;
    case 5:
        return kSpeakerArr41Music;
    case 6:
        return kSpeakerArr51;
    default:
        return kSpeakerArrUserDefined;
    }
}

// Reads from the top byte down, so 0x41424344 gives "ABCD". The text is four characters long
// whatever the code holds, as unprintable bytes become '?'.
std::string FourCharText(int32_t code) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((static_cast<uint32_t>(code) >> shift) & 0xFF);
        // A byte from 0x80 up fails this test whether char is signed or not: it is either negative
        // or above 0x7F.
        text += c >= 0x20 && c < 0x7F ? c : '?';
    }
    return text;
}

// Packed as major << 16 | minor << 8 | patch, as hosts read it byte by byte.
std::string VersionText(intptr_t version) {
    // 0x00010203 reads as 1.2.3. The major part is everything above the low 16 bits, so it can
    // exceed 255.
    const auto v = static_cast<uint32_t>(version);
    return std::to_string(v >> 16) + "." + std::to_string((v >> 8) & 0xFF) + "." +
           std::to_string(v & 0xFF);
}

std::string CategoryText(intptr_t category) {
    switch (category) {
    case kPlugCategEffect:
        return "Effect";
    case kPlugCategSynth:
        return "Instrument";
    case kPlugCategAnalysis:
        return "Analysis";
    case kPlugCategShell:
        return "Shell";
    default:
        return std::to_string(category);
    }
}

} // namespace

Vst2Host::Vst2Host() = default;

Vst2Host::~Vst2Host() { Unload(); }

// Const because it changes no member of the host, which lets the const getters and converters ask
// the plug-in.
intptr_t Vst2Host::Dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                            float opt) const {
    return CallbackHost::Dispatch(mEffect, opcode, index, value, ptr, opt);
}

bool Vst2Host::Load(const std::string& path, std::string& error) {
    if (!std::filesystem::is_regular_file(path)) {
        error = "plug-in not found: '" + path + "' (build it, or give --plugin PATH)";
        return false;
    }
    // The library stays mapped for the rest of the process, as the VST3 host keeps its module.
    void* library = OpenPluginLibrary(path);
    if (!library) {
        error = std::string("cannot load plug-in: ") + dlerror();
        return false;
    }
    // The entry point's older name, main, is tried only when VSTPluginMain is missing.
    auto entry = reinterpret_cast<EntryProc>(dlsym(library, "VSTPluginMain"));
    if (!entry)
        entry = reinterpret_cast<EntryProc>(dlsym(library, "main"));
    if (!entry) {
        error = "'" + path + "' is not a VST2 plug-in (no VSTPluginMain or main)";
        return false;
    }
    mEffect = mCallbacks.Load(entry);
    // The magic number marks the record as a VST2 effect. Without it the pointer is dropped, so
    // that Unload does not dispatch to it.
    if (!mEffect || mEffect->magic != kEffectMagic) {
        error = "the plug-in could not be created";
        mEffect = nullptr;
        return false;
    }
    // The plug-in is opened before it gets idle time or is asked for its texts and parameters.
    Dispatch(kEffOpen);
    // This host gives the idle time from the start, on its audio clock.
    Dispatch(kEffIdle);
    // The first idle call has just been made, so the next is due one interval on: with the clock
    // at 0, at 0.020 s.
    mNextIdleSec = mNowSec + kIdleIntervalSec;
    VendorParamQuery probe{};
    probe.param = 0;
    // Dispatches the query itself, because Query answers false until mExact is set. A plug-in with
    // no parameters leaves mExact false.
    mExact =
        mEffect->numParams > 0 && Dispatch(kEffVendorSpecific, kVendorParamQuery, 0, &probe) == 1;
    mUse64 = (mEffect->flags & kEffFlagsCanDoubleReplacing) != 0;
    ReadInfo();
    // Needs mExact settled, since it decides whether ranges and defaults come from the query.
    ReadParameters();
    // What the instance's creation told the host is no edit of a value.
    std::vector<vst2host::Call> calls;
    mCallbacks.TakeCalls(calls);
    return true;
}

// Processing has to end before the instance is closed. Clearing mEffect makes a second call do
// nothing.
void Vst2Host::Unload() {
    if (!mEffect)
        return;
    Stop();
    Dispatch(kEffClose);
    mEffect = nullptr;
}

std::string Vst2Host::ParamText(int32_t opcode, int32_t index) const {
    // Zeroed first, so a plug-in that ignores the opcode gives an empty string, which ReadInfo
    // takes as the sign to use the product name. The last byte is set again after the call, so a
    // text that fills the buffer still ends.
    char text[kTextBuffer] = {};
    Dispatch(opcode, index, 0, text);
    text[kTextBuffer - 1] = '\0';
    return text;
}

void Vst2Host::ReadInfo() {
    mInfo.name = ParamText(kEffGetEffectName, 0);
    if (mInfo.name.empty())
        mInfo.name = ParamText(kEffGetProductString, 0);
    mInfo.vendor = ParamText(kEffGetVendorString, 0);
    mInfo.details = {{"format", "VST2"},
                     {"product", ParamText(kEffGetProductString, 0)},
                     {"category", CategoryText(Dispatch(kEffGetPlugCategory))},
                     {"version", VersionText(Dispatch(kEffGetVendorVersion))},
                     {"unique id", FourCharText(mEffect->uniqueID)},
                     {"programs", std::to_string(mEffect->numPrograms)}};
}

void Vst2Host::ReadParameters() {
    mParams.clear();
    for (int32_t i = 0; i < mEffect->numParams; ++i) {
        HostParam p;
        // The id, the plug-in's index and the position in mParams are one number; CollectEdits
        // relies on this when it checks an index against the list's size.
        p.id = static_cast<uint32_t>(i);
        VstParameterProperties props{};
        // The label may fill its array without a terminator, so strnlen bounds the read. As props
        // starts zeroed, a plug-in that leaves it alone shows no float step below.
        p.title = Dispatch(kEffGetParameterProperties, i, 0, &props) == 1
                      ? std::string(props.label, strnlen(props.label, sizeof(props.label)))
                      : ParamText(kEffGetParamName, i);
        p.units = ParamText(kEffGetParamLabel, i);
        p.canAutomate = Dispatch(kEffCanBeAutomated, i) != 0;
        VendorParamQuery query{};
        query.param = i;
        // Without an answer the step count comes from the float step, rounded because a float is
        // inexact: 0.1f gives 1.0 / 0.1f = 9.9999999, which must become 10 and not 9. The plain
        // range then stays as HostParam sets it.
        if (Query(query)) {
            p.stepCount = query.steps;
            p.isList = query.isList != 0;
            p.minPlain = query.minPlain;
            p.maxPlain = query.maxPlain;
            p.defaultNormalized = query.defaultNormalized;
        } else {
            // The interface's own view: values from 0 to 1, the current one taken as default.
            if ((props.flags & kVstParameterUsesFloatStep) != 0 && props.stepFloat > 0.f)
                p.stepCount = static_cast<int32_t>(std::lround(1.0 / props.stepFloat));
            p.defaultNormalized = mEffect->getParameter(mEffect, i);
        }
        mParams.push_back(std::move(p));
    }
}

// Only a result of 1 counts as an answer. On false the callers use the interface's float values
// or, for text, report failure.
bool Vst2Host::Query(VendorParamQuery& query) const {
    return mExact && Dispatch(kEffVendorSpecific, kVendorParamQuery, 0, &query) == 1;
}

std::vector<std::string> Vst2Host::BusLines() const {
    std::vector<std::string> lines = {"audio in:  " + std::to_string(mEffect->numInputs) + " ch",
                                      "audio out: " + std::to_string(mEffect->numOutputs) + " ch"};
    // The channel counts the plug-in accepts, the same on input and output.
    std::string accepted = "accepts:  ";
    // The plug-in is really set to each arrangement it takes; Start sends its own before
    // processing. If it takes 1 and 2 channels, the line gains " 1-1 2-2".
    for (int c = 1; c <= 8; ++c) {
        VstSpeakerArrangement in{};
        in.type = ArrangementTypeFor(c);
        in.numChannels = c;
        VstSpeakerArrangement out = in;
        if (Dispatch(kEffSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&in), &out) == 1) {
            const std::string count = std::to_string(c);
            accepted.append(" ").append(count).append("-").append(count);
        }
    }
    lines.push_back(accepted);
    return lines;
}

// Without the query plain and normalised are the same number, held to 0 to 1: 1.5 gives 1.0.
// ToNormalized mirrors this.
double Vst2Host::ToPlain(int paramIndex, double normalized) const {
    VendorParamQuery query{};
    query.param = paramIndex;
    query.normalizedIn = normalized;
    return Query(query) ? query.plainOut : std::clamp(normalized, 0.0, 1.0);
}

double Vst2Host::ToNormalized(int paramIndex, double plain) const {
    VendorParamQuery query{};
    query.param = paramIndex;
    query.plainIn = plain;
    return Query(query) ? query.normalizedOut : std::clamp(plain, 0.0, 1.0);
}

// Writes normalized only on success. The interface has no way here to parse text, so without the
// query the answer is false.
bool Vst2Host::TextToNormalized(int paramIndex, const std::string& text, double& normalized) const {
    if (text.empty())
        return false;
    VendorParamQuery query{};
    query.param = paramIndex;
    query.text = text.c_str();
    if (!Query(query) || query.textValid == 0)
        return false;
    normalized = query.textNormalized;
    return true;
}

// Without the query the interface shows only the current value's text.
std::string Vst2Host::NormalizedToText(int paramIndex, double normalized) const {
    VendorParamQuery query{};
    query.param = paramIndex;
    query.normalizedIn = normalized;
    if (Query(query))
        return std::string(query.display, strnlen(query.display, sizeof(query.display)));
    return ParamText(kEffGetParamDisplay, paramIndex);
}

double Vst2Host::CurrentNormalized(int paramIndex) const {
    VendorParamQuery query{};
    query.param = paramIndex;
    return Query(query) ? query.current : mEffect->getParameter(mEffect, paramIndex);
}

// The processing receives the value with the next block.
void Vst2Host::SetParam(int paramIndex, double normalized) {
    VendorParamQuery query{};
    query.param = paramIndex;
    // With this set the query stores normalizedIn; ToPlain sends the same field without it just to
    // convert. The value keeps double precision on this path, while setParameter narrows it to
    // float.
    query.setValue = 1;
    query.normalizedIn = normalized;
    if (!Query(query))
        mEffect->setParameter(mEffect, paramIndex, static_cast<float>(normalized));
}

bool Vst2Host::Start(double rate, int channels, int block, std::string& error) {
    VstSpeakerArrangement in{};
    in.type = ArrangementTypeFor(channels);
    in.numChannels = channels;
    VstSpeakerArrangement out = in;
    const bool taken =
        Dispatch(kEffSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&in), &out) == 1;
    // A plug-in that does not take the arrangement can still run if its record has enough channels
    // both ways: with 2 in and 2 out, 1 channel passes and 6 fail.
    if (!taken && (channels > mEffect->numInputs || channels > mEffect->numOutputs)) {
        error = "the plug-in does not take " + std::to_string(channels) + " channels";
        return false;
    }
    Dispatch(kEffSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
    // The interface cannot refuse a rate; plug-ins of ours say so when asked.
    if (Dispatch(kEffVendorSpecific, kVendorRateRefused) == 1) {
        error = RefusedSetupMessage(rate, block);
        return false;
    }
    Dispatch(kEffSetBlockSize, 0, block);
    // The precision has to match the process function that ProcessInputs picks by the same flag.
    if (mUse64)
        Dispatch(kEffSetProcessPrecision, 0, 1);
    mChannels = channels;
    mMaxBlock = block;
    mSampleRate = rate;
    // The buffer lists are as long as the record's channel counts; channels beyond the file's
    // are silence in and scratch out.
    mBuffers.Resize(std::max({channels, mEffect->numInputs, mEffect->numOutputs}), block);
    // Switched on only once arrangement, rate, block size, precision and buffers are settled. Stop
    // undoes these two calls in reverse order.
    Dispatch(kEffMainsChanged, 0, 1);
    Dispatch(kEffStartProcess);
    mActive = true;
    return true;
}

// Before Start and after Stop the caller gets an empty BlockInputs, as with Outputs.
PluginHost::BlockInputs Vst2Host::Inputs() {
    return mActive ? mBuffers.Inputs(mUse64) : BlockInputs{};
}

PluginHost::BlockInputs Vst2Host::Outputs() {
    return mActive ? mBuffers.Outputs(mUse64) : BlockInputs{};
}

void Vst2Host::ProcessInputs(int frames) {
    if (!mActive)
        return;
    // The buffers were sized for mMaxBlock frames, so a larger count would run past them.
    frames = std::clamp(frames, 0, mMaxBlock);
    VstTimeInfo& time = mCallbacks.time;
    // Filled before the process call, so that a plug-in asking for the time meanwhile sees the
    // start of this block; mSamplePos moves on only afterwards.
    time = VstTimeInfo{};
    time.samplePos = static_cast<double>(mSamplePos);
    time.sampleRate = mSampleRate;
    time.tempo = kDefaultTempo;
    time.timeSigNumerator = 4;
    time.timeSigDenominator = 4;
    time.flags = kVstTransportPlaying | kVstTempoValid | kVstTimeSigValid;
    if (mUse64)
        mEffect->processDoubleReplacing(mEffect, mBuffers.In64(), mBuffers.Out64(), frames);
    else
        mEffect->processReplacing(mEffect, mBuffers.In32(), mBuffers.Out32(), frames);
    // Runs before AdvanceIdle moves the clock, so edits made during the block carry the time
    // before it.
    CollectEdits();
    mSamplePos += frames;
}

// Once per 20 ms of audio, as a run loop's timer falls due: late by several intervals, it
// runs once for each.
void Vst2Host::AdvanceIdle(double seconds) {
    // Edits still waiting are stamped with the old time, before the clock moves.
    CollectEdits();
    mNowSec += seconds;
    // Due at 0.020 with the clock now at 0.050, it idles twice and leaves 0.060 as the next time.
    // Counting from the due time and not from now keeps lateness from adding up. Edits from both
    // calls are stamped 0.050.
    while (mNextIdleSec <= mNowSec) {
        mNextIdleSec += kIdleIntervalSec;
        Dispatch(kEffIdle);
        CollectEdits();
    }
}

// The sample position and the clock are not reset, so a later Start goes on from them.
void Vst2Host::Stop() {
    if (!mActive)
        return;
    Dispatch(kEffStopProcess);
    Dispatch(kEffMainsChanged, 0, 0);
    mActive = false;
}

bool Vst2Host::GetState(std::vector<uint8_t>& bytes, std::string& error) {
    void* data = nullptr;
    // Index 0 asks for the whole bank, not one program. The plug-in lends a pointer to its own
    // memory, so the bytes are copied at once.
    const intptr_t size = Dispatch(kEffGetChunk, 0, 0, &data);
    if (size <= 0 || data == nullptr) {
        error = "the plug-in gave no state";
        return false;
    }
    const auto* begin = static_cast<const uint8_t*>(data);
    bytes.assign(begin, begin + size);
    return true;
}

bool Vst2Host::SetState(const std::vector<uint8_t>& bytes, std::string& error) {
    // The dispatcher takes a non-const pointer, so the plug-in gets a copy and the caller's bytes
    // stay untouched. An empty state is refused without asking it.
    std::vector<uint8_t> copy = bytes;
    if (copy.empty() ||
        Dispatch(kEffSetChunk, 0, static_cast<intptr_t>(copy.size()), copy.data()) != 1) {
        error = "the plug-in refused the state";
        return false;
    }
    return true;
}

void Vst2Host::TakeEdits(std::vector<RecordedEdit>& edits) {
    // Collecting first brings in the calls made since the last block. After the swap mEdits holds
    // the caller's old content, which is why it is cleared.
    CollectEdits();
    edits.swap(mEdits);
    mEdits.clear();
}

// The interface hands each value over as a float; the query gives it as the plug-in holds it
// (each value changes at most once between two collections).
void Vst2Host::CollectEdits() {
    std::vector<vst2host::Call> calls;
    mCallbacks.TakeCalls(calls);
    for (const vst2host::Call& call : calls) {
        // Other callbacks, and indexes outside the parameter list, are dropped here for good.
        if (call.opcode != kAudioMasterAutomate || call.index < 0 ||
            call.index >= static_cast<int32_t>(mParams.size()))
            continue;
        VendorParamQuery query{};
        query.param = call.index;
        mEdits.push_back({mNowSec, call.index, Query(query) ? query.current : call.opt});
    }
}
