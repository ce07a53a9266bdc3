#include "bench/bench_signal.h"
#include "engines/dial_meter.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr double kRate = 48000.0;

// Samples per second through the engine's per-sample pair (peaks with true peak on, then
// loudness), as the plug-in feeds it; the speech detector runs once per 4800 samples.
void RunDialMeter(benchmark::State& state, int32_t layout, int channels) {
    auto m = std::make_unique<IDIALMeter>();
    IDIALMeter::Init(*m, kRate, 10000.0);
    const int64_t samples = static_cast<int64_t>(kRate);
    const auto in = MakeSixInputSignal(channels, static_cast<int>(samples), kRate);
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
