#include "engines/ebu_meter.h"

#include "engines/channel_layout.h"
#include "engines/channel_peak.h"
#include "engines/k_weighting_lanes.h"
#include "engines/layout_case.h"
#include "engines/loudness_level.h"
#include "engines/vector_lanes.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kMomentaryMs = 400.0;
constexpr double kMomentaryOverlap = 0.75;
constexpr double kShortTermMs = 3000.0;
constexpr double kShortTermOverlap = 0.9666666666666667;

// Four channels in one value.
using V4 = lanes::Double4;
using M4 = lanes::Mask4;
using lanes::Load;
using lanes::Store;

using klanes::KCoef;
using klanes::KStage;
using klanes::KState;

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

// The K-weighting of one sample of all channels: shelf first, then the high-pass, on the
// channels that the layout filters.
struct KWeighting {
    KCoef shelfLo, shelfHi, highPassLo, highPassHi;
    KState shelfLoState, shelfHiState, highPassLoState, highPassHiState;
};

KWeighting LoadKWeighting(const IEBUMeter& m) noexcept {
    KWeighting k;
    k.shelfLo = LoadCoef(m.shelfLanes, 0);
    k.shelfHi = LoadCoef(m.shelfLanes, 4);
    k.highPassLo = LoadCoef(m.highPassLanes, 0);
    k.highPassHi = LoadCoef(m.highPassLanes, 4);
    k.shelfLoState = LoadState(m.shelfLanes, 0);
    k.shelfHiState = LoadState(m.shelfLanes, 4);
    k.highPassLoState = LoadState(m.highPassLanes, 0);
    k.highPassHiState = LoadState(m.highPassLanes, 4);
    return k;
}

void StoreKWeighting(IEBUMeter& m, const KWeighting& k) noexcept {
    StoreState(m.shelfLanes, 0, k.shelfLoState);
    StoreState(m.shelfLanes, 4, k.shelfHiState);
    StoreState(m.highPassLanes, 0, k.highPassLoState);
    StoreState(m.highPassLanes, 4, k.highPassHiState);
}

// The mask of lanes kFirst .. kFirst + 3 that lie below kFiltered.
template <int kFiltered, int kFirst> [[gnu::always_inline]] inline M4 FilteredLanes() noexcept {
    return M4{kFirst < kFiltered ? -1 : 0, kFirst + 1 < kFiltered ? -1 : 0,
              kFirst + 2 < kFiltered ? -1 : 0, kFirst + 3 < kFiltered ? -1 : 0};
}

// Channels 0 .. kFiltered - 1 are weighted; a group of four lanes is masked only when some of
// its channels are not.
template <int kFiltered>
[[gnu::always_inline]] inline void KWeight(KWeighting& k, V4& lo, V4& hi) noexcept {
    constexpr bool kMaskLo = kFiltered < 4;
    const M4 activeLo = FilteredLanes<kFiltered, 0>();
    lo = KStage<kMaskLo>(k.highPassLo, k.highPassLoState,
                         KStage<kMaskLo>(k.shelfLo, k.shelfLoState, lo, activeLo), activeLo);
    if constexpr (kFiltered > 4) {
        constexpr bool kMaskHi = kFiltered < IEBUMeter::kChannels;
        const M4 activeHi = FilteredLanes<kFiltered, 4>();
        hi = KStage<kMaskHi>(k.highPassHi, k.highPassHiState,
                             KStage<kMaskHi>(k.shelfHi, k.shelfHiState, hi, activeHi), activeHi);
    }
}

