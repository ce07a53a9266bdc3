#include "engines/dial_meter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr double kRate = 48000.0;

// A second of varied material per channel, so the filters and the detector see real work.
std::vector<double> MakeChannel(int channel, int64_t samples) {
    std::vector<double> x(static_cast<size_t>(samples));
    const double hz = 220.0 * (channel + 1);
    for (int64_t n = 0; n < samples; ++n) {
        const double t = static_cast<double>(n) / kRate;
        x[static_cast<size_t>(n)] =
            0.3 * std::sin(2.0 * 3.141592653589793 * hz * t) * (0.6 + 0.4 * std::sin(7.0 * t));
    }
    return x;
}

// Samples per second through the engine's per-sample pair (peaks with true peak on, then
// loudness), as the plug-in feeds it; the speech detector runs once per 4800 samples.
void RunDialMeter(benchmark::State& state, int32_t layout, int channels) {
    auto m = std::make_unique<IDIALMeter>();
    IDIALMeter::Init(*m, kRate, 10000.0);
    const int64_t samples = static_cast<int64_t>(kRate);
    std::vector<std::vector<double>> in;
    for (int c = 0; c < 6; ++c)
        in.push_back(c < channels ? MakeChannel(c, samples) : std::vector<double>(samples, 0.0));
    for (auto _ : state) {
        for (size_t n = 0; n < static_cast<size_t>(samples); ++n) {
            IDIALMeter::ProcessPeak(*m, in[0][n], in[1][n], in[2][n], in[3][n], in[4][n], in[5][n],
                                    layout, 1);
            IDIALMeter::Process(*m, in[0][n], in[1][n], in[2][n], in[3][n], in[4][n], in[5][n],
                                layout, 1);
        }
        benchmark::DoNotOptimize(IDIALMeter::GetIntegrated(*m));
    }
    state.SetItemsProcessed(state.iterations() * samples); // samples/s
}

void BM_DialMeterStereo48k(benchmark::State& state) { RunDialMeter(state, 1, 2); }
void BM_DialMeter51At48k(benchmark::State& state) { RunDialMeter(state, 4, 6); }

} // namespace

BENCHMARK(BM_DialMeterStereo48k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DialMeter51At48k)->Unit(benchmark::kMillisecond);
