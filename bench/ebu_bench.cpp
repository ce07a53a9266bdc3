// EBU loudness engine against libebur128 on the same 48 kHz signal, stereo and 5.1.
#include "bench/bench_signal.h"
#include "engines/ebu_meter.h"

#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Times the loudness engine and libebur128 over the same ten seconds of signal, built once per
// channel count and shared by the cases. Each benchmark cuts the signal into host-sized blocks,
// and the engine takes them either frame by frame or as whole runs. Work per iteration is counted
// in frames, so the rates of both sides compare directly. The loudness figures go out as counters
// beside the timings, to show that both sides measured alike.
constexpr double kRate = 48000.0;
constexpr int kSeconds = 10;
// 480000 frames, which is 937 blocks of 512 and a last one of 256. Ten seconds end before the
// signal's first level step at 15 s, so the level gain stays at 0 dB.
constexpr int kFrames = static_cast<int>(kRate) * kSeconds;
constexpr int kHostBlock = 512; // frames per host call, as a DAW would deliver them

// The shared programme signal, planar for our engine and interleaved for libebur128.
struct Signal {
    int channels = 0;
    std::vector<std::vector<double>> planar;
    std::vector<double> interleaved;

    // Both layouts hold the same samples, so neither side pays for a conversion while timed. In
    // stereo, frame 3 of channel 1 lands at interleaved index 3 * 2 + 1 = 7.
    explicit Signal(int channelCount)
        : channels(channelCount), planar(MakeProgrammeSignal(channelCount, kFrames, kRate)) {
        interleaved.resize(static_cast<size_t>(kFrames) * channels);
        for (int i = 0; i < kFrames; ++i)
            for (int c = 0; c < channels; ++c)
                interleaved[static_cast<size_t>(i) * channels + c] = planar[c][i];
    }
};

// The first call builds all three signals, whichever is asked for, and later calls reuse them.
// Callers fetch the signal before their timing loop, which keeps this cost out of the result. Any
// count other than 1 or 2 gets the six-channel signal.
const Signal& SignalFor(int channels) {
    static const Signal mono(1);
    static const Signal stereo(2);
    static const Signal surround(6);
    return channels == 1 ? mono : channels == 2 ? stereo : surround;
}

// Args: channels (1, 2 or 6), true peak (0 or 1), entry (0: ProcessPeak + Process per frame, as
// the plug-in's block processing calls them; 1: ProcessFrames per host block).
void BM_EbuEngine(benchmark::State& state) {
    const int channels = static_cast<int>(state.range(0));
    const auto truePeak = static_cast<uint8_t>(state.range(1));
    const bool runs = state.range(2) != 0;
    // Layout codes of the engine: 1 channel gives 0, 2 give 1 and 6 give 4.
    const int32_t layout = channels == 1 ? 0 : channels == 2 ? 1 : 4;
    const Signal& signal = SignalFor(channels);
    auto meter = std::make_unique<IEBUMeter>();
    IEBUMeter::Init(*meter, kRate);
    for (auto _ : state) {
        // Reset runs inside the timed loop, so its cost is part of each pass.
        IEBUMeter::Reset(*meter);
        for (int start = 0; start < kFrames; start += kHostBlock) {
            const int frames = std::min(kHostBlock, kFrames - start);
            // Channels beyond the case's count stay null here, and are passed as 0.0 in the
            // per-frame path below.
            const double* in[6] = {};
            for (int c = 0; c < channels; ++c)
                in[c] = signal.planar[c].data() + start;
            if (runs) {
                IEBUMeter::ProcessFrames(*meter, in, frames, layout, truePeak, 1);
                continue;
            }
            for (int i = 0; i < frames; ++i) {
                double x[6] = {};
                for (int c = 0; c < channels; ++c)
                    x[c] = in[c][i];
                IEBUMeter::ProcessPeak(*meter, x[0], x[1], x[2], x[3], x[4], x[5], layout,
                                       truePeak);
                IEBUMeter::Process(*meter, x[0], x[1], x[2], x[3], x[4], x[5], layout, 1);
            }
        }
        // Makes the compiler treat the meter's writes as observed, so the work can't be optimised
        // away.
        benchmark::ClobberMemory();
    }
    // An item is one frame, whatever the channel count; the speed table relies on this when it
    // turns rates into times.
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.counters["I_LUFS"] = meter->integrator.integratedLevel.load();
    state.counters["LRA_LU"] = meter->range.lra.load();
    state.counters["TP_dB"] = GetTruePeakMax(*meter);
}
// Gives 3 * 2 * 2 = 12 cases with names like BM_EbuEngine/ch:2/tp:1/runs:1, which the speed table
// looks up by exact text.
BENCHMARK(BM_EbuEngine)
    ->ArgNames({"ch", "tp", "runs"})
    ->ArgsProduct({{1, 2, 6}, {1, 0}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// Args: channels (1, 2 or 6), modes (0: I only, 1: I + LRA + TRUE_PEAK).
void BM_Libebur128(benchmark::State& state) {
    const int channels = static_cast<int>(state.range(0));
    const bool full = state.range(1) != 0;
    const int mode =
        full ? (EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK) : EBUR128_MODE_I;
    const Signal& signal = SignalFor(channels);
    double integrated = 0.0, range = 0.0, peak = 0.0;
    for (auto _ : state) {
        // The state is created and destroyed in every pass, so setup, teardown and the final
        // queries are all timed.
        ebur128_state* st = ebur128_init(static_cast<unsigned>(channels), 48000, mode);
        for (int start = 0; start < kFrames; start += kHostBlock) {
            const int frames = std::min(kHostBlock, kFrames - start);
            ebur128_add_frames_double(
                st, signal.interleaved.data() + static_cast<size_t>(start) * channels,
                static_cast<size_t>(frames));
        }
        ebur128_loudness_global(st, &integrated);
        if (full) {
            ebur128_loudness_range(st, &range);
            // Cleared per pass, then raised to the loudest channel's true peak.
            peak = 0.0;
            for (int c = 0; c < channels; ++c) {
                double p = 0.0;
                ebur128_true_peak(st, static_cast<unsigned>(c), &p);
                peak = std::max(peak, p);
            }
        }
        ebur128_destroy(&st);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.counters["I_LUFS"] = integrated;
    if (full) {
        state.counters["LRA_LU"] = range;
        // libebur128 reports the peak as a linear amplitude: 0.5 becomes about -6.02 dB.
        state.counters["TP_dB"] = 20.0 * std::log10(peak);
    }
}
BENCHMARK(BM_Libebur128)
    ->ArgNames({"ch", "lra_tp"})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Args({6, 1})
    ->Args({2, 0})
    ->Args({6, 0})
    ->Unit(benchmark::kMillisecond);

} // namespace
