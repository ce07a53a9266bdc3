#pragma once

#include "engines/envelope_follower.h"
#include "engines/peak_ballistics.h"
#include "engines/true_peak_detector.h"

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

// The peak meters of kCount channels over a run of n samples, peak(c, i) giving the peak value of
// sample i of channel c (it must only read): what RunChannelPeak gives on each channel. The
// channels' ballistics run side by side first. A channel whose clip light rests (off and not
// holding) and whose held peak stays at or below full scale over the run feeds it 0 throughout,
// which leaves it as it is; any other channel runs again from its untouched state with the
// light.
template <int kCount, class Peak>
[[gnu::always_inline]] inline void RunChannelPeaks(IPeakBallistics* ballistics,
                                                   IEnvelopeFollower* clip, int32_t n,
                                                   Peak&& peak) noexcept {
    constexpr int kSlots = kCount > 0 ? kCount : 1;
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
    for (int32_t i = 0; i < n; ++i)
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
