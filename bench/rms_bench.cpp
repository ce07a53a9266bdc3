#include "bench/bench_signal.h"
#include "engines/channel_layout.h"
#include "engines/rms_meter.h"
#include "engines/weighting_filter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
constexpr int kRun = 256; // frames per engine call, as the plug-in's block processing runs them

// Samples per second through what the plug-in runs for the RMS type: the weighting banks of the
// selected channels and the engine (strips, peaks with true peak on, power and windows), a run of
// frames at a time. Arguments: the weighting type and 2 ("Stereo") or 6 ("6 Ch.") channels.
void BM_RmsMeter(benchmark::State& state) {
    const auto weighting = static_cast<int32_t>(state.range(0));
    const int channels = static_cast<int>(state.range(1));
    const int32_t config = channels == 6 ? IRMSMeter::kSixChannels : IRMSMeter::kStereo;
    const uint32_t selected = ChannelMask(kRmsChannelConfigs[config]);
    const int32_t weightingClass = RmsWeightingClass(weighting);
    const uint8_t loudness = weighting == IWeightingFilter::kLeqM ? 1 : 0;

    auto m = std::make_unique<IRMSMeter>();
    IRMSMeter::Init(*m, 10.0, 10000.0, kRate);
    IRMSMeter::ApplySettings(*m, IRMSMeter::kSum, 600.0); // the plug-in's defaults
    IWeightingFilter bank[6];
    for (IWeightingFilter& f : bank)
        IWeightingFilter::Init(f, weighting, kRate);

    const int samples = static_cast<int>(kRate);
    const auto in = MakeSixInputSignal(channels, samples, kRate);
    std::vector<std::vector<double>> weighted(6, std::vector<double>(kRun));
    double* weightedPtr[6];
    for (int c = 0; c < 6; ++c)
        weightedPtr[c] = weighted[static_cast<size_t>(c)].data();

    for (auto _ : state) {
        for (int start = 0; start < samples; start += kRun) {
            const int frames = std::min(kRun, samples - start);
            const double* run[6];
            for (int c = 0; c < 6; ++c)
                run[c] = in[static_cast<size_t>(c)].data() + start;
            IWeightingFilter::ProcessFrames(bank, selected, run, weightedPtr, frames);
            IRMSMeter::ProcessFrames(*m, run, weightedPtr, frames, config, weightingClass, loudness,
                                     1.0, 1);
        }
        benchmark::DoNotOptimize(IRMSMeter::GetRMS(*m));
    }
    state.SetItemsProcessed(state.iterations() * samples); // samples/s
}

} // namespace

BENCHMARK(BM_RmsMeter)
    ->ArgNames({"weighting", "channels"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {2, 6}})
    ->Unit(benchmark::kMillisecond);
