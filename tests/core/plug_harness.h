#pragma once

// Drives a Nivolux5nogpu through the host door as a format would, with the data folder in a
// private temporary folder so tests never touch the user's files.

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/nivolux5nogpu.h"
#include "framework/host_side.h"

class PrivateDataFolder : public ::testing::Environment {
public:
    void SetUp() override {
        char pattern[] = "/tmp/nivolux-core-test-XXXXXX";
        const char* dir = mkdtemp(pattern);
        ASSERT_NE(dir, nullptr);
        mDir = dir;
        setenv("XDG_DATA_HOME", mDir.c_str(), 1);
    }
    void TearDown() override {
        const std::string command = "rm -rf '" + mDir + "'";
        (void)std::system(command.c_str());
    }

private:
    std::string mDir;
};

inline ::testing::Environment* const kPrivateDataFolder =
    ::testing::AddGlobalTestEnvironment(new PrivateDataFolder);

// Records what the plug-in tells the host.
class RecordingHost : public iplug::HostNotifications {
public:
    struct Edit {
        char kind; // 'b' begin, 'p' perform, 'e' end
        int paramIdx;
        double normalized;
    };
    std::vector<Edit> edits;
    std::vector<int> latencies;
    void BeginEdit(int idx) override { edits.push_back({'b', idx, 0.0}); }
    void PerformEdit(int idx, double n) override { edits.push_back({'p', idx, n}); }
    void EndEdit(int idx) override { edits.push_back({'e', idx, 0.0}); }
    void LatencyChanged(int samples) override { latencies.push_back(samples); }
};

// n samples of a 1 kHz sine per channel.
inline std::vector<std::vector<double>> Sine(int channels, int n, double amplitude,
                                             double sampleRate = 48000.0) {
    std::vector<std::vector<double>> audio(static_cast<size_t>(channels),
                                           std::vector<double>(static_cast<size_t>(n)));
    for (auto& c : audio)
        for (int i = 0; i < n; ++i)
            c[static_cast<size_t>(i)] = amplitude * std::sin(2.0 * M_PI * 1000.0 * i / sampleRate);
    return audio;
}

struct PlugHarness {
    explicit PlugHarness(const char* hostName = "Test Host", double sampleRate = 48000.0,
                         int maxBlock = 512)
        : host(std::make_unique<Nivolux5nogpu>(iplug::InstanceInfo{})) {
        host.SetNotifications(&notices);
        host.SetHostName(hostName);
        host.SetupProcessing(sampleRate, maxBlock);
        host.SetActive(true);
    }

    Nivolux5nogpu& plug() { return static_cast<Nivolux5nogpu&>(host.Plug()); }
    double Value(int idx) { return host.Plug().GetParam(idx)->Value(); }

    // Sets a parameter as the host does: queued with the next block.
    void SetFromHost(int idx, double plainValue) {
        const iplug::IParam* p = host.GetParam(idx);
        pending.push_back({idx, p->ToNormalized(plainValue), 0});
    }

    // One block of channels (in place when out is null), with the queued host changes.
    int Process(std::vector<std::vector<double>>& in, std::vector<std::vector<double>>* out,
                const iplug::ITimeInfo& time = iplug::ITimeInfo{}) {
        std::vector<double*> inPtrs;
        std::vector<double*> outPtrs;
        for (auto& c : in)
            inPtrs.push_back(c.data());
        for (auto& c : out ? *out : in)
            outPtrs.push_back(c.data());
        iplug::HostSide::ProcessData data;
        data.inputs = inPtrs.data();
        data.outputs = outPtrs.data();
        data.nFrames = in.empty() ? 0 : static_cast<int>(in[0].size());
        data.nInChans = static_cast<int>(inPtrs.size());
        data.nOutChans = static_cast<int>(outPtrs.size());
        data.timeInfo = time;
        data.changes = pending.data();
        data.nChanges = static_cast<int>(pending.size());
        const int result = host.ProcessBlock(data);
        pending.clear();
        return result;
    }

    // Applies the queued host changes with an empty stereo block.
    void Flush() {
        std::vector<std::vector<double>> none(2);
        Process(none, nullptr);
    }

    RecordingHost notices;
    iplug::HostSide host;
    std::vector<iplug::HostSide::ParamChange> pending;
};
