#include "vst2/vst2_effect.h"

#include "framework/graphics/igraphics_win.h"
#include "framework/iparam.h"
#include "framework/text_cut.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

namespace iplug {

using namespace vst2;

namespace {

// What the plug-in writes into the host's text buffers, each with its NUL. Parameter names
// are cut to 15 bytes, labels to 7 and display texts to 23, as widely used Linux plug-in
// frameworks do; the full names reach hosts through the parameter properties.
constexpr std::size_t kParamNameField = 16;
constexpr std::size_t kParamLabelField = 8;
constexpr std::size_t kParamDisplayField = 24;

// The text of a buffer the host passes: up to its NUL, at most maxBytes.
std::string_view HostText(const void* ptr, std::size_t maxBytes) {
    const char* text = static_cast<const char*>(ptr);
    return std::string_view(text, strnlen(text, maxBytes));
}

IPlugVST2Effect* Instance(AEffect* effect) {
    return effect != nullptr ? static_cast<IPlugVST2Effect*>(effect->object) : nullptr;
}

} // namespace

IPlugVST2Effect::IPlugVST2Effect(std::unique_ptr<IPlugAPIBase> plug, HostCallback hostCallback)
    : mHostCallback(hostCallback), mHost(std::move(plug)) {
    const int nParams = mHost.NParams();
    mHostChangePending = std::make_unique<std::atomic<bool>[]>(static_cast<size_t>(nParams));
    for (int i = 0; i < nParams; ++i)
        mHostChangePending[static_cast<size_t>(i)].store(false, std::memory_order_relaxed);
    mBlockChanges.resize(static_cast<size_t>(nParams));
    mIdleChanges.resize(static_cast<size_t>(nParams));

    const IPlugAPIBase& p = mHost.Plug();
    const Config& config = mHost.GetConfig();
    std::memset(&mEffect, 0, sizeof(mEffect));
    mEffect.magic = kEffectMagic;
    mEffect.dispatcher = &DispatcherEntry;
    mEffect.process = &ProcessEntry;
    mEffect.setParameter = &SetParameterEntry;
    mEffect.getParameter = &GetParameterEntry;
    mEffect.numPrograms = p.NPresets();
    mEffect.numParams = nParams;
    mEffect.numInputs = std::min(p.MaxNInChannels(), kMaxChannels);
    mEffect.numOutputs = std::min(p.MaxNOutChannels(), kMaxChannels);
    mEffect.flags = kEffFlagsCanReplacing | kEffFlagsCanDoubleReplacing;
    if (config.plugDoesChunks)
        mEffect.flags |= kEffFlagsProgramChunks;
    // Without an editor of its own the plug-in gets the host's generic controls.
    if (p.HasUI() && p.mMakeGraphicsFunc)
        mEffect.flags |= kEffFlagsHasEditor;
    mEffect.initialDelay = p.GetLatency();
    mEffect.ioRatio = 1.f;
    mEffect.object = this;
    mEffect.uniqueID = p.GetUniqueID();
    // Packed as the plug-in gives it (major, minor and patch a byte each); hosts read it byte
    // by byte.
    mEffect.version = p.GetPluginVersion();
    mEffect.processReplacing = &ProcessReplacingEntry;
    mEffect.processDoubleReplacing = &ProcessDoubleReplacingEntry;
    mChannels = std::max(1, std::min(mEffect.numInputs, mEffect.numOutputs));

    mHost.SetNotifications(this);
    IdentifyHost();
}

IPlugVST2Effect::~IPlugVST2Effect() {
    // The idle thread takes the lock for each tick, so it is stopped before the lock is held.
    StopIdleThread();
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    EditClose();
    Suspend();
    mHost.SetNotifications(nullptr);
    mEffect.object = nullptr;
}

// The product text names the host; hosts that give none may still give their vendor.
void IPlugVST2Effect::IdentifyHost() {
    char name[256] = {};
    CallHost(kAudioMasterGetProductString, 0, 0, name);
    name[sizeof(name) - 1] = '\0';
    if (name[0] == '\0') {
        CallHost(kAudioMasterGetVendorString, 0, 0, name);
        name[sizeof(name) - 1] = '\0';
    }
    mHost.SetHostName(name);
}

intptr_t IPlugVST2Effect::CallHost(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                   float opt) {
    return mHostCallback != nullptr ? mHostCallback(&mEffect, opcode, index, value, ptr, opt) : 0;
}

// ---- Entries ----

// No exception may cross into the host: a failed call answers 0 and changes nothing more.
intptr_t IPlugVST2Effect::DispatcherEntry(AEffect* effect, int32_t opcode, int32_t index,
                                          intptr_t value, void* ptr, float opt) {
    IPlugVST2Effect* self = Instance(effect);
    if (self == nullptr)
        return 0;
    try {
        if (opcode == kEffClose) {
            // The host does not touch the record afterwards.
            delete self;
            return 1;
        }
        return self->Dispatch(opcode, index, value, ptr, opt);
    } catch (...) {
        return 0;
    }
}

void IPlugVST2Effect::ProcessEntry(AEffect* effect, float** inputs, float** outputs,
                                   int32_t frames) {
    if (IPlugVST2Effect* self = Instance(effect))
        self->ProcessFloat(inputs, outputs, frames, true);
}

void IPlugVST2Effect::ProcessReplacingEntry(AEffect* effect, float** inputs, float** outputs,
                                            int32_t frames) {
    if (IPlugVST2Effect* self = Instance(effect))
        self->ProcessFloat(inputs, outputs, frames, false);
}

void IPlugVST2Effect::ProcessDoubleReplacingEntry(AEffect* effect, double** inputs,
                                                  double** outputs, int32_t frames) {
    if (IPlugVST2Effect* self = Instance(effect))
        self->ProcessDouble(inputs, outputs, frames);
}

void IPlugVST2Effect::SetParameterEntry(AEffect* effect, int32_t index, float value) {
    if (IPlugVST2Effect* self = Instance(effect))
        self->SetParameter(index, static_cast<double>(value));
}

float IPlugVST2Effect::GetParameterEntry(AEffect* effect, int32_t index) {
    IPlugVST2Effect* self = Instance(effect);
    return self != nullptr ? self->GetParameter(index) : 0.f;
}

// ---- Dispatcher ----

intptr_t IPlugVST2Effect::Dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                   float opt) {
    const IPlugAPIBase& plug = mHost.Plug();
    switch (opcode) {
    // Parameter queries read atomic values and fixed descriptions: no lock.
    case kEffGetParamLabel:
    case kEffGetParamDisplay:
    case kEffGetParamName:
        return ParamText(opcode, index, static_cast<char*>(ptr));
    case kEffGetParameterProperties:
        return ParamProperties(index, static_cast<VstParameterProperties*>(ptr));
    case kEffCanBeAutomated:
        return ValidParam(index) && mHost.GetParam(index)->GetCanAutomate() ? 1 : 0;
    case kEffString2Parameter:
        return TextToParam(index, static_cast<const char*>(ptr));
    case kEffGetPlugCategory:
        return kPlugCategAnalysis;
    case kEffGetEffectName:
        if (ptr == nullptr)
            return 0;
        CopyUtf8Cut(static_cast<char*>(ptr), kVstMaxEffectNameLen, plug.GetPluginName());
        return 1;
    case kEffGetVendorString:
        if (ptr == nullptr)
            return 0;
        CopyUtf8Cut(static_cast<char*>(ptr), kVstMaxVendorStrLen, plug.GetMfrName());
        return 1;
    case kEffGetProductString:
        if (ptr == nullptr)
            return 0;
        CopyUtf8Cut(static_cast<char*>(ptr), kVstMaxProductStrLen, plug.GetProductName());
        return 1;
    case kEffGetVendorVersion:
        return plug.GetPluginVersion();
    case kEffGetCurrentMidiProgram:
        return -1; // no MIDI programs
    case kEffGetVstVersion:
        return kVstVersion;
    case kEffGetTailSize:
        return 1; // no tail
    case kEffCanDo: {
        if (ptr == nullptr)
            return 0;
        const std::string_view what = HostText(ptr, 256);
        if (what == "receiveVstTimeInfo")
            return 1;
        for (const char* no : {"receiveVstEvents", "receiveVstMidiEvent", "receiveVstMidiEvents",
                               "sendVstEvents", "sendVstMidiEvent", "sendVstMidiEvents", "offline",
                               "midiProgramNames", "receiveVstSysexEvent"})
            if (what == no)
                return -1;
        // "bypass" included: any other answer makes hosts try effSetBypass.
        return 0;
    }
    case kEffSetProcessPrecision:
        return 1; // both sample sizes
    case kEffVendorSpecific:
        if (index == kVendorParamQuery)
            return AnswerParamQuery(static_cast<VendorParamQuery*>(ptr));
        return index == kVendorRateRefused && RateRefused() ? 1 : 0;
    case kEffGetInputProperties:
    case kEffGetOutputProperties:
        return PinProperties(opcode == kEffGetInputProperties, index,
                             static_cast<VstPinProperties*>(ptr));
    default:
        break;
    }

    std::lock_guard<std::recursive_mutex> lock(mMutex);
    switch (opcode) {
    case kEffOpen:
        StartIdleThread();
        return 0;
    case kEffSetProgram:
        return SetProgram(value);
    case kEffGetProgram:
        return plug.GetCurrentPresetIdx();
    case kEffSetProgramName:
        if (ptr == nullptr)
            return 0;
        mHost.Plug().ModifyCurrentPreset(std::string(HostText(ptr, 255)).c_str());
        return 0;
    case kEffGetProgramName:
        if (ptr == nullptr)
            return 0;
        CopyUtf8Cut(static_cast<char*>(ptr), kVstMaxProgNameLen,
                    plug.GetPresetName(plug.GetCurrentPresetIdx()));
        return 0;
    case kEffGetProgramNameIndexed:
        if (ptr == nullptr || index < 0 || index >= plug.NPresets())
            return 0;
        CopyUtf8Cut(static_cast<char*>(ptr), kVstMaxProgNameLen, plug.GetPresetName(index));
        return 1;
    case kEffSetSampleRate:
        SetSampleRate(opt);
        return 0;
    case kEffSetBlockSize:
        SetBlockSize(value);
        return 0;
    case kEffMainsChanged:
        if (value != 0)
            Resume();
        else
            Suspend();
        return 0;
    case kEffSetSpeakerArrangement:
        return SetSpeakerArrangement(reinterpret_cast<const VstSpeakerArrangement*>(value),
                                     static_cast<const VstSpeakerArrangement*>(ptr));
    case kEffGetSpeakerArrangement:
        return GetSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement**>(value),
                                     static_cast<VstSpeakerArrangement**>(ptr));
    case kEffGetChunk:
        return GetChunk(static_cast<void**>(ptr));
    case kEffSetChunk:
        return SetChunk(value, ptr);
    case kEffEditGetRect:
        return EditGetRect(static_cast<ERect**>(ptr));
    case kEffEditOpen:
        return EditOpen(ptr);
    case kEffEditClose:
        return EditClose();
    case kEffEditIdle:
        IdleTick(IdleSource::kEditor);
        return 0;
    case kEffIdle:
        NoteHostIdle();
        IdleTick(IdleSource::kHostIdle);
        return 0;
    default:
        // Bypass, MIDI, shells, offline processing and the deprecated operations: not ours.
        return 0;
    }
}

