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

    // A run of n input samples through one detector that oversamples by 4, with the results of
    // Process for each in turn: out[i] is the output after sample i, and the running maximum
    // follows all of them. Four successive outputs are computed side by side, one vector per
    // phase, each lane adding its products in the scalar order; the maxima across the phases
    // then need no shuffling.
    [[gnu::always_inline]] static void ProcessFourTimesRun(ITruePeakDetector& d, const double* x,
                                                           int32_t n, double* out) noexcept {
        using lanes::Double4;
        constexpr int32_t kDelays = kTapCount / 4;
        constexpr int32_t kPart = 64;
        // The taps as vectors of one coefficient each: tap[j][p] multiplies the input j samples
        // ago in phase p.
        Double4 tap[kDelays][4];
        for (int32_t j = 0; j < kDelays; ++j)
            for (int p = 0; p < 4; ++p) {
                const double c = d.phaseTaps[j * 4 + p];
                tap[j][p] = Double4{c, c, c, c};
            }
        const Double4 zero = Double4{0.0, 0.0, 0.0, 0.0};
        const Double4 gain = Double4{d.gain, d.gain, d.gain, d.gain};
        Double4 largest = zero;
        for (int32_t first = 0; first < n; first += kPart) {
            const int32_t m = n - first < kPart ? n - first : kPart;
            // The scaled inputs in time order: the last kDelays - 1 before the part, then the
            // part's, then zeros up to a whole vector.
            double run[kDelays - 1 + kPart + 3];
            for (int32_t j = 0; j < kDelays - 1; ++j)
                run[kDelays - 2 - j] = d.history[d.position + j];
            for (int32_t i = 0; i < m; ++i)
                run[kDelays - 1 + i] = x[first + i] * d.factorAsDouble;
            for (int32_t i = m; i < m + 3; ++i)
                run[kDelays - 1 + i] = 0.0;
            const double* part = x + first;
            int32_t i = 0;
            for (; i + 8 <= m; i += 8) {
                const Double4 ax[2] = {lanes::Abs(lanes::Load(part + i)),
                                       lanes::Abs(lanes::Load(part + i + 4))};
                Double4 o[2];
                FourTimesOutputs<2>(tap, gain, run + kDelays - 1 + i, ax, o);
                for (int q = 0; q < 2; ++q) {
                    largest = largest < o[q] ? o[q] : largest;
                    lanes::Store(out + first + i + 4 * q, o[q]);
                }
            }
            for (; i + 4 <= m; i += 4) {
                const Double4 ax[1] = {lanes::Abs(lanes::Load(part + i))};
                Double4 o[1];
                FourTimesOutputs<1>(tap, gain, run + kDelays - 1 + i, ax, o);
                largest = largest < o[0] ? o[0] : largest;
                lanes::Store(out + first + i, o[0]);
            }
            if (i < m) {
                // The lanes past the part's end hold no output and count as 0.
                Double4 ax = zero;
                lanes::Mask4 valid = {};
                for (int l = 0; i + l < m; ++l) {
                    ax[l] = std::fabs(part[i + l]);
                    valid[l] = -1;
                }
                Double4 sums[1];
                FourTimesOutputs<1>(tap, gain, run + kDelays - 1 + i, &ax, sums);
                const Double4 o = valid != 0 ? sums[0] : zero;
                largest = largest < o ? o : largest;
                for (int l = 0; i + l < m; ++l)
                    out[first + i + l] = o[l];
            }
            // The history as Process leaves it: the position moves back one slot per input, and
            // the newest kDelays inputs are the ones that stay.
            const int32_t kept = m > kDelays ? kDelays : m;
            d.position = ((d.position - (m - kept)) % kDelays + kDelays) % kDelays;
            for (int32_t k = m - kept; k < m; ++k) {
                int32_t pos = d.position - 1;
                if (pos < 0)
                    pos += kDelays;
                d.history[pos] = run[kDelays - 1 + k];
                d.history[pos + kDelays] = run[kDelays - 1 + k];
                d.position = pos;
            }
        }
        if (n > 0)
            d.output = out[n - 1];
        double peak = d.runningMax.load(std::memory_order_relaxed);
        for (int l = 0; l < 4; ++l)
            if (peak < largest[l])
                peak = largest[l];
        d.runningMax.store(peak, std::memory_order_relaxed);
    }

    // The outputs of the 4 kQuads successive samples whose scaled inputs are h[0 .. 4 kQuads - 1],
    // for ProcessFourTimesRun: ax[q] holds |x| of samples 4q .. 4q + 3. Each tap is loaded once
    // for all of them.
    template <int kQuads>
    [[gnu::always_inline]] static void
    FourTimesOutputs(const lanes::Double4 (&tap)[kTapCount / 4][4], lanes::Double4 gain,
                     const double* h, const lanes::Double4* ax, lanes::Double4* o) noexcept {
        using lanes::Double4;
        const Double4 zero = Double4{0.0, 0.0, 0.0, 0.0};
        Double4 y[kQuads][4];
        for (int q = 0; q < kQuads; ++q)
            for (int p = 0; p < 4; ++p)
                y[q][p] = zero;
        for (int32_t j = 0; j < kTapCount / 4; ++j) {
            Double4 hj[kQuads];
            for (int q = 0; q < kQuads; ++q)
                hj[q] = lanes::Load(h + 4 * q - j);
            for (int p = 0; p < 4; ++p)
                for (int q = 0; q < kQuads; ++q)
                    y[q][p] = y[q][p] + tap[j][p] * hj[q];
        }
        for (int q = 0; q < kQuads; ++q) {
            // |y| with NaN lanes losing against 0, as they do in std::max; then the largest
            // phase, paired as Process pairs them.
            Double4 a[4];
            for (int p = 0; p < 4; ++p) {
                const Double4 abs = lanes::Abs(y[q][p]);
                a[p] = abs > 0.0 ? abs : zero;
            }
            const Double4 a01 = a[0] < a[1] ? a[1] : a[0];
            const Double4 a23 = a[2] < a[3] ? a[3] : a[2];
            const Double4 v = a01 < a23 ? a23 : a01;
            o[q] = (v < ax[q] ? ax[q] : v) * gain;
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
