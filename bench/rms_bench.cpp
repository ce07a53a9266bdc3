#include "engines/rms_meter.h"
#include "engines/weighting_filter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr double kRate = 48000.0;

// A second of a tone with a slow swell per channel, different on every channel.
std::vector<double> MakeRmsChannel(int channel, int64_t samples) {
    std::vector<double> x(static_cast<size_t>(samples));
    const double hz = 330.0 * (channel + 1);
    for (int64_t n = 0; n < samples; ++n) {
        const double t = static_cast<double>(n) / kRate;
        x[static_cast<size_t>(n)] =
            0.4 * std::sin(2.0 * 3.141592653589793 * hz * t) * (0.7 + 0.3 * std::sin(5.0 * t));
    }
    return x;
}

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
    IRMSMeter::ApplySettings(*m, IRMSMeter::kSum, 3000.0);
    IWeightingFilter bank[6];
    for (IWeightingFilter& f : bank)
        IWeightingFilter::Init(f, weighting, kRate);

    const int64_t samples = static_cast<int64_t>(kRate);
    std::vector<std::vector<double>> in;
    for (int c = 0; c < 6; ++c)
        in.push_back(c < channels ? MakeRmsChannel(c, samples) : std::vector<double>(samples, 0.0));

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
