#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>

// Attack-hold-release envelope. Fed with 1 while a held peak is above full scale and 0
// otherwise, it is the strip's clip light: on at once, held for `hold` samples from the rise,
// then released.
struct IEnvelopeFollower {
    static constexpr int32_t kIdle = 0;
    static constexpr int32_t kHolding = 1; // attack or hold
    static constexpr int32_t kRelease = 4;

    double attackFactor = 0.0;  // 0: the envelope jumps to a rising input
    double releaseFactor = 0.0; // per-sample factor, a fall by 10 per release time
    int32_t hold = 0;           // hold time in samples
    int32_t holdCounter = 0;    // samples held since the last rise
    std::atomic<double> envelope{0.0};
    int32_t state = kIdle;

    // Attack 0 s, release 0.3 s, hold one second (fs truncated).
    static void Init(IEnvelopeFollower& e, double sampleRate) noexcept;
    // Clears envelope and state; the hold counter restarts at the next rise.
    static void Reset(IEnvelopeFollower& e) noexcept;
    static double Process(IEnvelopeFollower& e, double x) noexcept {
        const double env =
            Step(e, e.envelope.load(std::memory_order_relaxed), e.state, e.holdCounter, x);
        e.envelope.store(env, std::memory_order_relaxed);
        return env;
    }

    // The same step on an envelope, state and hold counter held elsewhere (a run of samples
    // keeps them in registers); returns the new envelope.
    static double Step(const IEnvelopeFollower& e, double env, int32_t& state, int32_t& holdCounter,
                       double x) noexcept {
        x = std::fabs(x);
        if (x > env) {
            holdCounter = 0;
            state = kHolding;
            env = x + (env - x) * e.attackFactor;
        } else if (state == kHolding) {
            holdCounter += 1;
            if (holdCounter > e.hold) {
                state = kRelease;
                env = x + (env - x) * e.releaseFactor;
            }
        } else if (state == kRelease) {
            env = x + (env - x) * e.releaseFactor;
        }
        // Below this the light is off, and no denormals build up during the release.
        if (env < 1e-8)
            env = 0.0;
        return env;
    }
};
