#include "bench/bench_signal.h"
#include "engines/rms_meter.h"
#include "engines/weighting_filter.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr double kRate = 48000.0;

// Samples per second through what the plug-in runs per sample for the RMS type: the strips, the
// peaks with true peak on, the six weighting banks and the engine. Arguments: the weighting type
// and 2 ("Stereo") or 6 ("6 Ch.") channels.
void BM_RmsMeter(benchmark::State& state) {
    const auto weighting = static_cast<int32_t>(state.range(0));
    const int channels = static_cast<int>(state.range(1));
    const int32_t config = channels == 6 ? IRMSMeter::kSixChannels : IRMSMeter::kStereo;
    const int32_t weightingClass = RmsWeightingClass(weighting);
    const uint8_t loudness = weighting == IWeightingFilter::kLeqM ? 1 : 0;

    auto m = std::make_unique<IRMSMeter>();
    IRMSMeter::Init(*m, 10.0, 10000.0, kRate);
    IRMSMeter::ApplySettings(*m, IRMSMeter::kSum, 600.0); // the plug-in's defaults
    IWeightingFilter bank[6];
    for (IWeightingFilter& f : bank)
        IWeightingFilter::Init(f, weighting, kRate);

    const int64_t samples = static_cast<int64_t>(kRate);
    const auto in = MakeSixInputSignal(channels, static_cast<int>(samples), kRate);

    for (auto _ : state) {
        for (size_t n = 0; n < static_cast<size_t>(samples); ++n) {
            const double x0 = in[0][n], x1 = in[1][n], x2 = in[2][n];
            const double x3 = in[3][n], x4 = in[4][n], x5 = in[5][n];
            IRMSMeter::ProcessBallistics(*m, x0, x1, x2, x3, x4, x5, config);
            IRMSMeter::ProcessPeak(*m, x0, x1, x2, x3, x4, x5, 1.0, config);
            IRMSMeter::Process(
                *m, IWeightingFilter::Process(bank[0], x0), IWeightingFilter::Process(bank[1], x1),
                IWeightingFilter::Process(bank[2], x2), IWeightingFilter::Process(bank[3], x3),
                IWeightingFilter::Process(bank[4], x4), IWeightingFilter::Process(bank[5], x5),
                config, weightingClass, loudness);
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
