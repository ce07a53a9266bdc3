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
