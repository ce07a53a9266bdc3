#include "engines/ebu_meter.h"

#include "engines/channel_peak.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
constexpr double kGuard = IAnalogPrototypeSection::kEngineGuard;
constexpr double kMomentaryMs = 400.0;
constexpr double kMomentaryOverlap = 0.75;
constexpr double kShortTermMs = 3000.0;
constexpr double kShortTermOverlap = 0.9666666666666667;

// Four channels in one value. Lane-wise arithmetic is plain IEEE double arithmetic, and no FMA
// is enabled in any build, so each lane computes exactly what the scalar form would.
typedef double V4 __attribute__((vector_size(32)));
// The helpers below that pass V4 by value are internal and always inlined, so no call with the
// baseline vector ABI exists.
#pragma GCC diagnostic ignored "-Wpsabi"

typedef long long M4 __attribute__((vector_size(32)));

[[gnu::always_inline]] inline V4 Load(const double* p) noexcept {
    V4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

[[gnu::always_inline]] inline void Store(double* p, V4 v) noexcept { std::memcpy(p, &v, sizeof v); }

// Coefficients and state of one K-weighting stage for four channels, held in registers while a
// run of samples is filtered.
struct KCoef {
    V4 b0, b1, b2, a1, a2;
};
struct KState {
    V4 x1, x2, y1, y2;
};

[[gnu::always_inline]] inline KCoef LoadCoef(const IEBUMeter::KLanes& k, int o) noexcept {
    return {Load(k.b0 + o), Load(k.b1 + o), Load(k.b2 + o), Load(k.a1 + o), Load(k.a2 + o)};
}
[[gnu::always_inline]] inline KState LoadState(const IEBUMeter::KLanes& k, int o) noexcept {
    return {Load(k.x1 + o), Load(k.x2 + o), Load(k.y1 + o), Load(k.y2 + o)};
}
[[gnu::always_inline]] inline void StoreState(IEBUMeter::KLanes& k, int o,
                                              const KState& s) noexcept {
    Store(k.x1 + o, s.x1);
    Store(k.x2 + o, s.x2);
    Store(k.y1 + o, s.y1);
    Store(k.y2 + o, s.y2);
}

// One Direct Form I step of four channels with the guard on input and output. The design's a0
// is exactly 1 and y / 1 is y in every case, so the division by a0 is left out. With kMasked,
// lanes whose mask is 0 keep their state and pass their input on unfiltered.
template <bool kMasked>
[[gnu::always_inline]] inline V4 KStage(const KCoef& k, KState& s, V4 x, M4 active) noexcept {
    const V4 in = x + kGuard;
    const V4 y = k.b0 * in + k.b1 * s.x1 + k.b2 * s.x2 - k.a1 * s.y1 - k.a2 * s.y2 + kGuard;
    if constexpr (kMasked) {
        const V4 x1 = s.x1;
        const V4 y1 = s.y1;
        s.x2 = active != 0 ? x1 : s.x2;
        s.x1 = active != 0 ? in : x1;
        s.y2 = active != 0 ? y1 : s.y2;
        s.y1 = active != 0 ? y : y1;
        return active != 0 ? y : x;
    } else {
        (void)active;
        s.x2 = s.x1;
        s.x1 = in;
        s.y2 = s.y1;
        s.y1 = y;
        return y;
    }
}

// The K-weighting of one sample of all channels: shelf first, then the high-pass. Which
// channels are weighted follows the layout number alone: channels 0 and 1 always, 2 and 3
// above layout 0, 4 above 1, 5 above 2. A channel that is weighted while zeroed still carries
// the guard, and that small value is part of the result.
struct KWeighting {
    KCoef shelfLo, shelfHi, highPassLo, highPassHi;
    KState shelfLoState, shelfHiState, highPassLoState, highPassHiState;
    M4 activeLo, activeHi;
};

enum class LayoutClass { kMono, kStereo, kQuad, kFull };

inline LayoutClass ClassOf(int32_t layout) noexcept {
    if (layout <= 0)
        return LayoutClass::kMono; // channels 0 and 1 weighted
    if (layout == 1)
        return LayoutClass::kStereo; // 0 .. 3
    if (layout == 2)
        return LayoutClass::kQuad; // 0 .. 4
    return LayoutClass::kFull;     // all six
}

KWeighting LoadKWeighting(const IEBUMeter& m, int32_t layout) noexcept {
    KWeighting k;
    k.shelfLo = LoadCoef(m.shelfLanes, 0);
    k.shelfHi = LoadCoef(m.shelfLanes, 4);
    k.highPassLo = LoadCoef(m.highPassLanes, 0);
    k.highPassHi = LoadCoef(m.highPassLanes, 4);
    k.shelfLoState = LoadState(m.shelfLanes, 0);
    k.shelfHiState = LoadState(m.shelfLanes, 4);
    k.highPassLoState = LoadState(m.highPassLanes, 0);
    k.highPassHiState = LoadState(m.highPassLanes, 4);
    k.activeLo = layout <= 0 ? M4{-1, -1, 0, 0} : M4{-1, -1, -1, -1};
    k.activeHi = layout == 2 ? M4{-1, 0, 0, 0} : M4{-1, -1, -1, -1};
    return k;
}

void StoreKWeighting(IEBUMeter& m, const KWeighting& k) noexcept {
    StoreState(m.shelfLanes, 0, k.shelfLoState);
    StoreState(m.shelfLanes, 4, k.shelfHiState);
    StoreState(m.highPassLanes, 0, k.highPassLoState);
    StoreState(m.highPassLanes, 4, k.highPassHiState);
}

template <LayoutClass kClass>
[[gnu::always_inline]] inline void KWeight(KWeighting& k, V4& lo, V4& hi) noexcept {
    constexpr bool kMaskLo = kClass == LayoutClass::kMono;
    lo = KStage<kMaskLo>(k.highPassLo, k.highPassLoState,
                         KStage<kMaskLo>(k.shelfLo, k.shelfLoState, lo, k.activeLo), k.activeLo);
    if constexpr (kClass == LayoutClass::kQuad || kClass == LayoutClass::kFull) {
        constexpr bool kMaskHi = kClass == LayoutClass::kQuad;
        hi =
            KStage<kMaskHi>(k.highPassHi, k.highPassHiState,
                            KStage<kMaskHi>(k.shelfHi, k.shelfHiState, hi, k.activeHi), k.activeHi);
    }
}

// Inputs that the layout does not use count as silence: 0 keeps x0, 1 keeps x0 and x1, 2 keeps
// x0 .. x3, 3 keeps x0 .. x4, any other value keeps all six.
inline int UsedInputs(int32_t layout) noexcept {
    switch (layout) {
    case 0:
        return 1;
    case 1:
        return 2;
    case 2:
        return 4;
    case 3:
        return 5;
    default:
        return IEBUMeter::kChannels;
    }
}

void CopyDesign(const IAnalogPrototypeSection (&sections)[IEBUMeter::kChannels],
                IEBUMeter::KLanes& lanes) noexcept {
    for (int c = 0; c < 8; ++c) {
        // The padding lanes repeat channel 0's design; they only ever see silence.
        const IAnalogPrototypeSection& s = sections[c < IEBUMeter::kChannels ? c : 0];
        lanes.b0[c] = s.b0;
        lanes.b1[c] = s.b1;
        lanes.b2[c] = s.b2;
        lanes.a1[c] = s.a1;
        lanes.a2[c] = s.a2;
    }
}

void ClearState(IEBUMeter::KLanes& lanes) noexcept {
    for (int c = 0; c < 8; ++c) {
        lanes.x1[c] = 0.0;
        lanes.x2[c] = 0.0;
        lanes.y1[c] = 0.0;
        lanes.y2[c] = 0.0;
    }
}

// Inputs that the layout does not use count as silence.
[[gnu::always_inline]] inline void Gather(const double* in, int used, V4& lo, V4& hi) noexcept {
    // The lanes are built from registers; a vector load of values just stored one by one
    // would stall on every sample.
    lo = V4{in[0], used > 1 ? in[1] : 0.0, used > 2 ? in[2] : 0.0, used > 3 ? in[3] : 0.0};
    hi = V4{used > 4 ? in[4] : 0.0, used > 5 ? in[5] : 0.0, 0.0, 0.0};
}

// The loudness path of one sample: K-weighting, then both windows, the integrator and the
// loudness range.
template <LayoutClass kClass>
[[gnu::always_inline]] inline void LoudnessFrame(IEBUMeter& m, KWeighting& k, V4 lo, V4 hi,
                                                 int32_t layout, int32_t run,
                                                 const ILoudnessWindow::Weights& w) noexcept {
    KWeight<kClass>(k, lo, hi);
    m.layout = layout;
    if (run == 0)
        return;
    // Both windows see the same power; it is computed once.
    const double power =
        ILoudnessWindow::WeightedPower(lo[0], lo[1], lo[2], lo[3], hi[0], hi[1], w);
    ILoudnessWindow::PushValue(m.momentary, power);
    ILoudnessWindow::PushValue(m.shortTerm, power);
    if (m.momentary.blockComplete != 0)
        IGatedIntegrator::Push(m.integrator,
                               m.momentary.currentMean.load(std::memory_order_relaxed));
    if (m.shortTerm.full.load(std::memory_order_relaxed) != 0 && m.shortTerm.blockComplete != 0)
        ILoudnessRange::Push(m.range, m.shortTerm.currentMean.load(std::memory_order_relaxed));
}

// The 4x detectors of kActive channels, each with its four phase sums in one vector. The
// channels advance together through the twelve delays, so their sums overlap in time; each
// lane still adds its products in the scalar order. All detectors of an engine share one rate
// and so one coefficient table.
template <int kActive, bool kTrackMaximum = true>
[[gnu::always_inline]] inline void TruePeak4(IEBUMeter& m, const double* x) noexcept {
    constexpr int32_t kDelays = ITruePeakDetector::kTapCount / 4;
    const double* h[kActive];
    for (int c = 0; c < kActive; ++c) {
        ITruePeakDetector& d = m.truePeak[c];
        int32_t pos = d.position - 1;
        if (pos < 0)
            pos += kDelays;
        const double s = x[c] * d.factorAsDouble;
        d.history[pos] = s;
        d.history[pos + kDelays] = s;
        d.position = pos;
        h[c] = d.history + pos;
    }
    const double* coef = m.truePeak[0].phaseTaps;
    V4 y[kActive];
    for (int c = 0; c < kActive; ++c)
        y[c] = V4{0.0, 0.0, 0.0, 0.0};
    for (int32_t j = 0; j < kDelays; ++j) {
        const V4 cj = Load(coef + 4 * j);
        for (int c = 0; c < kActive; ++c)
            y[c] = y[c] + cj * h[c][j];
    }
    for (int c = 0; c < kActive; ++c) {
        ITruePeakDetector& d = m.truePeak[c];
        // |y| with NaN lanes losing against 0, as they do in std::max; then the largest lane.
        // A vector cast keeps the bits; clearing the sign bit gives |y|.
        const V4 abs = (V4)((M4)y[c] & 0x7fffffffffffffffLL);
        const V4 a = abs > 0.0 ? abs : V4{0.0, 0.0, 0.0, 0.0};
        const double v = std::max(std::max(a[0], a[1]), std::max(a[2], a[3]));
        d.output = std::max(v, std::fabs(x[c])) * d.gain;
        if constexpr (kTrackMaximum) {
            const double peak = d.runningMax.load(std::memory_order_relaxed);
            if (peak < d.output)
                d.runningMax.store(d.output, std::memory_order_relaxed);
        }
    }
}

// The peak meters of channels 0 .. kActive - 1 (ballistics and clip envelopes), copied out of
// the records for a run of samples and stored back once at its end.
template <int kActive> struct PeakLocals {
    double maximum[kActive];
    double held[kActive];
    double envelope[kActive];
    int32_t state[kActive];
    int32_t holdCounter[kActive];

    [[gnu::always_inline]] explicit PeakLocals(const IEBUMeter& m) noexcept {
        for (int c = 0; c < kActive; ++c) {
            maximum[c] = m.ballistics[c].maximum.load(std::memory_order_relaxed);
            held[c] = m.ballistics[c].heldPeak.load(std::memory_order_relaxed);
            envelope[c] = m.clip[c].envelope.load(std::memory_order_relaxed);
            state[c] = m.clip[c].state;
            holdCounter[c] = m.clip[c].holdCounter;
        }
    }

    [[gnu::always_inline]] void Store(IEBUMeter& m) const noexcept {
        for (int c = 0; c < kActive; ++c) {
            m.ballistics[c].maximum.store(maximum[c], std::memory_order_relaxed);
            m.ballistics[c].heldPeak.store(held[c], std::memory_order_relaxed);
            m.clip[c].envelope.store(envelope[c], std::memory_order_relaxed);
            m.clip[c].state = state[c];
            m.clip[c].holdCounter = holdCounter[c];
        }
    }

    // The channel peak steps of one sample; `fourTimes` when the detectors oversample by 4.
    // `truePeaks`, when given, holds the detector outputs of this sample, already computed.
    [[gnu::always_inline]] void Frame(IEBUMeter& m, const double* x, bool truePeak, bool fourTimes,
                                      const double* truePeaks) noexcept {
        if (truePeak && fourTimes && truePeaks == nullptr)
            TruePeak4<kActive>(m, x);
        for (int c = 0; c < kActive; ++c) {
            double v;
            if (!truePeak) {
                v = std::fabs(x[c]);
            } else if (truePeaks != nullptr) {
                v = truePeaks[c];
            } else {
                if (!fourTimes)
                    ITruePeakDetector::Process(m.truePeak[c], x[c]);
                v = m.truePeak[c].output;
            }
            IPeakBallistics::Step(maximum[c], held[c], m.ballistics[c].decayFactor, v);
            envelope[c] = IEnvelopeFollower::Step(m.clip[c], envelope[c], state[c], holdCounter[c],
                                                  held[c] > 1.0 ? 1.0 : 0.0);
        }
    }
};

// Runs Step<number of peak channels>::Run.
template <template <int> class Step, class... Args>
[[gnu::always_inline]] inline void ByPeakChannels(int active, Args&&... args) noexcept {
    switch (active) {
    case 1:
        Step<1>::Run(args...);
        break;
    case 2:
        Step<2>::Run(args...);
        break;
    case 4:
        Step<4>::Run(args...);
        break;
    case 5:
        Step<5>::Run(args...);
        break;
    default:
        Step<6>::Run(args...);
        break;
    }
}

template <int kActive> struct PeakSampleStep {
    [[gnu::always_inline]] static void Run(IEBUMeter& m, const double* x, bool truePeak) noexcept {
        PeakLocals<kActive> peaks(m);
        peaks.Frame(m, x, truePeak, m.truePeak[0].factor == 4, nullptr);
        peaks.Store(m);
    }
};

// Frames handled per pass of the run-of-frames entry.
constexpr int32_t kChunk = 64;

// The 4x detector outputs of a chunk of frames, computed ahead of the peak meters: the
// detectors depend only on their inputs, and a loop of nothing else lets the sums of
// successive frames overlap.
template <int kActive>
[[gnu::always_inline]] inline void TruePeakChunk(IEBUMeter& m, const double* const* channel,
                                                 const int32_t* stride, int32_t n,
                                                 double (&out)[kChunk][8]) noexcept {
    // The running maxima are kept here for the chunk and stored once at its end.
    double peak[kActive];
    for (int c = 0; c < kActive; ++c)
        peak[c] = m.truePeak[c].runningMax.load(std::memory_order_relaxed);
    for (int32_t i = 0; i < n; ++i) {
        double x[IEBUMeter::kChannels];
        for (int c = 0; c < kActive; ++c)
            x[c] = channel[c][i * stride[c]];
        TruePeak4<kActive, false>(m, x);
        for (int c = 0; c < kActive; ++c) {
            const double output = m.truePeak[c].output;
            out[i][c] = output;
            if (peak[c] < output)
                peak[c] = output;
        }
    }
    for (int c = 0; c < kActive; ++c)
        m.truePeak[c].runningMax.store(peak[c], std::memory_order_relaxed);
}

// Channels whose peak meter runs: 0 always, 1 above layout 0, 2 and 3 above 1, 4 above 2, 5
// above 3.
inline int PeakChannels(int32_t layout) noexcept {
    if (layout > 3)
        return 6;
    if (layout > 2)
        return 5;
    if (layout > 1)
        return 4;
    if (layout > 0)
        return 2;
    return 1;
}

// Runs Step<class of the layout>::Run, so that the per-layout lane masks are compile-time.
template <template <LayoutClass> class Step, class... Args>
[[gnu::always_inline]] inline void ByLayoutClass(int32_t layout, Args&&... args) noexcept {
    switch (ClassOf(layout)) {
    case LayoutClass::kMono:
        Step<LayoutClass::kMono>::Run(args...);
        break;
    case LayoutClass::kStereo:
        Step<LayoutClass::kStereo>::Run(args...);
        break;
    case LayoutClass::kQuad:
        Step<LayoutClass::kQuad>::Run(args...);
        break;
    case LayoutClass::kFull:
        Step<LayoutClass::kFull>::Run(args...);
        break;
    }
}

template <LayoutClass kClass> struct LoudnessSampleStep {
    [[gnu::always_inline]] static void Run(IEBUMeter& m, const double* in, int32_t layout,
                                           int32_t run) noexcept {
        KWeighting k = LoadKWeighting(m, layout);
        V4 lo, hi;
        Gather(in, UsedInputs(layout), lo, hi);
        LoudnessFrame<kClass>(m, k, lo, hi, layout, run, ILoudnessWindow::WeightsFor(layout));
        StoreKWeighting(m, k);
    }
};

[[gnu::always_inline]] inline void LoudnessSample(IEBUMeter& m, const double* in, int32_t layout,
                                                  int32_t run) noexcept {
    ByLayoutClass<LoudnessSampleStep>(layout, m, in, layout, run);
}

[[gnu::always_inline]] inline void PeakSample(IEBUMeter& m, const double* in, int32_t layout,
                                              bool truePeak) noexcept {
    double x[IEBUMeter::kChannels] = {};
    const int used = UsedInputs(layout);
    for (int c = 0; c < used; ++c)
        x[c] = in[c];
    ByPeakChannels<PeakSampleStep>(PeakChannels(layout), m, x, truePeak);
}

// A run of frames: the peak step and the loudness step of every frame in turn, exactly as the
// per-sample calls, with the filter and peak meter state kept in registers across the run.
template <LayoutClass kClass, int kActive>
[[gnu::always_inline]] inline void FramesOf(IEBUMeter& m, const double* const* in, int32_t frames,
                                            int32_t layout, bool truePeak, int32_t run) noexcept {
    static const double kSilence = 0.0;
    // Each pointer walks its channel; silence stays on one zero.
    const double* channel[IEBUMeter::kChannels];
    int32_t stride[IEBUMeter::kChannels];
    const int used = UsedInputs(layout);
    for (int c = 0; c < IEBUMeter::kChannels; ++c) {
        const bool has = c < used && in[c] != nullptr;
        channel[c] = has ? in[c] : &kSilence;
        stride[c] = has ? 1 : 0;
    }
    const bool fourTimes = m.truePeak[0].factor == 4;
    KWeighting k = LoadKWeighting(m, layout);
    PeakLocals<kActive> peaks(m);
    const ILoudnessWindow::Weights weights = ILoudnessWindow::WeightsFor(layout);
    const bool ahead = truePeak && fourTimes;
    double truePeaks[kChunk][8];
    for (int32_t first = 0; first < frames; first += kChunk) {
        const int32_t n = std::min(kChunk, frames - first);
        if (ahead)
            TruePeakChunk<kActive>(m, channel, stride, n, truePeaks);
        for (int32_t i = 0; i < n; ++i) {
            double x[IEBUMeter::kChannels];
            for (int c = 0; c < IEBUMeter::kChannels; ++c) {
                x[c] = *channel[c];
                channel[c] += stride[c];
            }
            peaks.Frame(m, x, truePeak, fourTimes, ahead ? truePeaks[i] : nullptr);
            LoudnessFrame<kClass>(m, k, V4{x[0], x[1], x[2], x[3]}, V4{x[4], x[5], 0.0, 0.0},
                                  layout, run, weights);
        }
    }
    peaks.Store(m);
    StoreKWeighting(m, k);
}

// The layout class fixes the number of peak channels, except that class kFull covers layout 3
// (five) and the layouts above it (six).
template <LayoutClass kClass> struct FramesStep {
    [[gnu::always_inline]] static void Run(IEBUMeter& m, const double* const* in, int32_t frames,
                                           int32_t layout, bool truePeak, int32_t run) noexcept {
        if constexpr (kClass == LayoutClass::kMono) {
            FramesOf<kClass, 1>(m, in, frames, layout, truePeak, run);
        } else if constexpr (kClass == LayoutClass::kStereo) {
            FramesOf<kClass, 2>(m, in, frames, layout, truePeak, run);
        } else if constexpr (kClass == LayoutClass::kQuad) {
            FramesOf<kClass, 4>(m, in, frames, layout, truePeak, run);
        } else if (PeakChannels(layout) == 5) {
            FramesOf<kClass, 5>(m, in, frames, layout, truePeak, run);
        } else {
            FramesOf<kClass, 6>(m, in, frames, layout, truePeak, run);
        }
    }
};

[[gnu::always_inline]] inline void Frames(IEBUMeter& m, const double* const* in, int32_t frames,
                                          int32_t layout, bool truePeak, int32_t run) noexcept {
    ByLayoutClass<FramesStep>(layout, m, in, frames, layout, truePeak, run);
}

// Each entry point is built twice: for the baseline instruction set and for AVX2, where four
// channels (or four phases) fill one register. No FMA is enabled in either build, so both give
// the same results.
void LoudnessSampleBaseline(IEBUMeter& m, const double* in, int32_t layout, int32_t run) noexcept {
    LoudnessSample(m, in, layout, run);
}
[[gnu::target("avx2")]] void LoudnessSampleAvx2(IEBUMeter& m, const double* in, int32_t layout,
                                                int32_t run) noexcept {
    LoudnessSample(m, in, layout, run);
}
void PeakSampleBaseline(IEBUMeter& m, const double* in, int32_t layout, bool truePeak) noexcept {
    PeakSample(m, in, layout, truePeak);
}
[[gnu::target("avx2")]] void PeakSampleAvx2(IEBUMeter& m, const double* in, int32_t layout,
                                            bool truePeak) noexcept {
    PeakSample(m, in, layout, truePeak);
}
void FramesBaseline(IEBUMeter& m, const double* const* in, int32_t frames, int32_t layout,
                    bool truePeak, int32_t run) noexcept {
    Frames(m, in, frames, layout, truePeak, run);
}
[[gnu::target("avx2")]] void FramesAvx2(IEBUMeter& m, const double* const* in, int32_t frames,
                                        int32_t layout, bool truePeak, int32_t run) noexcept {
    Frames(m, in, frames, layout, truePeak, run);
}

#if defined(NIVOLUX_EBU_METER_BASELINE_ONLY)
// A test build of this file that checks the baseline build on any machine.
const bool kHasAvx2 = false;
#else
const bool kHasAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") != 0);
#endif

} // namespace