// KWeight for a run of frames: a group's lanes past kFiltered take the unmasked steps too, so
// that no step waits on a mask, but hand their input on; RestoreUnfiltered then gives those
// lanes back the state they had before the run.
template <int kFiltered>
[[gnu::always_inline]] inline void KWeightRun(KWeighting& k, V4& lo, V4& hi) noexcept {
    const M4 all = {};
    const M4 activeLo = FilteredLanes<kFiltered, 0>();
    const V4 y = KStage<false>(k.highPassLo, k.highPassLoState,
                               KStage<false>(k.shelfLo, k.shelfLoState, lo, all), all);
    lo = kFiltered < 4 ? (activeLo != 0 ? y : lo) : y;
    if constexpr (kFiltered > 4) {
        const M4 activeHi = FilteredLanes<kFiltered, 4>();
        const V4 z = KStage<false>(k.highPassHi, k.highPassHiState,
                                   KStage<false>(k.shelfHi, k.shelfHiState, hi, all), all);
        hi = kFiltered < IEBUMeter::kChannels ? (activeHi != 0 ? z : hi) : z;
    }
}

template <int kFiltered>
[[gnu::always_inline]] inline void RestoreUnfiltered(KWeighting& k,
                                                     const KWeighting& before) noexcept {
    const auto restore = [](KState& s, const KState& b, M4 active) {
        s.x1 = active != 0 ? s.x1 : b.x1;
        s.x2 = active != 0 ? s.x2 : b.x2;
        s.y1 = active != 0 ? s.y1 : b.y1;
        s.y2 = active != 0 ? s.y2 : b.y2;
    };
    const M4 activeLo = FilteredLanes<kFiltered, 0>();
    const M4 activeHi = FilteredLanes<kFiltered, 4>();
    restore(k.shelfLoState, before.shelfLoState, activeLo);
    restore(k.highPassLoState, before.highPassLoState, activeLo);
    restore(k.shelfHiState, before.shelfHiState, activeHi);
    restore(k.highPassHiState, before.highPassHiState, activeHi);
}

// How the engine treats the layout values of class kCase (see layout_case.h). Inputs outside the
// layout count as silence; a value that names no layout keeps all six, each weighing 1, and
// filters and meters the channels of its nearest layout.
template <int kCase> struct LayoutCase {
    static constexpr bool kListed = kCase >= 0 && kCase < kLoudnessLayoutCount;
    static constexpr const LoudnessLayout& kNearest = NearestLoudnessLayout(kCase);
    static constexpr int kInputs = kListed ? kNearest.inputs : IEBUMeter::kChannels;
    static constexpr int kFiltered = kNearest.filteredChannels;
    static constexpr int kPeaks = kNearest.inputs;
    static constexpr const double* kWeights = kListed ? kNearest.weights : kEqualChannelWeights;
};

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
template <int kUsed>
[[gnu::always_inline]] inline void Gather(const double* in, V4& lo, V4& hi) noexcept {
    // The lanes are built from registers; a vector load of values just stored one by one
    // would stall on every sample.
    lo = V4{in[0], kUsed > 1 ? in[1] : 0.0, kUsed > 2 ? in[2] : 0.0, kUsed > 3 ? in[3] : 0.0};
    hi = V4{kUsed > 4 ? in[4] : 0.0, kUsed > 5 ? in[5] : 0.0, 0.0, 0.0};
}

// The K-weighting of one sample and the weighted power of the filtered channels; kRun for the
// run-of-frames form of the weighting.
template <class Layout, bool kRun = false>
[[gnu::always_inline]] inline double WeighedPower(KWeighting& k, V4 lo, V4 hi) noexcept {
    if constexpr (kRun)
        KWeightRun<Layout::kFiltered>(k, lo, hi);
    else
        KWeight<Layout::kFiltered>(k, lo, hi);
    // Lanes past both the filtered and the measured channels hold exact zeros, whose terms
    // would add +0 to a sum that is never -0: they are left out.
    constexpr int kLanes =
        Layout::kFiltered > Layout::kInputs ? Layout::kFiltered : Layout::kInputs;
    const double x[IEBUMeter::kChannels] = {lo[0], lo[1], lo[2], lo[3], hi[0], hi[1]};
    const double* w = Layout::kWeights;
    double power = x[0] * x[0] * w[0];
    for (int c = 1; c < kLanes; ++c)
        power += x[c] * x[c] * w[c];
    return power;
}

