/*
 * Turns the measurements gathered in the detector's parts into seven features, then into a speech
 * decision. SpeechDetectorClassify fills the feature array, scores it with a table of weighted
 * threshold tests and sums the last four scores, whose sign decides. Both periodicity functions
 * also advance history kept in their parts, so each must run exactly once per classification. The
 * other features only read their rings, apart from one scratch copy used for sorting.
 */
#include "engines/speech_classifier.h"

#include <cmath>

namespace {

// The lengths used here are powers of two, so multiplying by the reciprocal is exact and equals a
// division.
template <int32_t N> float Mean(const float* x) {
    float sum = 0.0f;
    for (int32_t i = 0; i < N; ++i)
        sum += x[i];
    return sum * (1.0f / static_cast<float>(N));
}

// Zero, negative and NaN inputs give 0 instead of an infinity or NaN. Since inputs below 1 have
// negative logs, 0 is not the lowest result.
float LogOrZero(float x) {
    return x > 0.0f ? static_cast<float>(std::log(static_cast<double>(x))) : 0.0f;
}

// F1: third central moment of the spectral slopes, on a log scale.
float SlopeMoment(const SpeechSlopePart& part) {
    const float m = Mean<64>(part.slopeRing);
    float sum = 0.0f;
    for (float s : part.slopeRing) {
        const float d = s - m;
        sum += d * d * d;
    }
    const float m3 = sum * (1.0f / 64.0f);
    return LogOrZero(std::fabs(m3));
}

// F2: dips of the sub-frame energy below a quarter of its mean, in slot order.
float EnergyDips(const SpeechEnergyRing& energy) {
    const float m = Mean<128>(energy.ring);
    int32_t dips = 0;
    // Only the step from above to below counts, so a long dip counts once. With a mean of 8 the
    // limit is 2: energies 3, 1, 1, 3 give one dip.
    for (int32_t i = 1; i < 128; ++i)
        if (4.0f * energy.ring[i] < m && 4.0f * energy.ring[i - 1] > m)
            ++dips;
    return static_cast<float>(dips);
}

// F0: mean spectral flux, on a log scale.
float FluxLevel(const SpeechFluxPart& flux) { return LogOrZero(Mean<32>(flux.ring)); }

// Replaces re/im (length n) with the autocorrelation of re, times n, in re.
void Autocorrelate(float* re, float* im, int32_t n) {
    SpeechDetectorFFT(re, im, n);
    for (int32_t k = 0; k < n; ++k) {
        re[k] = re[k] * re[k] + im[k] * im[k];
        im[k] = 0.0f;
    }
    // The power spectrum is real and even, so a second forward transform serves as the inverse,
    // apart from the factor n. Callers divide by lag 0, which cancels it.
    SpeechDetectorFFT(re, im, n);
}

float PeakFrom(const float* x, int32_t first, int32_t last) {
    float peak = 0.0f;
    for (int32_t k = first; k <= last; ++k)
        if (x[k] > peak)
            peak = x[k];
    return peak;
}

} // namespace

float SpeechDetectorEnergyPeriodicity(SpeechEnergyPeriodicityPart* part) {
    float ringSum = 0.0f;
    for (float e : part->energyRing)
        ringSum += e;
    float historySum = 0.0f;
    for (float e : part->history)
        historySum += e;
    const float m = (ringSum + historySum) * (1.0f / 256.0f);

    for (int32_t j = 0; j < 128; ++j) {
        part->real[j] = part->history[j] - m;
        // Reading from position puts the ring in time order, oldest first, directly after the
        // older history.
        part->real[128 + j] = part->energyRing[(part->position + j) % 128] - m;
    }
    // Zero padding to twice the length keeps lags up to 255 from wrapping around onto the start of
    // the signal.
    for (int32_t j = 256; j < 512; ++j)
        part->real[j] = 0.0f;
    for (float& v : part->imag)
        v = 0.0f;

    // The 32 oldest ring values are overwritten by the next eight passes, so they move into
    // the history, which stays the 128 energies right before the ring's oldest.
    for (int32_t j = 0; j < 96; ++j)
        part->history[j] = part->history[j + 32];
    // With position 120, this copies slots 120 to 127 and then 0 to 23. It must follow the copy
    // into real, which still needs the old history.
    for (int32_t j = 0; j < 32; ++j)
        part->history[96 + j] = part->energyRing[(part->position + j) % 128];

    Autocorrelate(part->real, part->imag, 512);
    const float p = PeakFrom(part->real, 30, 255);
    // Dividing by lag 0 makes the result independent of level. Constant energies leave lag 0 at
    // zero and give 0.
    return part->real[0] > 0.0f ? p / part->real[0] : 0.0f;
}

