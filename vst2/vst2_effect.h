#pragma once

// The VST2 effect of one plug-in instance: the effect record the host holds, its dispatcher,
// parameter, processing and editor entries, owning the plug-in and driving it through
// iplug::HostSide.
//
// Threads: the host calls the dispatcher from its user-interface threads (Ardour: the editor
// operations from an event-loop thread of its own), setParameter from any thread, and the
// processing entries from its audio thread. Every dispatcher call that changes the instance
// runs under one lock, which the idle ticks take too; the audio path takes it only to start
// processing the host never started. Only the thread that opened the editor touches it.

#include "framework/float_blocks.h"
#include "framework/host_side.h"
#include "framework/ibyte_chunk.h"
#include "vst2/vst2_abi.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace iplug {

namespace igraphics {
class IGraphics;
class IGraphicsWin;
} // namespace igraphics

class IPlugVST2Effect final : private HostNotifications {
public:
    static constexpr int kMaxChannels = 6;
    static constexpr int kIdleIntervalMs = 20;
    // A host that gave no idle time for this long has stopped giving it.
    static constexpr int kHostIdleHoldMs = 1000;
    // The largest block when the host never gives one; longer blocks are taken in parts.
    static constexpr int kDefaultBlockSize = 1024;
    // A state larger than this is not ours.
    static constexpr intptr_t kMaxStateBytes = 64 * 1024 * 1024;

    // Takes ownership of the plug-in, fills the record and identifies the host through the
    // callback (which may be null).
    IPlugVST2Effect(std::unique_ptr<IPlugAPIBase> plug, vst2::HostCallback hostCallback);
    ~IPlugVST2Effect();
    IPlugVST2Effect(const IPlugVST2Effect&) = delete;
    IPlugVST2Effect& operator=(const IPlugVST2Effect&) = delete;

    vst2::AEffect* GetAEffect() { return &mEffect; }
    HostSide& Host() { return mHost; }

private:
    // The record's entries; each finds the instance through the record.
    static intptr_t DispatcherEntry(vst2::AEffect* effect, int32_t opcode, int32_t index,
                                    intptr_t value, void* ptr, float opt);
    static void ProcessEntry(vst2::AEffect* effect, float** inputs, float** outputs,
                             int32_t frames);
    static void ProcessReplacingEntry(vst2::AEffect* effect, float** inputs, float** outputs,
                                      int32_t frames);
    static void ProcessDoubleReplacingEntry(vst2::AEffect* effect, double** inputs,
                                            double** outputs, int32_t frames);
    static void SetParameterEntry(vst2::AEffect* effect, int32_t index, float value);
    static float GetParameterEntry(vst2::AEffect* effect, int32_t index);

    intptr_t Dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
    intptr_t CallHost(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.f);
    void IdentifyHost();

    // Parameters and texts.
    bool ValidParam(int32_t index) const { return index >= 0 && index < mHost.NParams(); }
    intptr_t ParamText(int32_t opcode, int32_t index, char* text) const;
    intptr_t ParamProperties(int32_t index, vst2::VstParameterProperties* props) const;
    intptr_t TextToParam(int32_t index, const char* text);
    // The host's value, stored at once; OnParamChange follows (see the definition).
    void SetParameter(int32_t index, double normalized);
    intptr_t AnswerParamQuery(vst2::VendorParamQuery* query);
    float GetParameter(int32_t index) const;

    // Programs and state.
    intptr_t SetProgram(intptr_t program);
    intptr_t GetChunk(void** data);
    intptr_t SetChunk(intptr_t size, const void* data);