void IEBUMeter::Init(IEBUMeter& m, double sampleRate) {
    for (int c = 0; c < kChannels; ++c) {
        IAnalogPrototypeSection::DesignKShelf(m.shelf[c], sampleRate);
        IAnalogPrototypeSection::DesignKHighPass(m.highPass[c], sampleRate);
    }
    CopyDesign(m.shelf, m.shelfLanes);
    CopyDesign(m.highPass, m.highPassLanes);
    for (ITruePeakDetector& d : m.truePeak)
        ITruePeakDetector::Init(d, sampleRate);
    ILoudnessWindow::Init(m.momentary, kMomentaryMs, kMomentaryOverlap, sampleRate);
    ILoudnessWindow::Init(m.shortTerm, kShortTermMs, kShortTermOverlap, sampleRate);
    IGatedIntegrator::Init(m.integrator, kBlockCapacity);
    ILoudnessRange::Init(m.range, kBlockCapacity, -70.0, -20.0, 10.0, 95.0);
    for (IPeakBallistics& b : m.ballistics)
        IPeakBallistics::Init(b, 0.5, 1.0, sampleRate);
    for (IEnvelopeFollower& e : m.clip)
        IEnvelopeFollower::Init(e, sampleRate);
    Reset(m);
}

void IEBUMeter::Reset(IEBUMeter& m) noexcept {
    for (int c = 0; c < kChannels; ++c) {
        ITruePeakDetector::Reset(m.truePeak[c]);
        IPeakBallistics::Reset(m.ballistics[c]);
        IEnvelopeFollower::Reset(m.clip[c]);
        IAnalogPrototypeSection::Reset(m.shelf[c]);
        IAnalogPrototypeSection::Reset(m.highPass[c]);
    }
    ClearState(m.shelfLanes);
    ClearState(m.highPassLanes);
    ILoudnessWindow::Reset(m.momentary);
    ILoudnessWindow::Reset(m.shortTerm);
    IGatedIntegrator::Reset(m.integrator);
    ILoudnessRange::Reset(m.range);
}

