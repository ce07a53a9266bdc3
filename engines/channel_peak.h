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
