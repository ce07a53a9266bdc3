#include "engines/ebu_meter.h"

#include "engines/channel_peak.h"

#include <immintrin.h>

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

[[gnu::always_inline]] inline V4 Load(const double* p) noexcept {
    V4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

[[gnu::always_inline]] inline void Store(double* p, V4 v) noexcept { std::memcpy(p, &v, sizeof v); }

// Lanes o .. o + 3 of one K-weighting stage: one Direct Form I step with the guard on input
// and output. The design's a0 is exactly 1 and y / 1 is y in every case, so the division by a0
// is left out.
[[gnu::always_inline]] inline V4 KStage(IEBUMeter::KLanes& s, int o, V4 x) noexcept {
    const V4 in = x + kGuard;
    const V4 x1 = Load(s.x1 + o);
    const V4 y1 = Load(s.y1 + o);
    const V4 y = Load(s.b0 + o) * in + Load(s.b1 + o) * x1 + Load(s.b2 + o) * Load(s.x2 + o) -
                 Load(s.a1 + o) * y1 - Load(s.a2 + o) * Load(s.y2 + o) + kGuard;
    Store(s.x2 + o, x1);
    Store(s.x1 + o, in);
    Store(s.y2 + o, y1);
    Store(s.y1 + o, y);
    return y;
}

// Shelf first, then the high-pass, for lanes o .. o + 3.
[[gnu::always_inline]] inline V4 KWeight(IEBUMeter& m, int o, V4 x) noexcept {
    return KStage(m.highPassLanes, o, KStage(m.shelfLanes, o, x));
}

// Lanes that the layout does not weight keep their state; this saves and restores it.
struct LaneState {
    double v[2][4];
};

void SaveLane(const IEBUMeter& m, int lane, LaneState& s) noexcept {
    const IEBUMeter::KLanes* k[2] = {&m.shelfLanes, &m.highPassLanes};
    for (int i = 0; i < 2; ++i) {
        s.v[i][0] = k[i]->x1[lane];
        s.v[i][1] = k[i]->x2[lane];
        s.v[i][2] = k[i]->y1[lane];
        s.v[i][3] = k[i]->y2[lane];
    }
}

void RestoreLane(IEBUMeter& m, int lane, const LaneState& s) noexcept {
    IEBUMeter::KLanes* k[2] = {&m.shelfLanes, &m.highPassLanes};
    for (int i = 0; i < 2; ++i) {
        k[i]->x1[lane] = s.v[i][0];
        k[i]->x2[lane] = s.v[i][1];
        k[i]->y1[lane] = s.v[i][2];
        k[i]->y2[lane] = s.v[i][3];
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

// The loudness path of one sample. Which channels are K-weighted follows the layout number
// alone: channels 0 and 1 always, 2 and 3 above layout 0, 4 above 1, 5 above 2. A channel that
// is weighted while zeroed still carries the guard, and that small value is part of the
// result; a channel that is not weighted passes its input on unfiltered and keeps its state.
[[gnu::always_inline]] inline void LoudnessStep(IEBUMeter& m, const double* in, int32_t layout,
                                                int32_t run) noexcept {
    const int used = UsedInputs(layout);
    // The lanes are built from registers; a vector load of values just stored one by one
    // would stall on every sample.
    V4 lo = {in[0], used > 1 ? in[1] : 0.0, used > 2 ? in[2] : 0.0, used > 3 ? in[3] : 0.0};
    V4 hi = {used > 4 ? in[4] : 0.0, used > 5 ? in[5] : 0.0, 0.0, 0.0};

    LaneState keep[2];
    if (layout <= 0) {
        const double pass2 = lo[2];
        const double pass3 = lo[3];
        SaveLane(m, 2, keep[0]);
        SaveLane(m, 3, keep[1]);
        lo = KWeight(m, 0, lo);
        RestoreLane(m, 2, keep[0]);
        RestoreLane(m, 3, keep[1]);
        lo[2] = pass2;
        lo[3] = pass3;
    } else {
        lo = KWeight(m, 0, lo);
    }
    if (layout > 1) {
        const double pass5 = hi[1];
        if (layout == 2)
            SaveLane(m, 5, keep[0]);
        hi = KWeight(m, 4, hi);
        if (layout == 2) {
            RestoreLane(m, 5, keep[0]);
            hi[1] = pass5;
        }
    }
    const double x[IEBUMeter::kChannels] = {lo[0], lo[1], lo[2], lo[3], hi[0], hi[1]};
    m.layout = layout;
    if (run == 0)
        return;
    // Both windows see the same power; it is computed once.
    const double power = ILoudnessWindow::WeightedPower(x[0], x[1], x[2], x[3], x[4], x[5], layout);
    ILoudnessWindow::PushValue(m.momentary, power);
    ILoudnessWindow::PushValue(m.shortTerm, power);
    if (m.momentary.blockComplete != 0)
        IGatedIntegrator::Push(m.integrator,
                               m.momentary.currentMean.load(std::memory_order_relaxed));
    if (m.shortTerm.full.load(std::memory_order_relaxed) != 0 && m.shortTerm.blockComplete != 0)
        ILoudnessRange::Push(m.range, m.shortTerm.currentMean.load(std::memory_order_relaxed));
}

void LoudnessStepBaseline(IEBUMeter& m, const double* in, int32_t layout, int32_t run) noexcept {
    LoudnessStep(m, in, layout, run);
}

[[gnu::target("avx2")]] void LoudnessStepAvx2(IEBUMeter& m, const double* in, int32_t layout,
                                              int32_t run) noexcept {
    LoudnessStep(m, in, layout, run);
}

// The channel peak steps of one sample.
[[gnu::always_inline]] inline void PeakChannels(IEBUMeter& m, const double* x, int active,
                                                bool truePeak) noexcept {
    for (int c = 0; c < active; ++c)
        ProcessChannelPeak(m.truePeak[c], m.ballistics[c], m.clip[c], x[c], truePeak);
}

void PeakChannelsBaseline(IEBUMeter& m, const double* x, int active, bool truePeak) noexcept {
    PeakChannels(m, x, active, truePeak);
}

// The 4x detector with its four phase sums in one AVX register. Each lane adds its products
// in the same order as the scalar form, and no FMA is enabled, so the results are identical.
[[gnu::target("avx2")]] inline void TruePeak4Avx2(ITruePeakDetector& d, double x) noexcept {
    constexpr int32_t kDelays = ITruePeakDetector::kTapCount / 4;
    const double ax = std::fabs(x);
    int32_t pos = d.position - 1;
    if (pos < 0)
        pos += kDelays;
    const double s = x * d.factorAsDouble;
    d.history[pos] = s;
    d.history[pos + kDelays] = s;
    d.position = pos;
    const double* h = d.history + pos;
    const double* coef = d.phaseTaps;
    __m256d y = _mm256_setzero_pd();
    for (int32_t j = 0; j < kDelays; ++j)
        y = _mm256_add_pd(y, _mm256_mul_pd(_mm256_loadu_pd(coef + 4 * j), _mm256_set1_pd(h[j])));
    // |y|, with NaN lanes losing against 0 as they do in std::max; then the largest lane.
    __m256d a = _mm256_max_pd(_mm256_andnot_pd(_mm256_set1_pd(-0.0), y), _mm256_setzero_pd());
    __m128d b = _mm_max_pd(_mm256_castpd256_pd128(a), _mm256_extractf128_pd(a, 1));
    b = _mm_max_pd(b, _mm_unpackhi_pd(b, b));
    d.output = std::max(_mm_cvtsd_f64(b), ax) * d.gain;
    const double peak = d.runningMax.load(std::memory_order_relaxed);
    if (peak < d.output)
        d.runningMax.store(d.output, std::memory_order_relaxed);
}

[[gnu::target("avx2")]] void PeakChannelsAvx2(IEBUMeter& m, const double* x, int active,
                                              bool truePeak) noexcept {
    if (!truePeak || m.truePeak[0].factor != 4) {
        PeakChannels(m, x, active, truePeak);
        return;
    }
    for (int c = 0; c < active; ++c) {
        TruePeak4Avx2(m.truePeak[c], x[c]);
        IPeakBallistics::Update(m.ballistics[c], m.truePeak[c].output);
        IEnvelopeFollower::Process(
            m.clip[c], m.ballistics[c].heldPeak.load(std::memory_order_relaxed) > 1.0 ? 1.0 : 0.0);
    }
}

const bool kHasAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") != 0);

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
        LoudnessStepAvx2(m, x, layout, run);
    else
        LoudnessStepBaseline(m, x, layout, run);
}

void IEBUMeter::ProcessPeak(IEBUMeter& m, double x0, double x1, double x2, double x3, double x4,
                            double x5, int32_t layout, uint8_t truePeak) noexcept {
    double x[kChannels] = {x0, x1, x2, x3, x4, x5};
    for (int c = UsedInputs(layout); c < kChannels; ++c)
        x[c] = 0.0;
    const bool tp = truePeak != 0;
    int active = 1;
    if (layout > 3)
        active = 6;
    else if (layout > 2)
        active = 5;
    else if (layout > 1)
        active = 4;
    else if (layout > 0)
        active = 2;
    if (tp && kHasAvx2)
        PeakChannelsAvx2(m, x, active, tp);
    else
        PeakChannelsBaseline(m, x, active, tp);
}

double GetTruePeakMax(const IEBUMeter& m) noexcept { return GetTruePeakMax(m.truePeak); }
