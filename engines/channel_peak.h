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

// The peak meters (ballistics and clip envelopes) of kCount channels for a run of samples: their
// state is copied out here and stored back once at the run's end, so that a loop keeps it in
// registers. Step gives what ProcessChannelPeak gives after its peak value.
template <int kCount> struct PeakMeterRun {
    static constexpr int kSlots = kCount > 0 ? kCount : 1;
    IPeakBallistics* ballistics;
    IEnvelopeFollower* clip;
    double maximum[kSlots];
    double held[kSlots];
    double envelope[kSlots];
    int32_t state[kSlots];
    int32_t holdCounter[kSlots];

    [[gnu::always_inline]] PeakMeterRun(IPeakBallistics* b, IEnvelopeFollower* e) noexcept
        : ballistics(b), clip(e) {
        for (int c = 0; c < kCount; ++c) {
            maximum[c] = b[c].maximum.load(std::memory_order_relaxed);
            held[c] = b[c].heldPeak.load(std::memory_order_relaxed);
            envelope[c] = e[c].envelope.load(std::memory_order_relaxed);
            state[c] = e[c].state;
            holdCounter[c] = e[c].holdCounter;
        }
    }

    // One sample of channel c, whose true or sample peak is v.
    [[gnu::always_inline]] void Step(int c, double v) noexcept {
        IPeakBallistics::Step(maximum[c], held[c], ballistics[c].decayFactor, v);
        envelope[c] = IEnvelopeFollower::Step(clip[c], envelope[c], state[c], holdCounter[c],
                                              held[c] > 1.0 ? 1.0 : 0.0);
    }

    [[gnu::always_inline]] void Store() const noexcept {
        for (int c = 0; c < kCount; ++c) {
            ballistics[c].maximum.store(maximum[c], std::memory_order_relaxed);
            ballistics[c].heldPeak.store(held[c], std::memory_order_relaxed);
            clip[c].envelope.store(envelope[c], std::memory_order_relaxed);
            clip[c].state = state[c];
            clip[c].holdCounter = holdCounter[c];
        }
    }
};