// ---- Parameters ----

intptr_t IPlugVST2Effect::ParamText(int32_t opcode, int32_t index, char* text) const {
    if (text == nullptr || !ValidParam(index))
        return 0;
    const IParam& param = *mHost.GetParam(index);
    switch (opcode) {
    case kEffGetParamName: {
        // Hosts store the short name as it is: a cut that ends in a blank loses it.
        std::string_view name = param.GetName();
        if (name.size() >= kParamNameField) {
            name = name.substr(0, Utf8CutLength(name, kParamNameField - 1));
            while (!name.empty() && name.back() == ' ')
                name.remove_suffix(1);
        }
        CopyUtf8Cut(text, kParamNameField, name);
        break;
    }
    case kEffGetParamLabel:
        CopyUtf8Cut(text, kParamLabelField, param.GetLabel());
        break;
    default:
        CopyUtf8Cut(text, kParamDisplayField, param.GetDisplayString(param.Value()));
        break;
    }
    return 0;
}

// The full name, and for stepped parameters their steps. The steps are given in the host's
// 0 .. 1 range: hosts that are handed a whole-number range take it as the range of the values
// they send (Ardour does).
intptr_t IPlugVST2Effect::ParamProperties(int32_t index, VstParameterProperties* props) const {
    if (props == nullptr || !ValidParam(index))
        return 0;
    const IParam& param = *mHost.GetParam(index);
    std::memset(props, 0, sizeof(*props));
    CopyUtf8Cut(props->label, sizeof(props->label), param.GetName());
    const int steps = param.GetNumSteps();
    if (param.GetStepped() && steps > 0) {
        props->flags = kVstParameterUsesFloatStep;
        props->stepFloat = 1.f / static_cast<float>(steps);
        props->smallStepFloat = props->stepFloat;
        props->largeStepFloat = props->stepFloat;
        if (steps == 1)
            props->flags |= kVstParameterIsSwitch;
    }
    return 1;
}

