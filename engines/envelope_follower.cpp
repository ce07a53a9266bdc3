#include "engines/envelope_follower.h"

#include <cmath>

namespace {
constexpr double kReleaseSeconds = 0.3;
constexpr double kFloor = 1e-8; // below this the light is off, and no denormals build up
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

double IEnvelopeFollower::Process(IEnvelopeFollower& e, double x) noexcept {
    x = std::fabs(x);
    double env = e.envelope.load(std::memory_order_relaxed);
    if (x > env) {
        e.holdCounter = 0;
        e.state = kHolding;
        env = x + (env - x) * e.attackFactor;
    } else if (e.state == kHolding) {
        e.holdCounter += 1;
        if (e.holdCounter > e.hold) {
            e.state = kRelease;
            env = x + (env - x) * e.releaseFactor;
        }
    } else if (e.state == kRelease) {
        env = x + (env - x) * e.releaseFactor;
    }
    if (env < kFloor)
        env = 0.0;
    e.envelope.store(env, std::memory_order_relaxed);
    return env;
}
