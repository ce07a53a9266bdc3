#pragma once

// The plug-in object: one per plug-in slot of the host. It declares itself to the framework,
// owns every piece of state (parameter mirrors, the flags that hand work from the audio thread
// to the idle thread, the meter engines, the weighting banks, the editor's control indices,
// the preset store and the plug-in lock) and overrides the framework's hooks.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/ext_pdc_handler.h"
#include "core/param_ids.h"
#include "core/plug_paths.h"
#include "core/preset_manager.h"
#include "core/xml_parameters.h"
#include "core/xml_preset.h"
#include "editor/editor_control_indices.h"
#include "editor/preset_menu_host.h"
#include "engines/dial_meter.h"
#include "engines/ebu_meter.h"
#include "engines/rms_meter.h"
#include "engines/weighting_filter.h"
#include "framework/ptr_list.h"

namespace iplug::igraphics {
class IControl;
class IGraphics;
} // namespace iplug::igraphics

#if defined(NIVOLUX_API_VST2)
#include "framework/iplug_vst2.h"
using NivoluxPlugBase = iplug::IPlugVST2;
#else
#include "framework/iplug_vst3.h"
using NivoluxPlugBase = iplug::IPlugVST3;
#endif

// The framework configuration of the plug-in class.
iplug::Config MakeNivoluxConfig();

