// The plug-in's block processing with the EBU type, fed like a host would, against the same
// signal as the engine cases. Built when the plug-in library is part of the build.
#if defined(NIVOLUX_BENCH_WITH_CORE)

#include "bench/bench_signal.h"
#include "core/nivolux5nogpu.h"
#include "core/param_ids.h"
#include "framework/host_side.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

// Times the whole plug-in behind a minimal host: it is constructed, set up and activated, then fed
// ten seconds of signal per iteration in blocks of 512 frames. The settings travel as parameter
// changes with the first block, so they take the same route as a host's automation. After the loop
// the loudness figures are read from the plug-in's engine, and the host is deactivated last.
constexpr double kRate = 48000.0;
constexpr int kFrames = 48000 * 10;
constexpr int kHostBlock = 512;

std::vector<std::vector<double>> MakeSignal(int channels) {
    return MakeProgrammeSignal(channels, kFrames, kRate);
}

// Args: channels (2 or 6), true peak (0 or 1).
void BM_EbuProcessBlock(benchmark::State& state) {
    const int channels = static_cast<int>(state.range(0));
    const bool truePeak = state.range(1) != 0;
    // The plug-in creates its data folder on construction; keep it out of the user's home.
    const std::filesystem::path data = std::filesystem::temp_directory_path() / "nivolux-bench";
    std::filesystem::create_directories(data);
    // Has to come before the plug-in is constructed; the final 1 replaces a value already set in
    // the environment.
    setenv("XDG_DATA_HOME", data.c_str(), 1);

    // The host takes ownership of the plug-in, which is reached again through host.Plug() after
    // the loop.
    iplug::HostSide host(std::make_unique<Nivolux5nogpu>(iplug::InstanceInfo{}));
    host.SetHostName("bench");
    host.SetupProcessing(kRate, kHostBlock);
    host.SetActive(true);

    const auto signal = MakeSignal(channels);
    // One block per channel is enough, as each call writes over the previous output. The vectors
    // must not be resized later, because outPtr keeps pointers into them.
    std::vector<std::vector<double>> out(static_cast<size_t>(channels),
                                         std::vector<double>(kHostBlock));
    std::vector<double*> in(static_cast<size_t>(channels));
    std::vector<double*> outPtr(static_cast<size_t>(channels));
    for (int c = 0; c < channels; ++c)
        outPtr[c] = out[c].data();

    // Changes carry normalized values, so each plain value is converted by its own parameter
    // first. The channel setting is 1 for stereo and 4 for six channels.
    const iplug::HostSide::ParamChange settings[] = {
        {kType, host.GetParam(kType)->ToNormalized(1.0), 0},
        {kEBUChannelConfig, host.GetParam(kEBUChannelConfig)->ToNormalized(channels == 2 ? 1 : 4),
         0},
        {kTruePeak, host.GetParam(kTruePeak)->ToNormalized(truePeak ? 1.0 : 0.0), 0},
    };
    // Lives outside the timing loop, so the changes are sent once per benchmark call and not once
    // per pass.
    bool first = true;
    for (auto _ : state) {
        for (int start = 0; start < kFrames; start += kHostBlock) {
            iplug::HostSide::ProcessData data;
            // The host interface wants pointers to non-const samples, hence the cast; start moves
            // them to the current block.
            for (int c = 0; c < channels; ++c)
                in[c] = const_cast<double*>(signal[c].data()) + start;
            data.inputs = in.data();
            data.outputs = outPtr.data();
            // The last block of a pass is shorter: 480000 - 937 * 512 = 256 frames.
            data.nFrames = std::min(kHostBlock, kFrames - start);
            data.nInChans = channels;
            data.nOutChans = channels;
            data.timeInfo.mTransportIsRunning = true;
            // data is built anew for every block, so blocks after the first carry no changes.
            if (first) {
                data.changes = settings;
                data.nChanges = 3;
                first = false;
            }
            host.ProcessBlock(data);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    const auto& plug = static_cast<const Nivolux5nogpu&>(host.Plug());
    Nivolux5nogpu::EngineReader reader(plug);
    // The reader gives null when there is no such engine to read; the counters are then left out
    // of the report.
    if (const IEBUMeter* ebu = reader.EBU()) {
        state.counters["I_LUFS"] = ebu->integrator.integratedLevel.load();
        state.counters["TP_dB"] = GetTruePeakMax(*ebu);
    }
    host.SetActive(false);
}
BENCHMARK(BM_EbuProcessBlock)
    ->ArgNames({"ch", "tp"})
    ->ArgsProduct({{2, 6}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

} // namespace

#endif