intptr_t IPlugVST2Effect::TextToParam(int32_t index, const char* text) {
    double normalized = 0.0;
    if (text == nullptr || !ValidParam(index) ||
        mHost.GetParamNormalizedFromText(index, std::string(HostText(text, 256)).c_str(),
                                         normalized) != HostSide::kOk)
        return 0;
    SetParameter(index, normalized);
    return 1;
}

// The value is stored and shown at once; OnParamChange follows with the next block, or with
// the next idle tick while nothing is processed. A value the parameter already has (the host
// echoing one the plug-in sent) changes nothing.
void IPlugVST2Effect::SetParameter(int32_t index, double normalized) {
    if (!ValidParam(index) || !std::isfinite(normalized))
        return;
    const double before = mHost.GetParam(index)->Value();
    mHost.SetParamNormalizedFromController(index, std::clamp(normalized, 0.0, 1.0));
    if (mHost.GetParam(index)->Value() != before)
        mHostChangePending[static_cast<size_t>(index)].store(true, std::memory_order_release);
}

intptr_t IPlugVST2Effect::AnswerParamQuery(VendorParamQuery* query) {
    if (query == nullptr || !ValidParam(query->param))
        return 0;
    if (query->setValue != 0)
        SetParameter(query->param, query->normalizedIn);
    const IParam& param = *mHost.GetParam(query->param);
    query->steps = param.GetNumSteps();
    query->isList = param.NDisplayTexts() > 0 && param.GetStepped() ? 1 : 0;
    const double normalizedIn =
        std::isfinite(query->normalizedIn) ? std::clamp(query->normalizedIn, 0.0, 1.0) : 0.0;
    query->plainOut = param.FromNormalized(normalizedIn);
    query->normalizedOut = param.ToNormalized(query->plainIn);
    double normalized = 0.0;
    const bool textValid =
        query->text != nullptr && mHost.GetParamNormalizedFromText(
                                      query->param, std::string(HostText(query->text, 256)).c_str(),
                                      normalized) == HostSide::kOk;
    query->textValid = textValid ? 1 : 0;
    query->textNormalized = normalized;
    query->current = param.GetNormalized();
    query->minPlain = param.GetMin();
    query->maxPlain = param.GetMax();
    query->defaultNormalized = param.GetDefault(true);
    std::string display;
    mHost.GetParamDisplay(query->param, normalizedIn, display);
    CopyUtf8Cut(query->display, sizeof(query->display), display);
    return 1;
}