// One power into both windows (held in locals for a run), the integrator and the loudness
// range; both windows see the same power.
[[gnu::always_inline]] inline void PushPower(IEBUMeter& m, double power,
                                             ILoudnessWindow::Run& momentary,
                                             ILoudnessWindow::Run& shortTerm) noexcept {
    momentary.Push(power);
    shortTerm.Push(power);
    if (momentary.blockComplete != 0)
        IGatedIntegrator::Push(m.integrator,
                               m.momentary.currentMean.load(std::memory_order_relaxed));
    if (shortTerm.full != 0 && shortTerm.blockComplete != 0)
        ILoudnessRange::Push(m.range, m.shortTerm.currentMean.load(std::memory_order_relaxed));
}

// One sample of the loudness path.
template <class Layout>
[[gnu::always_inline]] inline void LoudnessSample(IEBUMeter& m, const double* in, int32_t layout,
                                                  int32_t run) noexcept {
    KWeighting k = LoadKWeighting(m);
    V4 lo, hi;
    Gather<Layout::kInputs>(in, lo, hi);
    const double power = WeighedPower<Layout>(k, lo, hi);
    if (run != 0) {
        ILoudnessWindow::Run momentary(m.momentary);
        ILoudnessWindow::Run shortTerm(m.shortTerm);
        PushPower(m, power, momentary, shortTerm);
        momentary.Store();
        shortTerm.Store();
    }
    StoreKWeighting(m, k);
    m.layout = layout;
}

// The peak meters of one sample, on the channels that the layout measures, driven by the
// true-peak detectors or the sample peaks.
template <class Layout>
[[gnu::always_inline]] inline void PeakSample(IEBUMeter& m, const double* in,
                                              bool truePeak) noexcept {
    constexpr int kPeaks = Layout::kPeaks;
    double x[IEBUMeter::kChannels] = {};
    for (int c = 0; c < Layout::kInputs; ++c)
        x[c] = in[c];
    const bool fourTimes = m.truePeak[0].factor == 4;
    if (truePeak && fourTimes)
        ITruePeakDetector::ProcessFourTimes<kPeaks>(m.truePeak, x);
    for (int c = 0; c < kPeaks; ++c) {
        if (truePeak && !fourTimes)
            ITruePeakDetector::Process(m.truePeak[c], x[c]);
        const double v = truePeak ? m.truePeak[c].output : std::fabs(x[c]);
        RunChannelPeak(m.ballistics[c], m.clip[c], 1, [v](int32_t) { return v; });
    }
}

// Frames handled per pass of the run-of-frames entry.
constexpr int32_t kChunk = 64;