    // Audio (vst2_audio.cpp).
    void SetSampleRate(float sampleRate);
    void SetBlockSize(intptr_t blockSize);
    // The rate last given is one the plug-in refuses.
    bool RateRefused() const;
    bool Resume();
    void Suspend();
    bool StartedForBlock();
    intptr_t SetSpeakerArrangement(const vst2::VstSpeakerArrangement* inputs,
                                   const vst2::VstSpeakerArrangement* outputs);
    intptr_t GetSpeakerArrangement(vst2::VstSpeakerArrangement** inputs,
                                   vst2::VstSpeakerArrangement** outputs);
    intptr_t PinProperties(bool input, int32_t pin, vst2::VstPinProperties* props) const;
    int CollectHostChanges(std::vector<HostSide::ParamChange>& changes);
    void ReadTimeInfo(ITimeInfo& time);
    // Starts a block: the host's changes since the last one and its time information. False
    // when there is nothing more to process.
    bool BeginBlock(HostSide::ProcessData& block, int32_t frames);
    // At a rate the plug-in refuses, the audio goes through unchanged and nothing is measured;
    // true when the block was handled so.
    template <typename Sample>
    bool PassedThrough(Sample** inputs, Sample** outputs, int32_t frames, bool accumulate);
    void ProcessFloat(float** inputs, float** outputs, int32_t frames, bool accumulate);
    void ProcessDouble(double** inputs, double** outputs, int32_t frames);

    // Editor and idle timer (vst2_editor.cpp).
    intptr_t EditGetRect(vst2::ERect** rect);
    intptr_t EditOpen(void* parent);
    intptr_t EditClose();
    void EditorResized(int width, int height);
    // Who drives OnIdle: the timer thread, the host's effIdle calls, or the host's
    // effEditIdle calls while the editor is open.
    enum class IdleSource { kTimer, kHostIdle, kEditor };
    void IdleTick(IdleSource source);
    void NoteHostIdle();
    bool HostGivesIdle() const;
    void StartIdleThread();
    void StopIdleThread();

    // HostNotifications: what the plug-in tells the host.
    void BeginEdit(int paramIdx) override;
    void PerformEdit(int paramIdx, double normalized) override;
    void EndEdit(int paramIdx) override;
    void LatencyChanged(int latencySamples) override;
    void ParamValuesChanged() override;

    vst2::AEffect mEffect{};
    vst2::HostCallback mHostCallback;
    HostSide mHost;

    // Taken by every dispatcher call that changes the instance and by the idle ticks.
    // Recursive: the host may call the dispatcher again from inside a callback of ours.
    std::recursive_mutex mMutex;

    // Processing set-up, from the host's opcodes in any order; taken over when processing
    // starts. The interface cannot refuse a rate: one the plug-in refuses is kept, and the audio
    // thread passes the audio through until the host gives another.
    std::atomic<double> mSampleRate{44100.0};
    int mBlockSize = 0;
    int mChannels = kMaxChannels;
    std::atomic<bool> mActive{false};
    // Double buffers for float blocks, sized when processing starts.
    FloatBlocks mFloatBlocks;
    // Host parameter changes waiting for OnParamChange: one flag per parameter, and room
    // for one change per parameter for the audio thread and for the idle tick each.
    std::unique_ptr<std::atomic<bool>[]> mHostChangePending;
    std::vector<HostSide::ParamChange> mBlockChanges;
    std::vector<HostSide::ParamChange> mIdleChanges;
    std::atomic<bool> mIOChangedPending{false};
    // When the host last gave idle time with effIdle (steady clock, ns; 0 never). While it
    // keeps giving it, the timer thread leaves OnIdle to it.
    std::atomic<int64_t> mHostIdleNs{0};

    // Handed to the host and kept until the next call or close.
    IByteChunk mChunk;
    vst2::ERect mRect{};
    vst2::VstSpeakerArrangement mInputArrangement{};
    vst2::VstSpeakerArrangement mOutputArrangement{};

    std::unique_ptr<igraphics::IGraphicsWin> mUI;

    std::thread mIdleThread;
    std::mutex mIdleThreadMutex;
    std::condition_variable mIdleThreadWake;
    bool mIdleThreadStop = false;
};

} // namespace iplug
