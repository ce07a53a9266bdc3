#pragma once

// The plug-in base: configuration, parameters, preset slots, processor state and the
// notifications between plug-in, editor and host. A plug-in class derives from one of the
// format-named subclasses (IPlugVST3, IPlugVST2) and overrides the protected hooks. Format
// code never calls the plug-in directly: it drives it through HostSide.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/editor_delegate.h"
#include "framework/ibyte_chunk.h"
#include "framework/iparam.h"
#include "framework/plug_config.h"
#include "framework/preset_record.h"
#include "framework/string8.h"

namespace iplug {

class HostSide;

// What the framework tells the host. The format implements it; every call has a no-op
// default so a format overrides only what its host interface can carry.
class HostNotifications {
public:
    virtual ~HostNotifications() = default;
    virtual void BeginEdit(int /*paramIdx*/) {}
    virtual void PerformEdit(int /*paramIdx*/, double /*normalized*/) {}
    virtual void EndEdit(int /*paramIdx*/) {}
    virtual void LatencyChanged(int /*latencySamples*/) {}
    // Many parameter values changed at once (preset or state recall).
    virtual void ParamValuesChanged() {}
};

class IPlugAPIBase : public IEditorDelegate {
public:
    IPlugAPIBase(const Config& config, const InstanceInfo& info, EAPI api);
    ~IPlugAPIBase() override;
    IPlugAPIBase(const IPlugAPIBase&) = delete;
    IPlugAPIBase& operator=(const IPlugAPIBase&) = delete;

    // Identity and configuration.
    const Config& GetConfig() const { return mConfig; }
    const char* GetPluginName() const { return mConfig.pluginName.c_str(); }
    const char* GetProductName() const { return mConfig.productName.c_str(); }
    const char* GetMfrName() const { return mConfig.mfrName.c_str(); }
    // Packed: major << 16 | minor << 8 | patch.
    int GetPluginVersion() const { return mConfig.vendorVersion; }
    // "major.minor.patch".
    void GetPluginVersionStr(String8& text) const;
    int32_t GetUniqueID() const { return mConfig.uniqueId; }
    int32_t GetMfrID() const { return mConfig.mfrId; }
    EAPI GetAPI() const { return mAPI; }
    const char* GetAPIString() const;
    const InstanceInfo& GetInstanceInfo() const { return mInstanceInfo; }

    // Parameters.
    int NParams() const override { return static_cast<int>(mParams.size()); }
    IParam* GetParam(int idx) override;
    const IParam* GetParam(int idx) const;

    // Preset slots.
    int NPresets() const { return static_cast<int>(mPresets.size()); }
    PresetRecord* GetPreset(int idx);
    const char* GetPresetName(int idx) const;
    int GetCurrentPresetIdx() const { return mCurrentPresetIdx; }
    // Refills the current slot from SerializeState; a name, when given, becomes its name.
    bool ModifyCurrentPreset(const char* name = nullptr);
    // Reads the slot's chunk with UnserializeState from position 0; on a result above 0 the
    // slot becomes current, the controls get every value and the host is informed.
    bool RestorePreset(int idx);

    // Processor.
    double GetSampleRate() const { return mSampleRate.load(std::memory_order_relaxed); }
    int GetBlockSize() const { return mBlockSize.load(std::memory_order_relaxed); }
    int GetLatency() const { return mLatency.load(std::memory_order_relaxed); }
    // Stores the latency and tells the host when it changed.
    void SetLatency(int latencySamples);
    int NInChansConnected() const { return mNInConnected.load(std::memory_order_relaxed); }
    int NOutChansConnected() const { return mNOutConnected.load(std::memory_order_relaxed); }
    int MaxNInChannels() const { return mMaxNIn; }
    int MaxNOutChannels() const { return mMaxNOut; }
    int NIOConfigs() const { return static_cast<int>(mIOConfigs.size()); }
    ChannelIO GetIOConfig(int idx) const;
    // True when the pairing is one of the channel I/O list.
    bool LegalIO(int nIn, int nOut) const;
    // Time information of the block being processed (audio thread).
    const ITimeInfo& GetTimeInfo() const { return mTimeInfo; }
    double GetTempo() const { return mTimeInfo.mTempo; }
    bool GetTransportIsRunning() const { return mTimeInfo.mTransportIsRunning; }

    // Host. kHostNotIdentified until the host has been identified.
    static constexpr int kHostNotIdentified = -1;
    int GetHost() const { return mHost.load(std::memory_order_relaxed); }
    const char* GetHostName() const { return mHostName.c_str(); }