float IPlugVST2Effect::GetParameter(int32_t index) const {
    double normalized = 0.0;
    return mHost.GetParamNormalized(index, normalized) == HostSide::kOk
               ? static_cast<float>(normalized)
               : 0.f;
}

// ---- Programs and state ----

// The current program keeps what was set since it was recalled, so choosing it again changes
// nothing.
intptr_t IPlugVST2Effect::SetProgram(intptr_t program) {
    if (program < 0 || program >= mHost.NPresets())
        return 0;
    mHost.Plug().ModifyCurrentPreset();
    mHost.RestorePreset(static_cast<int>(program));
    return 0;
}

// Bank and program are the same state chunk.
intptr_t IPlugVST2Effect::GetChunk(void** data) {
    if (data == nullptr)
        return 0;
    if (mHost.GetState(mChunk) != HostSide::kOk || mChunk.Size() <= 0) {
        *data = nullptr;
        return 0;
    }
    *data = mChunk.GetData();
    return mChunk.Size();
}

// The chunk is the state alone (nothing of the format follows it). One that the plug-in does
// not read as its state, a foreign one or one cut short, is refused and changes nothing.
intptr_t IPlugVST2Effect::SetChunk(intptr_t size, const void* data) {
    if (data == nullptr || size <= 0 || size > kMaxStateBytes)
        return 0;
    IByteChunk chunk;
    chunk.PutBytes(data, static_cast<int>(size));
    bool applied = false;
    return mHost.SetState(chunk, nullptr, &applied) == HostSide::kOk && applied ? 1 : 0;
}

// ---- What the plug-in tells the host ----

void IPlugVST2Effect::BeginEdit(int paramIdx) {
    if (ValidParam(paramIdx))
        CallHost(kAudioMasterBeginEdit, paramIdx);
}

void IPlugVST2Effect::PerformEdit(int paramIdx, double normalized) {
    if (ValidParam(paramIdx))
        CallHost(kAudioMasterAutomate, paramIdx, 0, nullptr, static_cast<float>(normalized));
}

void IPlugVST2Effect::EndEdit(int paramIdx) {
    if (ValidParam(paramIdx))
        CallHost(kAudioMasterEndEdit, paramIdx);
}

// The record carries the latency at once; hosts re-read it when told so, which the next
// idle tick does on a thread of the user interface.
void IPlugVST2Effect::LatencyChanged(int latencySamples) {
    mEffect.initialDelay = latencySamples;
    mIOChangedPending.store(true, std::memory_order_release);
}

void IPlugVST2Effect::ParamValuesChanged() { CallHost(kAudioMasterUpdateDisplay); }

} // namespace iplug
