#include "framework/host_side.h"

#include <cmath>
#include <thread>

namespace iplug {

HostSide::HostSide(std::unique_ptr<IPlugAPIBase> plug) : mPlug(std::move(plug)) {
    if (!mPlug)
        return;
    mParamGroup.assign(static_cast<size_t>(mPlug->NParams()), -1);
    for (int i = 0; i < mPlug->NParams(); ++i) {
        const std::string group = mPlug->GetParam(i)->GetGroup();
        if (group.empty())
            continue;
        int found = -1;
        for (size_t g = 0; g < mGroups.size(); ++g)
            if (mGroups[g] == group)
                found = static_cast<int>(g);
        if (found < 0) {
            mGroups.push_back(group);
            found = static_cast<int>(mGroups.size()) - 1;
        }
        mParamGroup[static_cast<size_t>(i)] = found;
    }
}

HostSide::~HostSide() {
    if (mPlug) {
        if (mPlug->mUI.load())
            CloseEditor();
        if (mActive)
            mPlug->OnActivate(false);
        mPlug->mNotifications = nullptr;
    }
}

void HostSide::SetNotifications(HostNotifications* notifications) {
    mPlug->mNotifications = notifications;
}

const char* HostSide::GetParamGroupName(int groupIdx) const {
    return groupIdx >= 0 && groupIdx < NParamGroups()
               ? mGroups[static_cast<size_t>(groupIdx)].c_str()
               : "";
}

int HostSide::GetParamGroupIdx(int paramIdx) const {
    return paramIdx >= 0 && paramIdx < NParams() ? mParamGroup[static_cast<size_t>(paramIdx)] : -1;
}

int HostSide::GetParamNormalized(int paramIdx, double& normalized) const {
    const IParam* param = GetParam(paramIdx);
    if (!param)
        return kErrBadArgument;
    normalized = param->GetNormalized();
    return kOk;
}

int HostSide::GetParamDisplay(int paramIdx, double normalized, std::string& text) const {
    const IParam* param = GetParam(paramIdx);
    if (!param || !std::isfinite(normalized))
        return kErrBadArgument;
    text = param->GetDisplayString(param->Constrain(param->FromNormalized(normalized)));
    return kOk;
}

int HostSide::GetParamNormalizedFromText(int paramIdx, const char* text, double& normalized) const {
    const IParam* param = GetParam(paramIdx);
    double value = 0.0;
    if (!param || !text || !param->StringToValue(text, value))
        return kErrBadArgument;
    normalized = param->ToNormalized(value);
    return kOk;
}

int HostSide::SetParamNormalizedFromController(int paramIdx, double normalized, bool toEditor) {
    IParam* param = mPlug->GetParam(paramIdx);
    if (!param || !std::isfinite(normalized))
        return kErrBadArgument;
    param->SetNormalized(normalized);
    if (toEditor)
        mPlug->SendParameterValueFromAPI(paramIdx, param->GetNormalized(), true);
    return kOk;
}

int HostSide::SetHostName(const char* productName) {
    if (mInitialized)
        return kErrWrongState;
    mInitialized = true;
    const char* name = productName ? productName : "";
    mPlug->mHostName = name;
    if (mPlug->GetHost() == IPlugAPIBase::kHostNotIdentified)
        mPlug->mHost.store(mPlug->IdentifyHost(name), std::memory_order_relaxed);
    mPlug->OnParamReset(kReset);
    return kOk;
}

int HostSide::SetupProcessing(double sampleRate, int maxBlockSize) {
    // Rates outside 1 Hz .. 768 kHz are no audio rate; the plug-in would size its buffers
    // from them.
    if (!AcceptsSampleRate(sampleRate) || maxBlockSize <= 0)
        return kErrBadArgument;
    if (mActive)
        return kErrWrongState;
    mPlug->mSampleRate.store(sampleRate, std::memory_order_relaxed);
    mPlug->mBlockSize.store(maxBlockSize, std::memory_order_relaxed);
    mSetUp = true;
    mPlug->OnReset();
    return kOk;
}

int HostSide::SetActive(bool active) {
    if (active == mActive)
        return kOk;
    if (active && !mSetUp)
        return kErrWrongState;
    mActive = active;
    mPlug->OnActivate(active);
    return kOk;
}

int HostSide::ProcessBlock(const ProcessData& data) {
    if (!mActive)
        return kErrWrongState;
    if (data.nFrames < 0 || data.nInChans < 0 || data.nOutChans < 0 || data.nChanges < 0 ||
        data.nInChans > mPlug->MaxNInChannels() || data.nOutChans > mPlug->MaxNOutChannels() ||
        (data.nChanges > 0 && !data.changes))
        return kErrBadArgument;
    // A block without samples only carries parameter changes; its buffers may be missing.
    if (data.nFrames > 0) {
        if ((data.nInChans > 0 && !data.inputs) || (data.nOutChans > 0 && !data.outputs))
            return kErrBadArgument;
        for (int c = 0; c < data.nInChans; ++c)
            if (!data.inputs[c])
                return kErrBadArgument;
        for (int c = 0; c < data.nOutChans; ++c)
            if (!data.outputs[c])
                return kErrBadArgument;
    }

    const int result = ApplyParamChanges(data.changes, data.nChanges);
    if (data.nFrames > 0) {
        mPlug->mNInConnected.store(data.nInChans, std::memory_order_relaxed);
        mPlug->mNOutConnected.store(data.nOutChans, std::memory_order_relaxed);
        mPlug->mTimeInfo = data.timeInfo;
        mPlug->ProcessBlock(data.inputs, data.outputs, data.nFrames);
    }
    return result;
}

int HostSide::ApplyParamChanges(const ParamChange* changes, int nChanges) {
    if (nChanges < 0 || (nChanges > 0 && !changes))
        return kErrBadArgument;
    int result = kOk;
    for (int i = 0; i < nChanges; ++i) {
        const ParamChange& change = changes[i];
        IParam* param = mPlug->GetParam(change.paramIdx);
        if (!param || !std::isfinite(change.normalized)) {
            result = kErrBadArgument;
            continue;
        }
        param->SetNormalized(change.normalized);
        // The editor follows the host's change on this road too: a host need not also set the
        // value through the controller, and the editor would keep showing the old one. Off the
        // editor's thread the value is only parked for its next frame.
        mPlug->SendParameterValueFromAPI(change.paramIdx, param->GetNormalized(), true);
        mPlug->OnParamChange(change.paramIdx, kHost, change.sampleOffset);
    }
    return result;
}

int HostSide::GetState(IByteChunk& chunk) const {
    chunk.Clear();
    return mPlug->SerializeState(chunk) ? kOk : kErrRefused;
}

int HostSide::SetState(const IByteChunk& chunk, int* endPos, bool* applied) {
    const int recallsBefore = mPlug->mPresetRecalls.load(std::memory_order_relaxed);
    const int pos = mPlug->UnserializeState(chunk, 0);
    if (endPos)
        *endPos = pos;
    // A result of 0 or less means nothing was read: the state is not this plug-in's. A reader
    // that stopped at a header it does not know, at a text cut short or at a header of ours
    // around a document the plug-in does not take may still give a position, but it recalls no
    // parameters: nothing changed, and the host hears nothing of it.
    const bool recalled =
        pos > 0 && mPlug->mPresetRecalls.load(std::memory_order_relaxed) != recallsBefore;
    if (applied)
        *applied = recalled;
    if (!recalled)
        return kErrRefused;
    mPlug->InformHostOfAllParamValues();
    return kOk;
}

int HostSide::RestorePreset(int idx) {
    if (idx < 0 || idx >= mPlug->NPresets())
        return kErrBadArgument;
    return mPlug->RestorePreset(idx) ? kOk : kErrRefused;
}

void HostSide::OnIdleTick() { mPlug->OnIdle(); }

igraphics::IGraphics* HostSide::MakeGraphics() {
    if (!mPlug->HasUI() || !mPlug->mMakeGraphicsFunc)
        return nullptr;
    return mPlug->mMakeGraphicsFunc();
}

int HostSide::OpenEditor(igraphics::IGraphics* ui, IEditorView* view) {
    if (!ui || !view)
        return kErrBadArgument;
    if (!mPlug->HasUI())
        return kErrRefused;
    if (mPlug->mUI.load())
        return kErrWrongState;
    mPlug->mUI.store(ui);
    mPlug->mView.store(view, std::memory_order_seq_cst);
    // The layout runs once the context is the open editor's, so that what it calls finds the
    // editor; on a context that was laid out before it adds nothing.
    if (mPlug->mLayoutFunc)
        mPlug->mLayoutFunc(ui);
    mPlug->OnUIOpen();
    return kOk;
}

int HostSide::CloseEditor() {
    if (!mPlug->mUI.load())
        return kErrWrongState;
    mPlug->OnUIClose();
    mPlug->mUI.store(nullptr);
    mPlug->mView.store(nullptr, std::memory_order_seq_cst);
    // A call on another thread (the audio thread counting controls) may still be inside the
    // view; the format deletes the context as soon as this returns.
    while (mPlug->mViewUsers.load(std::memory_order_seq_cst) != 0)
        std::this_thread::yield();
    return kOk;
}

} // namespace iplug