    // Editor.
    bool HasUI() const { return mHasUI; }
    void SetHasUI(bool hasUI) { mHasUI = hasUI; }
    int GetEditorWidth() const { return mConfig.plugWidth; }
    int GetEditorHeight() const { return mConfig.plugHeight; }
    // The open editor's graphics context; nullptr while the editor is closed. Only for the
    // editor's own thread: the context goes away when the editor closes.
    igraphics::IGraphics* GetUI() const { return mUI.load(std::memory_order_acquire); }
    // Controls of the open editor, 0 while it is closed. Safe on any thread: closing the
    // editor waits until no such call is inside the view.
    int NEditorControls() const;

    // Notifications.
    // OnParamChange for every parameter, in index order, with the given source.
    void OnParamReset(int source);
    void InformHostOfParamChange(int paramIdx, double normalized);
    void BeginInformHostOfParamChange(int paramIdx);
    void EndInformHostOfParamChange(int paramIdx);
    // Tells the host that many values changed (each automatable one as an edit) and sends each
    // to the controls.
    void InformHostOfAllParamValues();
    // Hands a value to the editor's controls without OnParamChange.
    void SendParameterValueFromAPI(int paramIdx, double value, bool normalized);
    // Every parameter's current value to the editor's controls.
    void SendAllParameterValuesToUI();

    // IEditorDelegate.
    void SendParameterValueFromUI(int paramIdx, double normalized) override;
    void BeginInformHostOfParamChangeFromUI(int paramIdx) override;
    void EndInformHostOfParamChangeFromUI(int paramIdx) override;
    void OnParamChangeUI(int idx, int source) override { OnParamChange(idx, source, -1); }

protected:
    // Overrides. Sources: 0 reset, 1 host, 2 preset recall, 3 editor.
    virtual void OnParamChange(int /*paramIdx*/, int /*source*/, int /*sampleOffset*/) {}
    // The default stores every parameter value as a double.
    virtual bool SerializeState(IByteChunk& chunk) const;
    // Gives the position after the state, or a negative value for an unreadable chunk.
    virtual int UnserializeState(const IByteChunk& chunk, int startPos);
    virtual void OnIdle() {}
    // The default copies each input to the output of the same number.
    virtual void ProcessBlock(double** inputs, double** outputs, int nFrames);
    virtual void OnReset() {}
    virtual void OnActivate(bool /*active*/) {}
    // The default sends every parameter's value to the editor's controls.
    virtual void OnUIOpen();
    virtual void OnUIClose() {}
    // Turns the host's product name into the number the framework keeps as the host id.
    virtual int IdentifyHost(const char* /*productName*/) { return 0; }

private:
    friend class HostSide;

    Config mConfig;
    InstanceInfo mInstanceInfo;
    EAPI mAPI;
    std::vector<std::unique_ptr<IParam>> mParams;
    std::vector<std::unique_ptr<PresetRecord>> mPresets;
    int mCurrentPresetIdx = 0;

    std::vector<ChannelIO> mIOConfigs;
    int mMaxNIn = 0;
    int mMaxNOut = 0;
    std::atomic<double> mSampleRate{44100.0};
    std::atomic<int> mBlockSize{0};
    std::atomic<int> mLatency{0};
    std::atomic<int> mNInConnected{0};
    std::atomic<int> mNOutConnected{0};
    ITimeInfo mTimeInfo;

    // Parameter resets with the preset-recall source: a state reader makes one once it has
    // applied a state, which tells a read state from one it stopped at.
    std::atomic<int> mPresetRecalls{0};

    std::atomic<int> mHost{kHostNotIdentified};
    std::string mHostName;

    bool mHasUI = false;
    // Calls f with the open editor's view, if any, while keeping the view from being
    // detached (HostSide::CloseEditor waits for these calls to end).
    template <typename F> void WithEditorView(F&& f) const {
        mViewUsers.fetch_add(1, std::memory_order_seq_cst);
        if (IEditorView* view = mView.load(std::memory_order_seq_cst))
            f(*view);
        mViewUsers.fetch_sub(1, std::memory_order_seq_cst);
    }

    std::atomic<igraphics::IGraphics*> mUI{nullptr};
    std::atomic<IEditorView*> mView{nullptr};
    mutable std::atomic<int> mViewUsers{0};

    HostNotifications* mNotifications = nullptr;
};

} // namespace iplug
