#include "engines/envelope_follower.h"

#include <cmath>

namespace {
constexpr double kReleaseSeconds = 0.3;
} // namespace

void IEnvelopeFollower::Init(IEnvelopeFollower& e, double sampleRate) noexcept {
    // An attack time of 0 gives the factor 10^(-inf) = 0: the envelope follows a rise at once.
    e.attackFactor = 0.0;
    e.releaseFactor = std::pow(10.0, -1.0 / (sampleRate * kReleaseSeconds));
    e.hold = static_cast<int32_t>(sampleRate);
    e.holdCounter = 0;
    Reset(e);
}

void IEnvelopeFollower::Reset(IEnvelopeFollower& e) noexcept {
    e.envelope.store(0.0, std::memory_order_relaxed);
    e.state = kIdle;
}