float SpeechDetectorVariancePeriodicity(SpeechVariancePart* part) {
    const float m = Mean<128>(part->ring);
    // Written negated so that a NaN mean also returns here, before the divisions; the kept
    // autocorrelations then stay unchanged.
    if (!(m > 0.0f))
        return 0.0f;
    float normSum = 0.0f;
    for (float v : part->ring)
        normSum += v / m;
    const float t = normSum * (1.0f / 128.0f);

    for (int32_t j = 0; j < 128; ++j)
        part->real[j] = part->ring[(part->position + j) % 128] / m - t;
    for (int32_t j = 128; j < 256; ++j)
        part->real[j] = 0.0f;
    for (float& v : part->imag)
        v = 0.0f;
    Autocorrelate(part->real, part->imag, 256);

    // Smoothing over three classifications steadies the periodicity estimate; the kept
    // autocorrelations are the unsmoothed ones.
    for (int32_t k = 0; k < 128; ++k) {
        const float r = part->real[k];
        part->real[k] = (r + 0.5f * part->previous[k]) + 0.25f * part->before[k];
        // The order matters: previous must move to before ahead of being overwritten by r.
        part->before[k] = part->previous[k];
        part->previous[k] = r;
    }
    const float p = PeakFrom(part->real, 10, 127);
    return part->real[0] != 0.0f ? p / part->real[0] : 0.0f;
}

float SpeechDetectorMedianRatio(SpeechCrossingPartA* part) {
    float* c = part->sorted;
    // Sorting works on a copy because the ring must keep its slot order.
    for (int32_t i = 0; i < 128; ++i)
        c[i] = part->ring[i];
    const float m = Mean<128>(c);
    for (int32_t i = 0; i < 127; ++i) {
        int32_t largest = i;
        for (int32_t k = i + 1; k < 128; ++k)
            if (c[k] > c[largest])
                largest = k;
        const float t = c[i];
        c[i] = c[largest];
        c[largest] = t;
    }
    // After the descending sort, entries 63 and 64 are the middle pair of 128, so their average is
    // the median.
    return m != 0.0f ? (c[63] + c[64]) * 0.5f / m : 0.0f;
}

float SpeechDetectorSkewness(SpeechCrossingPartB* part) {
    const float m = Mean<128>(part->ring);
    float sum2 = 0.0f;
    float sum3 = 0.0f;
    for (float x : part->ring) {
        const float d = x - m;
        sum2 += d * d;
        sum3 += d * d * d;
    }
    const float m2 = sum2 * (1.0f / 128.0f);
    const float m3 = sum3 * (1.0f / 128.0f);
    if (!(std::fabs(m3) > 0.0f && m2 > 0.0f))
        return 0.0f;
    const float root = static_cast<float>(std::sqrt(static_cast<double>(m2)));
    const float sign = m3 < 0.0f ? -1.0f : 1.0f;
    // This is the third moment over the variance to the power 1.5, so scaling the input leaves it
    // unchanged. One 128 among 127 zeros gives 16002 / 127^1.5, about 11.2.
    return sign * std::fabs(m3) / (root * m2);
}

float SpeechDetectorScore(const float* features) {
    float score = 0.0f;
    for (const SpeechStump& stump : kSpeechStumps) {
        const float d = features[stump.feature] - stump.threshold;
        // A feature equal to its threshold takes the upper side. For example, feature 3, threshold
        // 2, polarity -1 and weight 0.5 add -0.5.
        const float s = d < 0.0f ? -1.0f : 1.0f;
        score += (s * stump.polarity) * stump.weight;
    }
    return score;
}

void SpeechDetectorClassify(SpeechDetector* state) {
    float* f = state->features;
    f[1] = SlopeMoment(*state->slope);
    f[6] = SpeechDetectorEnergyPeriodicity(state->energyPeriodicity);
    f[2] = EnergyDips(*state->energy);
    f[5] = SpeechDetectorVariancePeriodicity(state->variance);
    f[0] = FluxLevel(*state->flux);
    f[4] = SpeechDetectorMedianRatio(state->crossingA);
    f[3] = SpeechDetectorSkewness(state->crossingB);

    SpeechDecisionRing& ring = *state->decisions;
    ring.scores[ring.position] = SpeechDetectorScore(f);
    ring.position = (ring.position + 1) % 4;
    // Only the sign matters, so the sum needs no division by four. Scores -1, 0.5, 0.25 and 0
    // total -0.25 and give 0.
    float total = 0.0f;
    for (float s : ring.scores)
        total += s;
    // A total of exactly 0, or one that is not a number, counts as speech.
    state->decision = total < 0.0f ? 0 : 1;
}
