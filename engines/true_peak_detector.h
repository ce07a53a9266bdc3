#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engines/vector_lanes.h"

// Estimates the inter-sample peak of one channel by polyphase oversampling with a 48-tap
// interpolation filter: 4x up to 48 kHz, 2x up to 96 kHz, none above.
struct ITruePeakDetector {
    static constexpr int32_t kTapCount = 48;
    // Both prototypes are symmetric; entry 4k + p of the 4x table is coefficient k of phase p.
    static const double kTable4x[kTapCount];
    static const double kTable2x[kTapCount];

    const double* taps = nullptr; // the table in use, nullptr without oversampling
    double tapSum = 1.0;          // sum of the table in use (1 without oversampling)
    double gain = 1.0;            // 1 / tapSum
    int32_t factor = 1;           // oversampling factor L: 4, 2 or 1
    int32_t tapCount = kTapCount;
    int32_t position = 0; // newest slot of the history
    // The last 48 / L scaled inputs, newest first from `position`, stored twice so that the
    // window is always one contiguous run.
    double history[kTapCount] = {}; // 2 x at most 24 inputs
    // Coefficients regrouped per delay: phaseTaps[j * L + p] multiplies the input j samples ago
    // in phase p, so all phases of one delay sit side by side.
    double phaseTaps[kTapCount] = {};
    double output = 0.0;                 // linear value of the last Process call
    std::atomic<double> runningMax{0.0}; // largest output since the last reset; read by displays
    double factorAsDouble = 1.0;         // L, the input scale

    // Chooses factor and table for the sample rate (Hz) and resets.
    static void Init(ITruePeakDetector& d, double sampleRate) noexcept;
    static void Reset(ITruePeakDetector& d) noexcept;
    // Runs one input sample (full scale 1.0); read `output` afterwards. Inline, so that the
    // engines' per-sample loops compile it for the instruction set they are built for.
    static void Process(ITruePeakDetector& d, double x) noexcept {
        const double ax = std::fabs(x);
        double v = ax;
        if (d.factor > 1) {
            const int32_t delays = kTapCount / d.factor;
            int32_t pos = d.position - 1;
            if (pos < 0)
                pos += delays;
            const double s = x * d.factorAsDouble;
            d.history[pos] = s;
            d.history[pos + delays] = s;
            d.position = pos;
            v = d.factor == 4 ? LargestPhase<4>(d.phaseTaps, d.history + pos)
                              : LargestPhase<2>(d.phaseTaps, d.history + pos);
            v = std::max(v, ax);
        }
        d.output = v * d.gain;
        const double peak = d.runningMax.load(std::memory_order_relaxed);
        if (peak < d.output)
            d.runningMax.store(d.output, std::memory_order_relaxed);
    }

    // One input sample for each of kCount detectors that oversample by 4 at one rate, as Process
    // would run it on each, with a detector's four phase sums side by side in one vector. The
    // detectors advance together through the twelve delays, so their sums overlap in time; each
    // lane still adds its products in the scalar order. They share the first detector's
    // coefficients. Without kTrackMaximum the running maxima are left to the caller.
    template <int kCount, bool kTrackMaximum = true>
    [[gnu::always_inline]] static void ProcessFourTimes(ITruePeakDetector* detectors,
                                                        const double* x) noexcept {
        using lanes::Double4;
        constexpr int32_t kDelays = kTapCount / 4;
        const double* h[kCount];
        for (int c = 0; c < kCount; ++c) {
            ITruePeakDetector& d = detectors[c];
            int32_t pos = d.position - 1;
            if (pos < 0)
                pos += kDelays;
            const double s = x[c] * d.factorAsDouble;
            d.history[pos] = s;
            d.history[pos + kDelays] = s;
            d.position = pos;
            h[c] = d.history + pos;
        }
        const double* coef = detectors[0].phaseTaps;
        Double4 y[kCount];
        for (int c = 0; c < kCount; ++c)
            y[c] = Double4{0.0, 0.0, 0.0, 0.0};
        for (int32_t j = 0; j < kDelays; ++j) {
            const Double4 cj = lanes::Load(coef + 4 * j);
            for (int c = 0; c < kCount; ++c)
                y[c] = y[c] + cj * h[c][j];
        }
        for (int c = 0; c < kCount; ++c) {
            ITruePeakDetector& d = detectors[c];
            // |y| with NaN lanes losing against 0, as they do in std::max; then the largest lane.
            const Double4 abs = lanes::Abs(y[c]);
            const Double4 a = abs > 0.0 ? abs : Double4{0.0, 0.0, 0.0, 0.0};
            const double v = std::max(std::max(a[0], a[1]), std::max(a[2], a[3]));
            d.output = std::max(v, std::fabs(x[c])) * d.gain;
            if constexpr (kTrackMaximum) {
                const double peak = d.runningMax.load(std::memory_order_relaxed);
                if (peak < d.output)
                    d.runningMax.store(d.output, std::memory_order_relaxed);
            }
        }
    }

    // The largest |y_p| of the phase sums y_p = sum over j of coef[j L + p] * h[j], each sum
    // added from j = 0 upward. The phases are independent sums, so they run side by side in
    // vector lanes without changing the order within any of them.
    template <int L> static double LargestPhase(const double* coef, const double* h) noexcept {
        constexpr int kDelays = kTapCount / L;
#if defined(__SSE2__)
        // Two phases per register; a NaN lane loses against 0 like it does in std::max.
        constexpr int kPairs = L / 2;
        __m128d y[kPairs];
        for (int q = 0; q < kPairs; ++q)
            y[q] = _mm_setzero_pd();
        for (int j = 0; j < kDelays; ++j) {
            const __m128d hj = _mm_set1_pd(h[j]);
            for (int q = 0; q < kPairs; ++q)
                y[q] = _mm_add_pd(y[q], _mm_mul_pd(_mm_loadu_pd(coef + j * L + 2 * q), hj));
        }
        const __m128d signMask = _mm_set1_pd(-0.0);
        __m128d best = _mm_setzero_pd();
        for (int q = 0; q < kPairs; ++q)
            best = _mm_max_pd(best, _mm_max_pd(_mm_andnot_pd(signMask, y[q]), _mm_setzero_pd()));
        return std::max(_mm_cvtsd_f64(best), _mm_cvtsd_f64(_mm_unpackhi_pd(best, best)));
#else
        double y[L] = {};
        for (int j = 0; j < kDelays; ++j)
            for (int p = 0; p < L; ++p)
                y[p] += coef[j * L + p] * h[j];
        double out = 0.0;
        for (int p = 0; p < L; ++p)
            out = std::max(out, std::fabs(y[p]));
        return out;
#endif
    }
};

// The largest running maximum of six detectors in dB, -144 when none measured anything.
double GetTruePeakMax(const ITruePeakDetector (&detectors)[6]) noexcept;
