#pragma once

#include "host/host_buffers.h"
#include "host/plugin_host.h"
#include "host/vst2/callback_host.h"
#include "vst2/vst2_abi.h"

#include <cstdint>
#include <string>
#include <vector>

// A VST2 host for one plug-in instance: loads the library through its entry point and drives
// the instance through the effect record only, as a DAW does. It keeps the audio clock and
// gives the plug-in its idle time with effIdle, once per 20 ms of audio played, as the VST3
// host's run loop does.
//
// The VST2 interface carries values as floats and knows no plain ranges; plug-ins of ours
// answer a vendor-specific query with both in double precision, which this host uses when it
// is answered. Other plug-ins get their values as the interface carries them, plain being
// normalised.
class Vst2Host final : public PluginHost {
public:
    Vst2Host();
    ~Vst2Host() override;
    Vst2Host(const Vst2Host&) = delete;
    Vst2Host& operator=(const Vst2Host&) = delete;

    // Loads the library (a ".so" with VSTPluginMain or main) and makes one instance.
    bool Load(const std::string& path, std::string& error);

    const PluginInfo& Info() const override { return mInfo; }
    const std::vector<HostParam>& Params() const override { return mParams; }
    std::vector<std::string> GroupNames() const override { return {}; }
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

protected:
    BlockInputs Outputs() override;
    int BusChannels() const override { return mChannels; }
    int MaxBlock() const override { return mMaxBlock; }

private:
    intptr_t Dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.f) const;
    // Our plug-ins' double-precision query; false when the plug-in does not answer it.
    bool Query(vst2::VendorParamQuery& query) const;
    std::string ParamText(int32_t opcode, int32_t index) const;
    void ReadInfo();
    void ReadParameters();
    // Moves the plug-in's parameter edits into the recorded edits, stamped now.
    void CollectEdits();
    void Unload();

    vst2host::CallbackHost mCallbacks;
    vst2::AEffect* mEffect = nullptr;
    bool mExact = false; // the plug-in answers the vendor-specific query
    bool mUse64 = false;
    bool mActive = false;

    PluginInfo mInfo;
    std::vector<HostParam> mParams;
    std::vector<RecordedEdit> mEdits;

    int mChannels = 0;
    int mMaxBlock = 0;
    double mSampleRate = 0.0;
    int64_t mSamplePos = 0;
    double mNowSec = 0.0;
    double mNextIdleSec = 0.0;
    HostBuffers mBuffers;
};
