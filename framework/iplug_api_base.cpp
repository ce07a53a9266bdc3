/*
 * Holds a plug-in's parameters and preset slots and carries value changes between them, the host
 * and the open editor. An editor edit runs through SendParameterValueFromUI to the parameter, then
 * the host, then OnParamChange. A preset recall runs through UnserializeState to the parameters
 * and OnParamReset, after which RestorePreset publishes the values. Host steps need mNotifications
 * and editor steps an open view; without them they are skipped and the parameters still change.
 */
#include "framework/iplug_api_base.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace iplug {

IPlugAPIBase::IPlugAPIBase(const Config& config, const InstanceInfo& info, EAPI api)
    : mConfig(config), mInstanceInfo(info), mAPI(api) {
    const int nParams = std::max(0, config.nParams);
    mParams.reserve(static_cast<size_t>(nParams));
    for (int i = 0; i < nParams; ++i)
        mParams.push_back(std::make_unique<IParam>());
    const int nPresets = std::max(0, config.nPresets);
    for (int i = 0; i < nPresets; ++i)
        mPresets.push_back(std::make_unique<PresetRecord>());
    mIOConfigs = ParseChannelIO(config.channelIOStr);
    // Each maximum is taken on its own, so the two may come from different entries: 1 in/2 out
    // listed with 2 in/1 out gives 2 and 2, a pairing LegalIO still refuses.
    for (const ChannelIO& io : mIOConfigs) {
        mMaxNIn = std::max(mMaxNIn, io.nIn);
        mMaxNOut = std::max(mMaxNOut, io.nOut);
    }
    mLatency.store(config.latency, std::memory_order_relaxed);
    mHasUI = config.plugHasUI;
}

IPlugAPIBase::~IPlugAPIBase() = default;

void IPlugAPIBase::GetPluginVersionStr(String8& text) const {
    const int32_t v = mConfig.vendorVersion;
    // 0x00010203 gives "1.2.3". The masks also drop the sign bits that shifting a negative value
    // would bring in.
    text.SetFormatted(32, "%d.%d.%d", (v >> 16) & 0xFFFF, (v >> 8) & 0xFF, v & 0xFF);
}

const char* IPlugAPIBase::GetAPIString() const {
    switch (mAPI) {
    case kAPIVST2:
        return "VST2";
    case kAPIVST3:
        return "VST3";
    case kAPIAU:
        return "AU";
    case kAPIAAX:
        return "AAX";
    case kAPIAPP:
        return "APP";
    }
    return "";
}

IParam* IPlugAPIBase::GetParam(int idx) {
    return idx >= 0 && idx < NParams() ? mParams[static_cast<size_t>(idx)].get() : nullptr;
}

const IParam* IPlugAPIBase::GetParam(int idx) const {
    return idx >= 0 && idx < NParams() ? mParams[static_cast<size_t>(idx)].get() : nullptr;
}

PresetRecord* IPlugAPIBase::GetPreset(int idx) {
    return idx >= 0 && idx < NPresets() ? mPresets[static_cast<size_t>(idx)].get() : nullptr;
}

const char* IPlugAPIBase::GetPresetName(int idx) const {
    return idx >= 0 && idx < NPresets() ? mPresets[static_cast<size_t>(idx)]->mName : "";
}

bool IPlugAPIBase::ModifyCurrentPreset(const char* name) {
    PresetRecord* slot = GetPreset(mCurrentPresetIdx);
    if (!slot)
        return false;
    slot->mChunk.Clear();
    if (!SerializeState(slot->mChunk))
        return false;
    slot->mInitialized = true;
    if (name)
        CopyPresetName(slot->mName, name);
    return true;
}

bool IPlugAPIBase::RestorePreset(int idx) {
    PresetRecord* slot = GetPreset(idx);
    if (!slot || !slot->mInitialized)
        return false;
    // The slot becomes current only once its chunk was read, so a failed recall leaves
    // mCurrentPresetIdx alone and sends the host nothing from here.
    if (UnserializeState(slot->mChunk, 0) <= 0)
        return false;
    mCurrentPresetIdx = idx;
    InformHostOfAllParamValues();
    return true;
}

void IPlugAPIBase::SetLatency(int latencySamples) {
    if (latencySamples < 0)
        latencySamples = 0;
    // exchange hands back the old value in the same atomic step; going from 0 to 64 and then
    // setting 64 again notifies the host once.
    const int before = mLatency.exchange(latencySamples, std::memory_order_relaxed);
    if (before != latencySamples && mNotifications)
        mNotifications->LatencyChanged(latencySamples);
}

ChannelIO IPlugAPIBase::GetIOConfig(int idx) const {
    return idx >= 0 && idx < NIOConfigs() ? mIOConfigs[static_cast<size_t>(idx)] : ChannelIO{};
}

bool IPlugAPIBase::LegalIO(int nIn, int nOut) const {
    return std::any_of(mIOConfigs.begin(), mIOConfigs.end(),
                       [&](const ChannelIO& io) { return io.nIn == nIn && io.nOut == nOut; });
}

