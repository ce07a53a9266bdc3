#pragma once

// The one door through which format code (VST3, VST2) drives a plug-in. It owns the plug-in,
// checks the order of the host's calls and their arguments, and answers a bad call with an
// error result; the plug-in never sees a call it cannot handle.
//
// Call order: SetHostName once (identifies the host, then every parameter gets OnParamChange
// with the reset source) -> SetupProcessing while inactive -> SetActive(true) -> ProcessBlock
// any number of times -> SetActive(false). State, parameter queries, the idle tick and the
// editor calls are accepted at any time after construction.

#include <memory>
#include <string>
#include <vector>

#include "framework/iplug_api_base.h"

namespace iplug {

class HostSide {
public:
    enum EResult {
        kOk = 0,
        kErrBadArgument = -1, // the call's arguments are out of range or missing
        kErrWrongState = -2,  // the call comes out of order
        kErrRefused = -3,     // the plug-in declined (unreadable state, no editor)
    };

    // A host parameter change queued for the block (normalised value, 0 .. 1).
    struct ParamChange {
        int paramIdx = 0;
        double normalized = 0.0;
        int sampleOffset = 0;
    };

    struct ProcessData {
        double** inputs = nullptr;  // nInChans arrays of nFrames samples
        double** outputs = nullptr; // nOutChans arrays; may be the input arrays (in place)
        int nFrames = 0;
        int nInChans = 0;
        int nOutChans = 0;
        ITimeInfo timeInfo;
        const ParamChange* changes = nullptr; // applied in order before the audio
        int nChanges = 0;
    };

    explicit HostSide(std::unique_ptr<IPlugAPIBase> plug);
    ~HostSide();
    HostSide(const HostSide&) = delete;
    HostSide& operator=(const HostSide&) = delete;

    // The format's sink for the plug-in's notices; nullptr detaches it. Not owned.
    void SetNotifications(HostNotifications* notifications);

    IPlugAPIBase& Plug() { return *mPlug; }
    const IPlugAPIBase& Plug() const { return *mPlug; }
    const Config& GetConfig() const { return mPlug->GetConfig(); }

    // Parameter list.
    int NParams() const { return mPlug->NParams(); }
    const IParam* GetParam(int idx) const { return mPlug->GetParam(idx); }
    // Distinct non-empty group names in order of first use; a parameter's group index is
    // -1 for an empty group name.
    int NParamGroups() const { return static_cast<int>(mGroups.size()); }
    const char* GetParamGroupName(int groupIdx) const;
    int GetParamGroupIdx(int paramIdx) const;
    int GetParamNormalized(int paramIdx, double& normalized) const;
    // Text for a normalised value of a parameter, and back.
    int GetParamDisplay(int paramIdx, double normalized, std::string& text) const;
    int GetParamNormalizedFromText(int paramIdx, const char* text, double& normalized) const;
    // A value set by the host outside the audio road (the edit controller): stored and, with
    // toEditor, handed to the editor's controls; OnParamChange comes with the processing.
    int SetParamNormalizedFromController(int paramIdx, double normalized, bool toEditor = true);

    // Host identification and the reset of every parameter; accepted once.
    int SetHostName(const char* productName);
    bool IsInitialized() const { return mInitialized; }

    // Sample rate (kMinSampleRate .. kMaxSampleRate) and the largest block (above 0); then
    // OnReset. Only while inactive.
    static constexpr double kMinSampleRate = 1.0;
    static constexpr double kMaxSampleRate = 768000.0;
    static bool AcceptsSampleRate(double sampleRate) {
        return sampleRate >= kMinSampleRate && sampleRate <= kMaxSampleRate;
    }
    int SetupProcessing(double sampleRate, int maxBlockSize);
    int SetActive(bool active);
    bool IsActive() const { return mActive; }
    // Applies the block's parameter changes (each shown in the editor, then OnParamChange with
    // the host source), then runs ProcessBlock with the connected channel counts and time
    // information. A change with a bad index or value is skipped and the result is
    // kErrBadArgument after the block has been processed.
    int ProcessBlock(const ProcessData& data);
    // Applies host parameter changes outside a block (each OnParamChange with the host
    // source), for a format whose host sets values while nothing is processed. A change with a
    // bad index or value is skipped and the result is kErrBadArgument.
    int ApplyParamChanges(const ParamChange* changes, int nChanges);

    // State chunk save and restore. SetState reads from position 0; it succeeds when the
    // plug-in applied a state (it recalled its parameters with the preset-recall source, as a
    // state reader does once it has), and then the controls and the host get every value. A
    // state the plug-in did not apply is refused and the host hears nothing. endPos, when
    // given, receives the position after the plug-in's state (what follows belongs to the
    // format); applied, when given, tells whether the plug-in applied it.
    int GetState(IByteChunk& chunk) const;
    int SetState(const IByteChunk& chunk, int* endPos = nullptr, bool* applied = nullptr);

    // Preset slots.
    int NPresets() const { return mPlug->NPresets(); }
    int RestorePreset(int idx);

    // The 20 ms idle tick, on the thread that created the plug-in.
    void OnIdleTick();

    // Editor. MakeGraphics creates the graphics context (nullptr without an editor); the
    // format opens its window and then calls OpenEditor, which makes the context the open
    // editor's, runs the plug-in's layout on it and calls OnUIOpen. CloseEditor calls
    // OnUIClose and forgets the context (the format deletes it); the same context may be
    // opened again.
    bool HasUI() const { return mPlug->HasUI(); }
    igraphics::IGraphics* MakeGraphics();
    int OpenEditor(igraphics::IGraphics* ui, IEditorView* view);
    int CloseEditor();
    bool IsEditorOpen() const { return mPlug->GetUI() != nullptr; }

    int GetLatency() const { return mPlug->GetLatency(); }

private:
    std::unique_ptr<IPlugAPIBase> mPlug;
    std::vector<std::string> mGroups;
    std::vector<int> mParamGroup;
    bool mInitialized = false;
    bool mSetUp = false;
    bool mActive = false;
};

} // namespace iplug
