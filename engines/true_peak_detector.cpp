/*
 * Holds the coefficients, set-up and read-out of the true peak measurement, while the per-sample
 * filtering sits inline in the header. Init has to run before the first sample, because it picks
 * the table and derives the regrouped taps and the gain that the filtering reads. Each detector
 * then keeps its own running maximum, and GetTruePeakMax folds six of them into one level.
 */
#include "engines/true_peak_detector.h"

#include "engines/loudness_level.h"

#include <algorithm>
#include <cmath>
#include <iterator>

// Interpolation filter with four phases of twelve coefficients, interleaved by phase.
const double ITruePeakDetector::kTable4x[kTapCount] = {
    0.0017089843750,  -0.0291748046875, -0.0189208984375, -0.0083007812500, // k = 0
    0.0109863281250,  0.0292968750000,  0.0330810546875,  0.0148925781250,  // k = 1
    -0.0196533203125, -0.0517578125000, -0.0582275390625, -0.0266113281250, // k = 2
    0.0332031250000,  0.0891113281250,  0.1015625000000,  0.0476074218750,  // k = 3
    -0.0594482421875, -0.1665039062500, -0.2003173828125, -0.1022949218750, // k = 4
    0.1373291015625,  0.4650878906250,  0.7797851562500,  0.9721679687500,  // k = 5
    0.9721679687500,  0.7797851562500,  0.4650878906250,  0.1373291015625,  // k = 6
    -0.1022949218750, -0.2003173828125, -0.1665039062500, -0.0594482421875, // k = 7
    0.0476074218750,  0.1015625000000,  0.0891113281250,  0.0332031250000,  // k = 8
    -0.0266113281250, -0.0582275390625, -0.0517578125000, -0.0196533203125, // k = 9
    0.0148925781250,  0.0330810546875,  0.0292968750000,  0.0109863281250,  // k = 10
    -0.0083007812500, -0.0189208984375, -0.0291748046875, 0.0017089843750,  // k = 11
};

// Half-band style filter for 2x oversampling, symmetric.
const double ITruePeakDetector::kTable2x[kTapCount] = {
    -0.012421945913447892, -0.024823832091983064, 0.019434940547226703,  0.014052821368491314,
    -0.018333256940687492, -0.022660521518825905, 0.02611513759705972,   0.0296900702193718,
    -0.03435201828784526,  -0.03925865005387791,  0.045167818431985335,  0.05151163332103437,
    -0.05926649498744107,  -0.06787615144145479,  0.07859318044406559,   0.0910219580947544,
    -0.10695736031990728,  -0.12683668373336432,  0.1539508183818843,    0.19181534789583438,
    -0.25100243289004,     -0.35544951153620047,  0.5975877215058337,    1.7995978372665244,
    1.7995978372665244,    0.5975877215058337,    -0.35544951153620047,  -0.25100243289004,
    0.19181534789583438,   0.1539508183818843,    -0.12683668373336432,  -0.10695736031990728,
    0.0910219580947544,    0.07859318044406559,   -0.06787615144145479,  -0.05926649498744107,
    0.05151163332103437,   0.045167818431985335,  -0.03925865005387791,  -0.03435201828784526,
    0.0296900702193718,    0.02611513759705972,   -0.022660521518825905, -0.018333256940687492,
    0.014052821368491314,  0.019434940547226703,  -0.024823832091983064, -0.012421945913447892,
};

void ITruePeakDetector::Init(ITruePeakDetector& d, double sampleRate) noexcept {
    d.tapCount = kTapCount;
    // Fractions are dropped before the comparison, so 48000.5 Hz still gets the 4x table. A NaN
    // rate fails both tests and ends up without oversampling.
    const double rate = std::trunc(sampleRate);
    if (rate <= 48000.0) {
        d.factor = 4;
        d.taps = kTable4x;
    } else if (rate <= 96000.0) {
        d.factor = 2;
        d.taps = kTable2x;
    } else {
        d.factor = 1;
        // Cleared explicitly, since an earlier Init at a lower rate may have left a table here and
        // the block below keys on it.
        d.taps = nullptr;
        d.tapSum = 1.0;
        d.gain = 1.0;
    }
    if (d.taps != nullptr) {
        double sum = 0.0;
        for (int32_t i = 0; i < kTapCount; ++i)
            sum += d.taps[i];
        d.tapSum = sum;
        // Inputs are scaled by L before filtering, and this undoes it: the 4x table sums to about
        // 3.949, so the gain is about 0.253 and 4 x 0.253 is close to 1.
        d.gain = 1.0 / sum;
        const int32_t l = d.factor;
        for (int32_t j = 0; j < kTapCount / l; ++j)
            for (int32_t p = 0; p < l; ++p)
                d.phaseTaps[j * l + p] = d.taps[kTapCount - 1 - p - j * l];
    }
    d.factorAsDouble = d.factor;
    // The history holds inputs scaled by the old factor in a window of 48 / L slots, so it can't
    // survive a change of factor.
    Reset(d);
}

// Starts a new measurement at the same rate: factor, taps and gain stay, while the cleared history
// keeps earlier samples from ringing into the new maximum.
void ITruePeakDetector::Reset(ITruePeakDetector& d) noexcept {
    std::fill(std::begin(d.history), std::end(d.history), 0.0);
    d.position = 0;
    d.output = 0.0;
    d.runningMax.store(0.0, std::memory_order_relaxed);
}

double GetTruePeakMax(const ITruePeakDetector (&detectors)[6]) noexcept {
    double m = 0.0;
    // Compares linear values, so only the winner is converted to dB; a detector that was never fed
    // contributes 0.
    for (const ITruePeakDetector& d : detectors)
        m = std::max(m, d.runningMax.load(std::memory_order_relaxed));
    return DbFromAmplitude(m);
}