void IPlugAPIBase::OnParamReset(int source) {
    if (source == kPresetRecall)
        mPresetRecalls.fetch_add(1, std::memory_order_relaxed);
    for (int i = 0; i < NParams(); ++i)
        OnParamChange(i, source, -1);
}

void IPlugAPIBase::InformHostOfParamChange(int paramIdx, double normalized) {
    if (GetParam(paramIdx) && mNotifications)
        mNotifications->PerformEdit(paramIdx, normalized);
}

void IPlugAPIBase::BeginInformHostOfParamChange(int paramIdx) {
    if (GetParam(paramIdx) && mNotifications)
        mNotifications->BeginEdit(paramIdx);
}

void IPlugAPIBase::EndInformHostOfParamChange(int paramIdx) {
    if (GetParam(paramIdx) && mNotifications)
        mNotifications->EndEdit(paramIdx);
}

// Hosts take an edit of a parameter they may not automate as stray automation data (Ardour
// logs each one); they re-read every value, those included, on the closing notice.
void IPlugAPIBase::InformHostOfAllParamValues() {
    SendAllParameterValuesToUI();
    if (mNotifications) {
        for (int i = 0; i < NParams(); ++i) {
            const IParam& param = *mParams[static_cast<size_t>(i)];
            if (param.GetCanAutomate())
                mNotifications->PerformEdit(i, param.GetNormalized());
        }
        mNotifications->ParamValuesChanged();
    }
}

void IPlugAPIBase::SendParameterValueFromAPI(int paramIdx, double value, bool normalized) {
    const IParam* param = GetParam(paramIdx);
    if (!param)
        return;
    const double n = normalized ? value : param->ToNormalized(value);
    WithEditorView([&](IEditorView& view) { view.SetControlValueFromDelegate(paramIdx, n); });
}

void IPlugAPIBase::SendAllParameterValuesToUI() {
    WithEditorView([&](IEditorView& view) {
        for (int i = 0; i < NParams(); ++i)
            view.SetControlValueFromDelegate(i, mParams[static_cast<size_t>(i)]->GetNormalized());
    });
}

int IPlugAPIBase::NEditorControls() const {
    int count = 0;
    WithEditorView([&](IEditorView& view) { count = view.NControls(); });
    return count;
}

void IPlugAPIBase::SendParameterValueFromUI(int paramIdx, double normalized) {
    IParam* param = GetParam(paramIdx);
    // A NaN is dropped here, before it can reach the parameter, the host or a stored state.
    if (!param || std::isnan(normalized))
        return;
    param->SetNormalized(normalized);
    // The value is read back, so the host gets what the parameter now reports rather than the raw
    // argument. OnParamChange comes last and finds the parameter already set.
    InformHostOfParamChange(paramIdx, param->GetNormalized());
    OnParamChange(paramIdx, kUI, -1);
}

void IPlugAPIBase::BeginInformHostOfParamChangeFromUI(int paramIdx) {
    BeginInformHostOfParamChange(paramIdx);
}

void IPlugAPIBase::EndInformHostOfParamChangeFromUI(int paramIdx) {
    EndInformHostOfParamChange(paramIdx);
}

bool IPlugAPIBase::SerializeState(IByteChunk& chunk) const {
    // Values go out in index order with no count or index beside them, so adding, removing or
    // reordering parameters changes the layout that UnserializeState reads back.
    for (const auto& param : mParams) {
        const double value = param->Value();
        chunk.Put(&value);
    }
    return true;
}

int IPlugAPIBase::UnserializeState(const IByteChunk& chunk, int startPos) {
    int pos = startPos;
    // All values are read into a temporary list first. If Get fails on the third of three
    // parameters, the result is -1 and the first two keep their old values as well.
    std::vector<double> values(mParams.size());
    for (double& value : values) {
        pos = chunk.Get(&value, pos);
        if (pos < 0)
            return -1;
    }
    for (size_t i = 0; i < values.size(); ++i)
        mParams[i]->Set(values[i]);
    // Runs after the last Set, so each OnParamChange call sees the whole new state. It also raises
    // mPresetRecalls, which a failed read leaves unchanged.
    OnParamReset(kPresetRecall);
    return pos;
}

void IPlugAPIBase::ProcessBlock(double** inputs, double** outputs, int nFrames) {
    // Only channel numbers present on both sides are copied: 2 inputs and 1 output copy channel 0
    // alone. A buffer shared by input and output needs no copy, and memmove allows partly
    // overlapping ones.
    const int n = std::min(NInChansConnected(), NOutChansConnected());
    for (int c = 0; c < n; ++c)
        if (inputs[c] != outputs[c])
            std::memmove(outputs[c], inputs[c], sizeof(double) * static_cast<size_t>(nFrames));
}

void IPlugAPIBase::OnUIOpen() { SendAllParameterValuesToUI(); }

} // namespace iplug
