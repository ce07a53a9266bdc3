#pragma once

#include "host/host_buffers.h"
#include "host/plugin_host.h"
#include "host/vst3/component_handler.h"
#include "host/vst3/host_application.h"
#include "host/vst3/parameter_changes.h"
#include "host/vst3/run_loop.h"
#include "vst3/vst3_abi.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A VST3 host for one plug-in instance: loads the bundle through its module entry points and
// drives the instance through the VST3 interfaces only, as a DAW does. Its run loop keeps the
// audio clock, so the plug-in's idle timers run once per interval of audio played.
class Vst3Host final : public PluginHost {
public:
    Vst3Host();
    ~Vst3Host() override;
    Vst3Host(const Vst3Host&) = delete;
    Vst3Host& operator=(const Vst3Host&) = delete;

    // Loads the bundle (a "*.vst3" folder or the .so itself) and creates its effect class.
    bool Load(const std::string& path, std::string& error);

    const PluginInfo& Info() const override { return mInfo; }
    const std::vector<HostParam>& Params() const override { return mParams; }
    std::vector<std::string> GroupNames() const override;
    std::vector<std::string> BusLines() const override;

    double ToPlain(int paramIndex, double normalized) const override;
    double ToNormalized(int paramIndex, double plain) const override;
    bool TextToNormalized(int paramIndex, const std::string& text,
                          double& normalized) const override;
    std::string NormalizedToText(int paramIndex, double normalized) const override;
    double CurrentNormalized(int paramIndex) const override;
    void SetParam(int paramIndex, double normalized) override;

    bool Start(double sampleRate, int channels, int maxBlock, std::string& error) override;
    BlockInputs Inputs() override;
    void ProcessInputs(int frames) override;
    void AdvanceIdle(double seconds) override;
    void Stop() override;

    bool GetState(std::vector<uint8_t>& bytes, std::string& error) override;
    bool SetState(const std::vector<uint8_t>& bytes, std::string& error) override;
    void TakeEdits(std::vector<RecordedEdit>& edits) override;

    // The plug-in's editor view, asked for as a host asks (createView "editor"); nullptr when
    // the plug-in has none. The caller releases it.
    vst3::IPlugView* CreateEditorView();
    // The run loop that holds the plug-in's timers and watched descriptors. Whoever drives the
    // host decides when its time passes: AdvanceIdle moves it with the audio, a host with a
    // window moves it with the wall clock.
    vst3host::RunLoop& GetRunLoop() { return mRunLoop; }

protected:
    BlockInputs Outputs() override;
    int BusChannels() const override { return mChannels; }
    int MaxBlock() const override { return mMaxBlock; }

private:
    bool LoadModule(const std::string& path, std::string& error);
    bool CreateInstance(std::string& error);
    void ReadClassInfo(int32_t classIndex, const vst3::PClassInfo& info);
    void SyncControllerFromComponent();
    void ReadParameters();
    void Deactivate();
    void Unload();
    // Moves the component handler's value edits into the recorded edits, stamped now.
    void CollectHandlerEdits();
    int IndexOf(vst3::ParamID id) const;
    vst3::ParamID IdOf(int paramIndex) const { return mParams[static_cast<size_t>(paramIndex)].id; }

    vst3::ModuleExitProc mModuleExit = nullptr;
    vst3::IPluginFactory* mFactory = nullptr;
    vst3::IComponent* mComponent = nullptr;
    vst3::IAudioProcessor* mProcessor = nullptr;
    vst3::IEditController* mController = nullptr;
    bool mSeparateController = false;
    vst3::IUnitInfo* mUnits = nullptr;

    vst3host::RunLoop mRunLoop;
    vst3host::HostApplication mContext;
    vst3host::ComponentHandler mHandler;
    vst3host::ParameterChanges mInputChanges;
    vst3host::ParameterChanges mOutputChanges;

    PluginInfo mInfo;
    std::vector<HostParam> mParams;
    std::vector<std::pair<int32_t, std::string>> mUnitNames;
    std::vector<RecordedEdit> mEdits;

    bool mActive = false;
    bool mUse64 = true;
    int mChannels = 0;
    int mMaxBlock = 0;
    double mSampleRate = 0.0;
    int64_t mSamplePos = 0;
    HostBuffers mBuffers;
};
