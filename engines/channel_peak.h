#pragma once

#include "engines/envelope_follower.h"
#include "engines/finite_sample.h"
#include "engines/peak_ballistics.h"
#include "engines/true_peak_detector.h"

#include <cfloat>
#include <cmath>

// One sample of a channel's peak meter: the true peak (or the sample peak) drives the
// ballistics, and a held peak above full scale lights the clip envelope.
inline void ProcessChannelPeak(ITruePeakDetector& detector, IPeakBallistics& ballistics,
                               IEnvelopeFollower& clip, double x, bool truePeak) noexcept {
    double v;
    if (truePeak) {
        ITruePeakDetector::Process(detector, x);
        v = detector.output;
    } else {
        v = std::fabs(x);
    }
    IPeakBallistics::Update(ballistics, v);
    IEnvelopeFollower::Process(
        clip, ballistics.heldPeak.load(std::memory_order_relaxed) > 1.0 ? 1.0 : 0.0);
}

// The peak meter of one channel over a run of n samples whose peak values (true or sample
// peaks) value(i) gives: what ProcessChannelPeak gives after each, with the meter's state in
// locals for the run, so that a loop keeps it in registers.
template <class Value>
[[gnu::always_inline]] inline void RunChannelPeak(IPeakBallistics& ballistics,
                                                  IEnvelopeFollower& clip, int32_t n,
                                                  Value&& value) noexcept {
    double maximum = ballistics.maximum.load(std::memory_order_relaxed);
    double held = ballistics.heldPeak.load(std::memory_order_relaxed);
    double envelope = clip.envelope.load(std::memory_order_relaxed);
    int32_t state = clip.state;
    int32_t holdCounter = clip.holdCounter;
    const double decay = ballistics.decayFactor;
    for (int32_t i = 0; i < n; ++i) {
        IPeakBallistics::Step(maximum, held, decay, value(i));
        envelope =
            IEnvelopeFollower::Step(clip, envelope, state, holdCounter, held > 1.0 ? 1.0 : 0.0);
    }
    ballistics.maximum.store(maximum, std::memory_order_relaxed);
    ballistics.heldPeak.store(held, std::memory_order_relaxed);
    clip.envelope.store(envelope, std::memory_order_relaxed);
    clip.state = state;
    clip.holdCounter = holdCounter;
}

// The true peaks of kCount channels' detectors (all at one rate) over a run of n samples:
// peak[c][i] is the output of channel c's detector after its sample x[c][i].
template <int kCount, int kLength, class Inputs>
[[gnu::always_inline]] inline void TruePeaks(ITruePeakDetector* detectors, const Inputs& x,
                                             int32_t n, double (&peak)[kCount][kLength]) noexcept {
    if (detectors[0].factor == 4) {
        for (int c = 0; c < kCount; ++c)
            ITruePeakDetector::ProcessFourTimesRun(detectors[c], x[c], n, peak[c]);
        return;
    }
    for (int c = 0; c < kCount; ++c)
        for (int32_t i = 0; i < n; ++i) {
            ITruePeakDetector::Process(detectors[c], x[c][i]);
            peak[c][i] = detectors[c].output;
        }
}

// What the peak meters take from a channel's values: the values as they are (true peaks), their
// magnitudes (sample peaks of finite samples), or the magnitudes of the samples with those that
// are not finite as silence.
enum class PeakOf { kValue, kMagnitude, kFiniteMagnitude };

template <PeakOf kOf> [[gnu::always_inline]] inline double PeakValue(double x) noexcept {
    if constexpr (kOf == PeakOf::kValue)
        return x;
    else if constexpr (kOf == PeakOf::kMagnitude)
        return std::fabs(x);
    else
        return std::fabs(FiniteSample(x));
}

template <PeakOf kOf>
[[gnu::always_inline]] inline lanes::Double4 PeakValues(lanes::Double4 x) noexcept {
    if constexpr (kOf == PeakOf::kValue) {
        return x;
    } else {
        const lanes::Double4 a = lanes::Abs(x);
        if constexpr (kOf == PeakOf::kMagnitude)
            return a;
        else
            return a <= DBL_MAX ? a : lanes::Double4{0.0, 0.0, 0.0, 0.0};
    }
}

// The channel in lane l of group g when kCount channels go four to a vector: lanes past the last
// channel repeat it, and nothing is stored from them.
template <int kCount> [[gnu::always_inline]] constexpr int PeakLane(int g, int l) noexcept {
    return 4 * g + l < kCount ? 4 * g + l : kCount - 1;
}

template <int kCount>
[[gnu::always_inline]] inline lanes::Double4 PeakLanes(const double* v, int g) noexcept {
    return lanes::Double4{v[PeakLane<kCount>(g, 0)], v[PeakLane<kCount>(g, 1)],
                          v[PeakLane<kCount>(g, 2)], v[PeakLane<kCount>(g, 3)]};
}

