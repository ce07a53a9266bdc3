#pragma once

// The VST3 object of one plug-in instance: component, audio processor, edit controller and unit
// information in one object, owning the plug-in and driving it through iplug::HostSide.

#include "framework/float_blocks.h"
#include "framework/host_side.h"
#include "vst3/vst3_abi.h"
#include "vst3/vst3_controller_lock.h"
#include "vst3/vst3_idle_timer.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace iplug {

class IPlugVST3View;

class IPlugVST3Component final : public vst3::IComponent,
                                 public vst3::IAudioProcessor,
                                 public vst3::IEditController,
                                 public vst3::IUnitInfo,
                                 public vst3::IProcessContextRequirements,
                                 public vst3::ITimerHandler,
                                 private HostNotifications {
public:
    static constexpr int kMaxChannels = 6;
    static constexpr uint64_t kIdleIntervalMs = 20;
    // The format's bypass switch, listed after the plug-in's parameters under an id of its own
    // ('byps'), so it never meets a parameter index.
    static constexpr vst3::ParamID kBypassParamId = 0x62797073;

    // Takes ownership of the plug-in; the object starts with one reference.
    explicit IPlugVST3Component(std::unique_ptr<IPlugAPIBase> plug);
    ~IPlugVST3Component();
    IPlugVST3Component(const IPlugVST3Component&) = delete;
    IPlugVST3Component& operator=(const IPlugVST3Component&) = delete;

    // FUnknown (one implementation for every base)
    vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override;
    uint32_t addRef() override;
    uint32_t release() override;

    // IPluginBase (shared by the component and the controller sides)
    vst3::tresult initialize(vst3::FUnknown* context) override;
    vst3::tresult terminate() override;

    // IComponent
    vst3::tresult getControllerClassId(vst3::TUID classId) override;
    vst3::tresult setIoMode(vst3::IoMode mode) override;
    int32_t getBusCount(vst3::MediaType type, vst3::BusDirection dir) override;
    vst3::tresult getBusInfo(vst3::MediaType type, vst3::BusDirection dir, int32_t index,
                             vst3::BusInfo& bus) override;
    vst3::tresult getRoutingInfo(vst3::RoutingInfo& inInfo, vst3::RoutingInfo& outInfo) override;
    vst3::tresult activateBus(vst3::MediaType type, vst3::BusDirection dir, int32_t index,
                              vst3::TBool state) override;
    vst3::tresult setActive(vst3::TBool state) override;
    vst3::tresult setState(vst3::IBStream* state) override;
    vst3::tresult getState(vst3::IBStream* state) override;

    // IAudioProcessor
    vst3::tresult setBusArrangements(vst3::SpeakerArrangement* inputs, int32_t numIns,
                                     vst3::SpeakerArrangement* outputs, int32_t numOuts) override;
    vst3::tresult getBusArrangement(vst3::BusDirection dir, int32_t index,
                                    vst3::SpeakerArrangement& arr) override;
    vst3::tresult canProcessSampleSize(int32_t symbolicSampleSize) override;
    uint32_t getLatencySamples() override;
    vst3::tresult setupProcessing(vst3::ProcessSetup& setup) override;
    vst3::tresult setProcessing(vst3::TBool state) override;
    vst3::tresult process(vst3::ProcessData& data) override;
    uint32_t getTailSamples() override;

    // IProcessContextRequirements
    uint32_t getProcessContextRequirements() override;

    // IEditController
    vst3::tresult setComponentState(vst3::IBStream* state) override;
    vst3::tresult setControllerState(vst3::IBStream* state) override;
    vst3::tresult getControllerState(vst3::IBStream* state) override;
    int32_t getParameterCount() override;
    vst3::tresult getParameterInfo(int32_t paramIndex, vst3::ParameterInfo& info) override;
    vst3::tresult getParamStringByValue(vst3::ParamID id, vst3::ParamValue valueNormalized,
                                        vst3::String128 string) override;
    vst3::tresult getParamValueByString(vst3::ParamID id, vst3::TChar* string,
                                        vst3::ParamValue& valueNormalized) override;
    vst3::ParamValue normalizedParamToPlain(vst3::ParamID id,
                                            vst3::ParamValue valueNormalized) override;
    vst3::ParamValue plainParamToNormalized(vst3::ParamID id, vst3::ParamValue plainValue) override;
    vst3::ParamValue getParamNormalized(vst3::ParamID id) override;
    vst3::tresult setParamNormalized(vst3::ParamID id, vst3::ParamValue value) override;
    vst3::tresult setComponentHandler(vst3::IComponentHandler* handler) override;
    vst3::IPlugView* createView(vst3::FIDString name) override;

    // IUnitInfo
    int32_t getUnitCount() override;
    vst3::tresult getUnitInfo(int32_t unitIndex, vst3::UnitInfo& info) override;
    int32_t getProgramListCount() override;
    vst3::tresult getProgramListInfo(int32_t listIndex, vst3::ProgramListInfo& info) override;
    vst3::tresult getProgramName(vst3::ProgramListID listId, int32_t programIndex,
                                 vst3::String128 name) override;
    vst3::tresult getProgramInfo(vst3::ProgramListID listId, int32_t programIndex,
                                 vst3::CString attributeId,
                                 vst3::String128 attributeValue) override;
    vst3::tresult hasProgramPitchNames(vst3::ProgramListID listId, int32_t programIndex) override;
    vst3::tresult getProgramPitchName(vst3::ProgramListID listId, int32_t programIndex,
                                      int16_t midiPitch, vst3::String128 name) override;
    vst3::UnitID getSelectedUnit() override;
    vst3::tresult selectUnit(vst3::UnitID unitId) override;
    vst3::tresult getUnitByBus(vst3::MediaType type, vst3::BusDirection dir, int32_t busIndex,
                               int32_t channel, vst3::UnitID& unitId) override;
    vst3::tresult setUnitProgramData(int32_t listOrUnitId, int32_t programIndex,
                                     vst3::IBStream* data) override;

    // ITimerHandler: the host's run loop calls this every 20 ms.
    void onTimer() override;

    // True while OnIdle is driven by the component's own timer thread (no host run loop).
    bool UsesOwnIdleThread() const { return mIdleTimer.UsesOwnThread(); }

private:
    friend class IPlugVST3View;

    // HostNotifications: what the plug-in tells the host.
    void BeginEdit(int paramIdx) override;
    void PerformEdit(int paramIdx, double normalized) override;
    void EndEdit(int paramIdx) override;
    void LatencyChanged(int latencySamples) override;
    void ParamValuesChanged() override;

    // A call into the host, made once this thread's hold of the controller lock ends; only
    // while it holds the lock. A notice of the plug-in on a thread without the lock (an edit on
    // the audio thread, which may neither call the host nor lock nor allocate) is marked
    // instead, and the next idle tick tells it.
    void TellHost(std::function<void(vst3::IComponentHandler&)> call);
    // The marked parameters and restarts, announced by the idle tick.
    void TellDueChanges();

    bool ValidParam(vst3::ParamID id) const;
    bool Bypassed() const { return mBypass.load(std::memory_order_relaxed) != 0; }
    void SetBypass(double normalized) { mBypass.store(normalized >= 0.5 ? 1 : 0); }
    int CollectParameterChanges(vst3::IParameterChanges* changes);
    void RunIdle();
    vst3::IPlugView* MakeView();

    std::atomic<uint32_t> mRefCount{1};
    HostSide mHost;

    // Controller calls that change the object, idle ticks and the editor's callbacks run under
    // this lock, so OnIdle never overlaps them even when it runs on the component's own timer
    // thread; the host calls they make wait until the lock is released. The audio thread never
    // waits for it, and the conversions and queries a host makes from any thread never take it.
    Vst3ControllerLock mControllerLock;

    bool mInitialized = false;
    bool mHostIdentified = false;
    // Set once the host is known when it takes a stepped value as a whole number: parameters
    // of more than one step are then described as continuous. Read by getParameterInfo from
    // any thread.
    std::atomic<bool> mStepsAsContinuous{false};
    vst3::FUnknown* mContext = nullptr;
    vst3::IComponentHandler* mHandler = nullptr;

    // Calls onTimer from the host's run loop when the context offers one, else from a thread
    // of its own.
    Vst3IdleTimer mIdleTimer{*this, mControllerLock};

    // Audio configuration (changed only while inactive). Until a host asks for another
    // arrangement the buses have the plug-in's largest channel count, so a host that takes
    // the declared count as it is runs one instance on a track of up to that many channels.
    vst3::SpeakerArrangement mArrangement = vst3::kStereo;
    int mChannels = 2;
    bool mInputBusActive = true;
    bool mOutputBusActive = true;
    bool mSetupDone = false;
    std::atomic<bool> mActive{false};
    std::atomic<bool> mProcessing{false};

    // Double buffers for 32-bit hosts, sized by setupProcessing, and room for one change per
    // parameter queue of a block; nothing is allocated on the audio thread.
    FloatBlocks mFloatBlocks;
    std::vector<HostSide::ParamChange> mChanges;

    // Units: the root unit, then one per parameter group (unit id = group index + 1).
    vst3::UnitID mSelectedUnit = vst3::kRootUnitId;

    // The bypass switch (1 on), saved behind the state chunk. While it is on, the outputs are
    // the inputs and the plug-in's processing does not run, so nothing is measured; the block's
    // parameter changes still reach the plug-in. Written by the audio thread from the host's
    // parameter changes and by the controller calls.
    std::atomic<int32_t> mBypass{0};
    // One editor view at a time.
    bool mViewExists = false;
    std::atomic<bool> mLatencyRestartPending{false};
    // Set outside the controller lock, announced by the idle tick: a parameter whose value the
    // plug-in changed (one flag per parameter), a recall of many values, and values the host
    // set while another thread held the lock, which the editor is still to show.
    std::unique_ptr<std::atomic<bool>[]> mEditDue;
    std::atomic<bool> mValuesRestartPending{false};
    std::atomic<bool> mEditorValuesDue{false};
};

} // namespace iplug