// A run of frames: the peak step and the loudness step of every frame, exactly as the
// per-sample calls, with the filter, window and peak meter state kept in registers across the
// run. The peak meters and the loudness path share no state, so each takes a chunk of frames in
// turn; the 4x detectors take each channel's chunk at once.
template <class Layout>
[[gnu::always_inline]] inline void FramesOf(IEBUMeter& m, const double* const* in, int32_t frames,
                                            int32_t layout, bool truePeak, int32_t run) noexcept {
    static const double kSilence[kChunk] = {};
    KWeighting k = LoadKWeighting(m);
    const KWeighting before = k;
    ILoudnessWindow::Run momentary(m.momentary);
    ILoudnessWindow::Run shortTerm(m.shortTerm);
    for (int32_t first = 0; first < frames; first += kChunk) {
        const int32_t n = std::min(kChunk, frames - first);
        // Inputs beyond the layout's are silence; a missing input of the layout reads zeros.
        const double* x[IEBUMeter::kChannels];
        for (int c = 0; c < IEBUMeter::kChannels; ++c)
            x[c] = c < Layout::kInputs && in[c] != nullptr ? in[c] + first : kSilence;

        if (truePeak) {
            double peak[Layout::kPeaks][kChunk];
            TruePeaks<Layout::kPeaks>(m.truePeak, x, n, peak);
            const double* rows[Layout::kPeaks];
            for (int c = 0; c < Layout::kPeaks; ++c)
                rows[c] = peak[c];
            RunChannelPeaks<Layout::kPeaks, PeakOf::kValue>(m.ballistics, m.clip, n, rows);
        } else {
            RunChannelPeaks<Layout::kPeaks, PeakOf::kMagnitude>(m.ballistics, m.clip, n, x);
        }

        // With two channels to filter, the filters and the windows take each frame in
        // turn, their chains overlapping. With more, that loop runs short of registers: the
        // filters go first, then the windows, which between the pushes that wrap a ring or
        // complete a block take their powers without the tests for either.
        if constexpr (Layout::kFiltered <= 2) {
            for (int32_t i = 0; i < n; ++i) {
                const double power = WeighedPower<Layout, true>(
                    k, V4{x[0][i], x[1][i], x[2][i], x[3][i]}, V4{x[4][i], x[5][i], 0.0, 0.0});
                if (run != 0)
                    PushPower(m, power, momentary, shortTerm);
            }
        } else {
            double power[kChunk];
            for (int32_t i = 0; i < n; ++i)
                power[i] = WeighedPower<Layout, true>(k, V4{x[0][i], x[1][i], x[2][i], x[3][i]},
                                                      V4{x[4][i], x[5][i], 0.0, 0.0});
            for (int32_t i = 0; run != 0 && i < n;) {
                if (momentary.full != 0 && shortTerm.full != 0) {
                    const int32_t quiet =
                        std::min(n - i, std::min(momentary.QuietPushes(), shortTerm.QuietPushes()));
                    for (const int32_t end = i + quiet; i < end; ++i) {
                        momentary.PushQuiet(power[i]);
                        shortTerm.PushQuiet(power[i]);
                    }
                    if (i == n)
                        break;
                }
                PushPower(m, power[i], momentary, shortTerm);
                ++i;
            }
        }
    }
    momentary.Store();
    shortTerm.Store();
    RestoreUnfiltered<Layout::kFiltered>(k, before);
    StoreKWeighting(m, k);
    if (frames > 0)
        m.layout = layout;
}

// Each entry point is built per layout case, and each of those twice (lanes::Builds), for the
// baseline instruction set and for AVX2, where four channels (or four phases) fill one register.
template <class Layout> struct LoudnessSampleStep {
    static void Run(IEBUMeter& m, const double* in, int32_t layout, int32_t run) noexcept {
        lanes::Builds<&LoudnessSample<Layout>>::Run(m, in, layout, run);
    }
};
template <class Layout> struct PeakSampleStep {
    static void Run(IEBUMeter& m, const double* in, bool truePeak) noexcept {
        lanes::Builds<&PeakSample<Layout>>::Run(m, in, truePeak);
    }
};
template <class Layout> struct FramesStep {
    static void Run(IEBUMeter& m, const double* const* in, int32_t frames, int32_t layout,
                    bool truePeak, int32_t run) noexcept {
        lanes::Builds<&FramesOf<Layout>>::Run(m, in, frames, layout, truePeak, run);
    }
};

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
    ByLayoutCase<LoudnessSampleStep, LayoutCase>(layout, m, x, layout, run);
}

void IEBUMeter::ProcessPeak(IEBUMeter& m, double x0, double x1, double x2, double x3, double x4,
                            double x5, int32_t layout, uint8_t truePeak) noexcept {
    const double x[kChannels] = {x0, x1, x2, x3, x4, x5};
    ByLayoutCase<PeakSampleStep, LayoutCase>(layout, m, x, truePeak != 0);
}

void IEBUMeter::ProcessFrames(IEBUMeter& m, const double* const* inputs, int32_t frames,
                              int32_t layout, uint8_t truePeak, int32_t run) noexcept {
    ByLayoutCase<FramesStep, LayoutCase>(layout, m, inputs, frames, layout, truePeak != 0, run);
}

double GetTruePeakMax(const IEBUMeter& m) noexcept { return GetTruePeakMax(m.truePeak); }

double IEBUMeter::GetIntegrated(const IEBUMeter& m) noexcept {
    return RoundToTenth(m.integrator.integratedLevel.load(std::memory_order_relaxed));
}