// The peak meters of kCount channels over a run of n samples, the peak value of sample i of
// channel c taken from rows[c][i] as kOf says: what RunChannelPeak gives on each channel. The
// channels' ballistics run side by side first, from three channels on four channels to a vector
// (four samples of four channels loaded and turned about). A channel whose clip light rests (off
// and not holding) and whose held peak stays at or below full scale over the run feeds it 0
// throughout, which leaves it as it is; any other channel runs again from its untouched state
// with the light.
template <int kCount, PeakOf kOf>
[[gnu::always_inline]] inline void RunChannelPeaks(IPeakBallistics* ballistics,
                                                   IEnvelopeFollower* clip, int32_t n,
                                                   const double* const* rows) noexcept {
    using lanes::Double4;
    using lanes::Mask4;
    constexpr int kSlots = kCount > 0 ? kCount : 1;
    const auto peak = [rows](int c, int32_t i) { return PeakValue<kOf>(rows[c][i]); };
    double maximum[kSlots];
    double held[kSlots];
    double decay[kSlots];
    bool over[kSlots];
    for (int c = 0; c < kCount; ++c) {
        maximum[c] = ballistics[c].maximum.load(std::memory_order_relaxed);
        held[c] = ballistics[c].heldPeak.load(std::memory_order_relaxed);
        decay[c] = ballistics[c].decayFactor;
        over[c] = false;
    }
    int32_t first = 0;
    if constexpr (kCount >= 3) {
        constexpr int kGroups = (kCount + 3) / 4;
        const auto lane = [](int g, int l) { return PeakLane<kCount>(g, l); };
        Double4 maxV[kGroups], heldV[kGroups], decayV[kGroups];
        Mask4 overV[kGroups];
        for (int g = 0; g < kGroups; ++g) {
            maxV[g] = PeakLanes<kCount>(maximum, g);
            heldV[g] = PeakLanes<kCount>(held, g);
            decayV[g] = PeakLanes<kCount>(decay, g);
            overV[g] = Mask4{0, 0, 0, 0};
        }
        for (; first + 4 <= n; first += 4)
            for (int g = 0; g < kGroups; ++g) {
                Double4 r[4];
                for (int l = 0; l < 4; ++l)
                    r[l] = PeakValues<kOf>(lanes::Load(rows[lane(g, l)] + first));
                // f[k] holds sample first + k of the group's four channels.
                const Double4 t0 = __builtin_shuffle(r[0], r[1], Mask4{0, 4, 2, 6});
                const Double4 t1 = __builtin_shuffle(r[0], r[1], Mask4{1, 5, 3, 7});
                const Double4 t2 = __builtin_shuffle(r[2], r[3], Mask4{0, 4, 2, 6});
                const Double4 t3 = __builtin_shuffle(r[2], r[3], Mask4{1, 5, 3, 7});
                const Double4 f[4] = {__builtin_shuffle(t0, t2, Mask4{0, 1, 4, 5}),
                                      __builtin_shuffle(t1, t3, Mask4{0, 1, 4, 5}),
                                      __builtin_shuffle(t0, t2, Mask4{2, 3, 6, 7}),
                                      __builtin_shuffle(t1, t3, Mask4{2, 3, 6, 7})};
                for (int k = 0; k < 4; ++k) {
                    maxV[g] = maxV[g] < f[k] ? f[k] : maxV[g];
                    heldV[g] = f[k] > heldV[g] ? f[k] : heldV[g] * decayV[g];
                    overV[g] |= heldV[g] > 1.0;
                }
            }
        for (int c = 0; c < kCount; ++c) {
            maximum[c] = maxV[c / 4][c % 4];
            held[c] = heldV[c / 4][c % 4];
            over[c] = overV[c / 4][c % 4] != 0;
        }
    }
    for (int32_t i = first; i < n; ++i)
        for (int c = 0; c < kCount; ++c) {
            IPeakBallistics::Step(maximum[c], held[c], decay[c], peak(c, i));
            over[c] |= held[c] > 1.0;
        }
    for (int c = 0; c < kCount; ++c) {
        const bool rests = clip[c].state != IEnvelopeFollower::kHolding &&
                           clip[c].envelope.load(std::memory_order_relaxed) == 0.0;
        if (over[c] || !rests) {
            RunChannelPeak(ballistics[c], clip[c], n, [&peak, c](int32_t i) { return peak(c, i); });
            continue;
        }
        ballistics[c].maximum.store(maximum[c], std::memory_order_relaxed);
        ballistics[c].heldPeak.store(held[c], std::memory_order_relaxed);
    }
}
