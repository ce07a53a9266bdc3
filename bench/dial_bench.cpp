#include "bench/bench_signal.h"
#include "engines/dial_meter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
constexpr int kRun = 256; // frames per engine call, as the plug-in's block processing runs them

// Samples per second through the engine's run-of-frames entry (peaks with true peak on, then
// loudness), as the plug-in feeds it; the speech detector runs once per 4800 samples.
void RunDialMeter(benchmark::State& state, int32_t layout, int channels) {
    auto m = std::make_unique<IDIALMeter>();
    IDIALMeter::Init(*m, kRate, 10000.0);
    const int samples = static_cast<int>(kRate);
    const auto in = MakeSixInputSignal(channels, samples, kRate);
    for (auto _ : state) {
        for (int start = 0; start < samples; start += kRun) {
            const double* run[6];
            for (int c = 0; c < 6; ++c)
                run[c] = in[static_cast<size_t>(c)].data() + start;
            IDIALMeter::ProcessFrames(*m, run, std::min(kRun, samples - start), layout, 1, 1);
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
