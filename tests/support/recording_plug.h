#pragma once

// A plug-in that records the framework calls it gets, for the tests of the format layers;
// recording never allocates. Each test gives it its configuration and parameters.

#include <array>
#include <atomic>
#include <string>
#include <thread>

#include "framework/iplug_api_base.h"

namespace testsupport {

class RecordingPlug : public iplug::IPlugAPIBase {
public:
    static constexpr int kRecordCapacity = 512;

    RecordingPlug(const iplug::Config& config, iplug::EAPI api)
        : IPlugAPIBase(config, iplug::InstanceInfo{}, api) {}

    struct Change {
        int index;
        int source;
        int blocksBefore;
        double value;
    };

    // OnParamChange calls of one parameter from one source.
    int ChangesOf(int index, int source) const {
        int n = 0;
        for (int i = 0; i < nChanges.load(); ++i)
            n += changes[static_cast<size_t>(i)].index == index &&
                 changes[static_cast<size_t>(i)].source == source;
        return n;
    }

    std::array<Change, kRecordCapacity> changes{};
    std::atomic<int> nChanges{0};
    std::atomic<int> blocks{0};
    std::atomic<int> idleTicks{0};
    std::atomic<std::thread::id> idleThread{};
    std::atomic<bool> idleOverlap{false};
    std::atomic<bool> inIdle{false};
    // The next OnIdle sends one edit of parameter 0 (0.25) between begin and end.
    std::atomic<bool> sendOutputEdit{false};
    // The next block sets parameter 0 to 0.75 and sends the edit, on the audio thread.
    std::atomic<bool> sendEditInBlock{false};
    // OnIdle calls made on the thread that created the plug-in.
    std::thread::id creator = std::this_thread::get_id();
    std::atomic<int> idleOnCreator{0};
    std::string hostName;
    int latencyOnReset = 0;
    double lastTempo = 0.0;
    bool lastPlaying = false;
    int lastIns = -1;
    int lastOuts = -1;
    int lastFrames = 0;

protected:
    void OnParamChange(int idx, int source, int /*sampleOffset*/) override {
        const int n = nChanges.load();
        if (n < kRecordCapacity) {
            changes[static_cast<size_t>(n)] = {idx, source, blocks.load(),
                                               GetParam(idx) ? GetParam(idx)->Value() : 0.0};
            nChanges.store(n + 1);
        }
    }
    // Every host is taken for Ardour.
    int IdentifyHost(const char* productName) override {
        hostName = productName;
        return 28;
    }
    void OnReset() override { SetLatency(latencyOnReset); }
    void ProcessBlock(double** inputs, double** outputs, int nFrames) override {
        lastTempo = GetTempo();
        lastPlaying = GetTransportIsRunning();
        lastIns = NInChansConnected();
        lastOuts = NOutChansConnected();
        lastFrames = nFrames;
        if (sendEditInBlock.exchange(false)) {
            GetParam(0)->SetNormalized(0.75);
            InformHostOfParamChange(0, 0.75);
        }
        // Writes only the first output channel, at half the input.
        if (lastIns > 0 && lastOuts > 0)
            for (int i = 0; i < nFrames; ++i)
                outputs[0][i] = 0.5 * inputs[0][i];
        ++blocks;
    }
    void OnIdle() override {
        if (inIdle.exchange(true))
            idleOverlap.store(true);
        idleThread.store(std::this_thread::get_id());
        if (sendOutputEdit.exchange(false)) {
            BeginInformHostOfParamChange(0);
            InformHostOfParamChange(0, 0.25);
            EndInformHostOfParamChange(0);
        }
        ++idleTicks;
        if (std::this_thread::get_id() == creator)
            ++idleOnCreator;
        inIdle.store(false);
    }
};

} // namespace testsupport