class Nivolux5nogpu : public NivoluxPlugBase,
                      public IMPlugPaths,
                      public IExtPDCHandler,
                      public IXMLPreset,
                      public IXMLParameters,
                      public IPresetMenuHost {
public:
    explicit Nivolux5nogpu(const iplug::InstanceInfo& info);
    ~Nivolux5nogpu() override;

    // The engine records, read outside the plug-in lock (idle refresh, match actions).
    // While a reader exists, CreateMeters keeps the records it replaces alive, so a reader
    // never touches a deleted engine; it sees either the old or the new record.
    class EngineReader {
    public:
        explicit EngineReader(const Nivolux5nogpu& plug);
        ~EngineReader();
        EngineReader(const EngineReader&) = delete;
        EngineReader& operator=(const EngineReader&) = delete;
        const IRMSMeter* RMS() const { return mRMS; }
        const IEBUMeter* EBU() const { return mEBU; }
        const IDIALMeter* DIAL() const { return mDIAL; }

    private:
        const Nivolux5nogpu& mPlug;
        const IRMSMeter* mRMS;
        const IEBUMeter* mEBU;
        const IDIALMeter* mDIAL;
    };

    // Read-outs for tests and the host stand-in.
    double GetGUIScale() const { return mGUIScale.load(std::memory_order_relaxed); }
    int32_t GetFirstEditorOnlyAction() const { return mFirstEditorOnlyAction; }
    iplug::IParam* GetEditorOnlyParam(int idx) { return mEditorOnlyParams.Get(idx); }
    int NEditorOnlyParams() const { return mEditorOnlyParams.GetSize(); }
    // Interval in samples and counter of the meters (0), values (1) and output-parameter (2)
    // refresh.
    int32_t GetIntervalSamples(int which) const { return mIntervals[which].intervalSamples; }
    int32_t GetIntervalCounter(int which) const { return mIntervals[which].counter; }
    bool MetersDue() const { return mMetersDue.load(std::memory_order_relaxed); }
    bool ValuesDue() const { return mValuesDue.load(std::memory_order_relaxed); }
    bool OutputParamsDue() const { return mOutputParamsDue.load(std::memory_order_relaxed); }
    bool ResizePending() const { return mResizePending.load(std::memory_order_relaxed); }
    bool TransportRunning() const { return mTransportRunning.load(std::memory_order_relaxed); }
    const IPresetManager& GetPresetStore() const { return mPresets; }
    bool AboutRequested() const { return mAboutRequested.load(std::memory_order_relaxed); }
    bool UpdateCheckRequested() const {
        return mUpdateCheckRequested.load(std::memory_order_relaxed);
    }
    const EditorControlIndices& GetControlIndices() const { return mControlIdx; }
    bool LayoutDone() const { return mLayoutDone.load(std::memory_order_relaxed); }

    // IPresetMenuHost: the preset menu's view of the preset store and the preset slot.
    const char* GetCurrentPresetName() const override;
    int NFactoryPresets() const override;
    const char* GetFactoryPresetName(int idx) const override;
    int NUserPresets() const override;
    const char* GetUserPresetName(int idx) const override;
    void RestoreFactoryPreset(int idx) override;
    void RestoreUserPreset(int idx) override;
    void RestoreDefaultPreset() override;

protected:
    void OnUIOpen() override;
    void OnUIClose() override;
    void OnParamChange(int paramIdx, int source, int sampleOffset) override;
    bool SerializeState(iplug::IByteChunk& chunk) const override;
    int UnserializeState(const iplug::IByteChunk& chunk, int startPos) override;
    void OnIdle() override;
    void ProcessBlock(double** inputs, double** outputs, int nFrames) override;
    void OnReset() override;
    void OnActivate(bool active) override;
    int IdentifyHost(const char* productName) override;

private:
    struct IntervalCounter {
        int32_t intervalSamples = 0;
        int32_t counter = 0;

        // Counts a block of frames; true when the interval is reached, the counter then keeping
        // what lies past it. Counting a block at once gives the same due flag and counter as
        // counting each sample and restarting at the interval.
        bool Count(int32_t frames) {
            counter += frames;
            if (counter < intervalSamples)
                return false;
            counter %= intervalSamples;
            return true;
        }
    };

    void InitParams();
    void CreateMeters();
    void InitEditorFunctions();
    void ProcessMeters(double** inputs, double** outputs, int32_t nFrames, int32_t nIn,
                       int32_t nOut);
    // OnParamChange parts.
    void ResetEngines();
    void ReinitEngines();
    void RunMatchAction(int paramIdx, int source);
    void CommonEnd();
    // The editor actions (indices above the host parameters).
    void RunEditorAction(int action);
    void RebuildUserPresets();
    // The scale that "Fixed GUI Scale" at a list position stands for.
    double FixedGUIScale(int position) const;
    // Recalls a factory or user record: only the named parameters change.
    void RestoreListPreset(const iplug::PresetRecord& record);
    // Sets a host parameter from the plug-in: stepped and clamped, the host informed and the
    // controls updated, without OnParamChange. With the host source (the audio thread, which
    // must not call the host) the next idle tick informs them.
    void SetParamFromPlugin(int paramIdx, double value, int source);
    void AnnounceParamsSetOnAudioThread();
    // Editor: the graphics context and its controls (valid only while the editor is open).
    iplug::igraphics::IGraphics* MakeEditorGraphics();
    void BuildEditorLayout(iplug::igraphics::IGraphics* ui);
    // The index of the control attached last, -1 without an editor.
    int32_t LastControlIndex() const;
    int32_t AttachControlIndex(iplug::igraphics::IGraphics* ui, iplug::igraphics::IControl* control,
                               int tag, const char* group);
    // Sets a control's value (0 to 1) and redraws it, when the value differs.
    void SetControlValue(int32_t controlIdx, double value);
    // Sets a text control's text; a control that is no text control is skipped.
    void SetControlText(int32_t controlIdx, const char* text);
    // Shows the active type's controls and labels them for the current settings.
    void UpdateControlVisibility();
    void HideRMSControls(bool hide);
    void HideEBUControls(bool hide);
    void HideDIALControls(bool hide);
    void SetChannelLabels(const char* const* labels);
    // Idle parts.
    void WriteOutputParameters();
    void SetOutputParameter(double value, int32_t paramIdx);
    void UpdateChannelMeters();
    void SetChannelMeter(double barDb, double peakDb, double clipValue, int32_t barIdx,
                         int32_t peakIdx, int32_t clipIdx);
    void UpdateValueDisplays();
    void SetValueDisplay(int32_t controlIdx, double value, double referenceLevel, bool offsetOn,
                         double limit, bool shown, int32_t decimals);
    // Every engine and weighting bank restarts its measurement (plug-in lock held).
    void ResetEnginesLocked();

    std::atomic<double> mSampleRate{44100.0};
    int32_t mBlockSize = 0;
    std::atomic<int32_t> mPendingLatency{0};
    std::atomic<bool> mTransportRunning{false};
    std::atomic<bool> mAboutRequested{false};
    std::atomic<bool> mUpdateCheckRequested{false};
    std::mutex mPluginLock;
    double mEditorFrameRate = 60.0;
    std::atomic<bool> mMetersDue{false};
    std::atomic<bool> mValuesDue{false};
    std::atomic<bool> mOutputParamsDue{false};
    std::atomic<bool> mResizePending{false};
    // A host change that the editor's appearance depends on arrived on the audio thread; the
    // next idle tick updates the editor on its own thread.
    std::atomic<bool> mVisibilityDue{false};
    // Host parameters (a bit per index) that the plug-in set on the audio thread; the next idle
    // tick tells the host and the editor.
    std::atomic<uint64_t> mParamsSetOnAudioThread{0};
    std::atomic<double> mGUIScale{1.0};
    int32_t mOnlineUpdateCheckDefault = 1;

    // Parameter mirrors: the current value of every setting the processing needs.
    std::atomic<int32_t> mTooltips{1};
    std::atomic<int32_t> mTruePeak{1};
    std::atomic<int32_t> mNoResetOnSync{0};
    // Unselected channels pass through whether it is on or off, so the processing never
    // reads it; it is kept with the other settings.
    std::atomic<int32_t> mNoOutputLink{0};
    std::atomic<int32_t> mMeterType{kTypeRMS};
    std::atomic<int32_t> mSync{0};
    std::atomic<int32_t> mWriteAutomationData{0};
    std::atomic<int32_t> mRMSChannelConfig{0};
    std::atomic<int32_t> mRMSMode{0};
    std::atomic<double> mRMSWindowMs{600.0};
    std::atomic<double> mRMSGainDb{0.0};
    std::atomic<double> mRMSRefLevel{-18.0};
    std::atomic<int32_t> mRMSDelta{0};
    std::atomic<int32_t> mRMSWFilterMode{0};
    std::atomic<int32_t> mEBUChannelConfig{1};
    std::atomic<double> mEBUGainDb{0.0};
    std::atomic<double> mEBURefLevel{-23.0};
    std::atomic<int32_t> mEBUDelta{0};
    std::atomic<int32_t> mDIALChannelConfig{1};
    std::atomic<double> mDIALGainDb{0.0};
    std::atomic<double> mDIALRefLevel{-24.0};
    std::atomic<int32_t> mDIALDelta{0};
    std::atomic<double> mDIALWindowMs{10000.0};

    // Last values seen of "Reset" and the eleven match parameters.
    std::atomic<int32_t> mPushMirrors[12] = {};

    double mDisplayIntervalsMs[3] = {50.0, 100.0, 50.0};
    IntervalCounter mIntervals[3];

    // Engines: replaced only by CreateMeters, under the plug-in lock.
    std::atomic<IRMSMeter*> mRMSMeter{nullptr};
    std::atomic<IEBUMeter*> mEBUMeter{nullptr};
    std::atomic<IDIALMeter*> mDIALMeter{nullptr};
    // Readers of the engine records outside the plug-in lock (EngineReader).
    mutable std::atomic<int32_t> mEngineReaders{0};
    IWeightingFilter mWeightingBanks[6];
    // The gained, selected samples of one run for the engines, and the weighting banks'
    // outputs of it for the RMS engine (audio thread only).
    static constexpr int32_t kFramesPerRun = 256;
    double mRun[6][kFramesPerRun] = {};
    double mWeightedRun[6][kFramesPerRun] = {};

    EditorControlIndices mControlIdx; // written by the layout

    iplug::PtrList<iplug::IParam> mEditorOnlyParams;
    int32_t mFirstEditorOnlyAction = -1;
    std::atomic<bool> mLayoutDone{false};
    IPresetManager mPresets;
    std::atomic<bool> mUIOpen{false};
};