void IEBUMeter::Process(IEBUMeter& m, double x0, double x1, double x2, double x3, double x4,
                        double x5, int32_t layout, int32_t run) noexcept {
    const double x[kChannels] = {x0, x1, x2, x3, x4, x5};
    if (kHasAvx2)
        LoudnessSampleAvx2(m, x, layout, run);
    else
        LoudnessSampleBaseline(m, x, layout, run);
}

void IEBUMeter::ProcessPeak(IEBUMeter& m, double x0, double x1, double x2, double x3, double x4,
                            double x5, int32_t layout, uint8_t truePeak) noexcept {
    const double x[kChannels] = {x0, x1, x2, x3, x4, x5};
    if (kHasAvx2)
        PeakSampleAvx2(m, x, layout, truePeak != 0);
    else
        PeakSampleBaseline(m, x, layout, truePeak != 0);
}

void IEBUMeter::ProcessFrames(IEBUMeter& m, const double* const* inputs, int32_t frames,
                              int32_t layout, uint8_t truePeak, int32_t run) noexcept {
    if (kHasAvx2)
        FramesAvx2(m, inputs, frames, layout, truePeak != 0, run);
    else
        FramesBaseline(m, inputs, frames, layout, truePeak != 0, run);
}

double GetTruePeakMax(const IEBUMeter& m) noexcept { return GetTruePeakMax(m.truePeak); }
