/*
 * Checks the detector from its input samples to its decision. Samples enter a FIFO; once it holds
 * enough for a pass, a resampler turns them into 1024 samples at 16 kHz, from which energies,
 * variances, zero crossings, spectral slopes and flux are appended to rings. Classification starts
 * after enough passes have filled those rings. The tests pin the filter tables, the number of
 * samples a pass takes, the Fourier transform against a plain reference, and the ring contents,
 * then run whole calls with silence, noise and non-finite input at the three supported rates. Many
 * of them read the detector's internal state directly.
 */
#include "engines/speech_detector.h"

#include "run_checks.h"
#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <limits>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace {

struct FreeDeleter {
    void operator()(SpeechDetector* p) const { std::free(p); }
};
using DetectorPtr = std::unique_ptr<SpeechDetector, FreeDeleter>;

// A detector in its own block, as the speech-gated integrator allocates it.
DetectorPtr MakeDetector(int32_t sampleRate, int32_t blockSize) {
    const std::size_t bytes = SpeechDetectorBlockSize(sampleRate, blockSize);
    // A size of 0 means the rate or block length is refused; the null result lets the calling test
    // stop at its own assertion.
    if (bytes == 0)
        return nullptr;
    DetectorPtr d(static_cast<SpeechDetector*>(std::malloc(bytes)));
    // A fatal assertion would not compile here, because it returns without a value and this
    // function returns a pointer.
    EXPECT_EQ(SpeechDetectorInit(d.get(), sampleRate, blockSize), 0);
    return d;
}

// The read position may be ahead of the write position after a wrap: with capacity 100, write 10
// and read 90 the difference is -80, so 20 samples are held. Equal positions count as empty.
int32_t FifoHeld(const SpeechDetector& d) {
    const int32_t n = d.fifo->writePosition - d.fifo->readPosition;
    return n < 0 ? n + d.fifo->capacity : n;
}

// The ratio brings the input rate to 16 kHz: 44100 * 160 / 441 = 16000. In the cases below the tap
// count is 64 * decimation + 1, and a pass needs 1024 * decimation / interpolation inputs rounded
// up: 1024 * 441 / 160 = 2822.4, so 2823.
struct ResamplerShape {
    int32_t interpolation;
    int32_t decimation;
    int32_t taps;
    int32_t inputsPerPass;
};

// A table is checked by samples of it: its sum, the five entries around the centre and the first
// three. The mirror check in the test extends these to the other end.
struct TableCase {
    int32_t sampleRate;
    ResamplerShape shape;
    double sum;
    double sumTolerance;
    std::array<double, 5> centre;
    std::array<double, 3> first;
};

class ResamplerTableTest : public ::testing::TestWithParam<TableCase> {};

TEST_P(ResamplerTableTest, MatchesTheDesignedLowPass) {
    const TableCase& c = GetParam();
    // A value no rate can produce, so a call that leaves the output unwritten fails the check
    // below.
    int32_t inputsPerPass = -1;
    EXPECT_GT(SpeechDetectorGetMemSize(c.sampleRate, &inputsPerPass), 0);
    EXPECT_EQ(inputsPerPass, c.shape.inputsPerPass);

    DetectorPtr d = MakeDetector(c.sampleRate, c.sampleRate / 10);
    ASSERT_NE(d, nullptr);
    const SpeechResampler& r = *d->resampler;
    EXPECT_EQ(r.interpolation, c.shape.interpolation);
    EXPECT_EQ(r.decimation, c.shape.decimation);
    EXPECT_EQ(r.taps, c.shape.taps);
    EXPECT_EQ(r.inputsPerPass, c.shape.inputsPerPass);
    EXPECT_EQ(r.outputsPerPass, 1024);
    // The slot count is a power of two, so masking with 255 wraps an index: 256 & 255 = 0. One
    // output needs at most 193 past inputs, or about 177 at 44100 Hz, where 160 phases share the
    // 28225 taps.
    EXPECT_EQ(r.ringSlots, 256);
    EXPECT_EQ(r.ringMask, 255);

    const float* t = r.table;
    // Summing in double keeps the rounding of up to 28225 additions well below the tolerance.
    double sum = 0.0;
    for (int32_t n = 0; n < c.shape.taps; ++n) {
        sum += t[n];
        EXPECT_NEAR(t[n], t[c.shape.taps - 1 - n], 1e-9) << "tap " << n;
    }
    EXPECT_NEAR(sum, c.sum, c.sumTolerance);
    // The tap count is odd, so there is a single middle entry: for 129 taps it is 64, and entries
    // 62 to 66 are compared.
    const int32_t mid = (c.shape.taps - 1) / 2;
    for (int32_t k = 0; k < 5; ++k)
        // The reference entries lie within 3e-8 of the design; ours adds half a float step.
        EXPECT_NEAR(t[mid - 2 + k], c.centre[k], 4.5e-8) << "centre entry " << k;
    for (int32_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(t[k], c.first[k], 5e-11) << "entry " << k;
        EXPECT_EQ(t[c.shape.taps - 1 - k], t[k]) << "mirrored entry " << k;
    }
}

// Sums are those of the tables built from the design rule.
const TableCase kTable32000{32000,
                            {1, 2, 129, 2048},
                            0.990006,
                            1e-6,
                            {0.050144933, 0.31066313, 0.44375825, 0.31066313, 0.050144933},
                            {5.456502e-06, 7.556787e-06, -1.0359759e-05}};
// The sum is about 0.99 * 160 because the taps are shared by 160 phases, which leaves each output
// a gain near 0.99, as at the other two rates. Neighbouring entries differ little since the filter
// is sampled 160 times as finely.
const TableCase kTable44100{44100,
                            {160, 441, 28225, 2823},
                            158.40015,
                            1e-4,
                            {0.33219373, 0.33220097, 0.33220336, 0.33220097, 0.33219373},
                            {-4.544679e-06, -4.5661905e-06, -4.587569e-06}};
const TableCase kTable48000{48000,
                            {1, 3, 193, 3072},
                            0.989994,
                            1e-6,
                            {0.14612189, 0.26070392, 0.30722588, 0.26070392, 0.14612189},
                            {-2.6634957e-06, -6.272381e-06, -4.38922e-06}};

INSTANTIATE_TEST_SUITE_P(Rates, ResamplerTableTest,
                         ::testing::Values(kTable32000, kTable44100, kTable48000),
                         [](const auto& info) { return std::to_string(info.param.sampleRate); });

TEST(SpeechDetectorSize, RefusesUnsupportedRates) {
    for (int32_t rate : {0, -1, 16000, 22050, 88200, 96000, 192000}) {
        // A refused rate must leave the caller's variable alone, so it starts with a recognisable
        // value.
        int32_t inputsPerPass = 1234;
        EXPECT_EQ(SpeechDetectorGetMemSize(rate, &inputsPerPass), 0) << rate;
        EXPECT_EQ(inputsPerPass, 1234) << rate;
        EXPECT_EQ(SpeechDetectorBlockSize(rate, 4800), 0u) << rate;
    }
    // A supported rate is still refused when the block length is 0.
    EXPECT_EQ(SpeechDetectorBlockSize(48000, 0), 0u);
}

TEST(SpeechDetectorResampler, FirstOutputsAt32000UseTheSpecifiedTaps) {
    DetectorPtr d = MakeDetector(32000, 2048);
    std::vector<float> in(2048);
    // Values from 0.01 to 0.07 become at least 327 steps after scaling, far above the one-step
    // limit under which samples are treated as zero, so none drops out of the sums.
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<float>((i % 7) + 1) * 0.01f;
    SpeechDetectorProcess(d.get(), in.data(), 2048);
    ASSERT_EQ(FifoHeld(*d), 0) << "a pass at 32000 Hz takes exactly 2048 samples";

    const float* t = d->resampler->table;
    const float* y = d->output;
    auto x = [&in](int i) { return in[i] * 32768.0f; };
    // Tap index and input index add up to 2k in each product of output k, because the decimation
    // is 2: for y[2] they run from tap 1 with input 3 to tap 4 with input 0. Inputs before the
    // first are zeros and add nothing.
    EXPECT_FLOAT_EQ(y[0], t[0] * x(0));
    EXPECT_FLOAT_EQ(y[1], t[1] * x(1) + t[2] * x(0));
    EXPECT_FLOAT_EQ(y[2], t[1] * x(3) + t[2] * x(2) + t[3] * x(1) + t[4] * x(0));
    EXPECT_EQ(d->resampler->pendingFlag, 0);
}

TEST(SpeechDetectorResampler, PassesAt44100Take2823Or2822Samples) {
    DetectorPtr d = MakeDetector(44100, 1);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
    int32_t fedSincePass = 0;
    int32_t pendingBefore = d->resampler->pendingFlag;
    int32_t passes = 0;
    int32_t takenTotal = 0;
    while (passes < 20) {
        // Feeding one sample per call makes the call that completes a pass reveal exactly how many
        // samples the pass took.
        const float x = dist(rng);
        const int32_t position = d->flux->position;
        SpeechDetectorProcess(d.get(), &x, 1);
        ++fedSincePass;
        // The flux ring gains one value per pass, so a moved position marks a finished pass.
        if (d->flux->position != position) {
            // A pass needs 2822.4 inputs on average. When the previous pass left a sample pending,
            // that sample counts towards the next one, which then takes 2822 new samples instead
            // of 2823.
            ASSERT_EQ(fedSincePass, 2823 - pendingBefore) << "pass " << passes << ", seed 7";
            EXPECT_EQ(FifoHeld(*d), 0);
            takenTotal += fedSincePass;
            pendingBefore = d->resampler->pendingFlag;
            fedSincePass = 0;
            ++passes;
        }
    }
    // 20 passes consume 20 x 2822.4 inputs, the last one held back as a pending sample or not.
    EXPECT_EQ(takenTotal - pendingBefore, 56448);
}

TEST(SpeechDetectorResampler, EveryPassMatchesAPlainPolyphaseFilter) {
    ExpectResamplerMatchesAPlainFilter();
}

TEST(SpeechDetectorFifo, HoldsFewerThanAPassBetweenCalls) {
    for (int32_t rate : {32000, 44100, 48000}) {
        int32_t inputsPerPass = 0;
        SpeechDetectorGetMemSize(rate, &inputsPerPass);
        DetectorPtr d = MakeDetector(rate, rate / 10);
        std::vector<float> frame(static_cast<std::size_t>(rate / 10), 0.25f);
        for (int call = 0; call < 40; ++call) {
            SpeechDetectorProcess(d.get(), frame.data(), rate / 10);
            // A call must run passes until too few samples remain. At 48000 Hz the first 4800
            // samples give one pass of 3072 and leave 1728; the second call raises that to 6528,
            // enough for two passes, and leaves 384.
            ASSERT_LE(FifoHeld(*d), inputsPerPass - 1) << rate << " Hz, call " << call;
        }
        const int32_t held = FifoHeld(*d);
        // With a length of 0 the sample pointer is not read, so null is accepted here.
        SpeechDetectorProcess(d.get(), nullptr, 0);
        EXPECT_EQ(FifoHeld(*d), held) << "a call of 0 samples only runs full passes";
    }
}

TEST(SpeechDetectorFFT, ImpulseGivesAFlatSpectrum) {
    std::vector<float> re(512, 0.0f);
    std::vector<float> im(512, 0.0f);
    // An impulse at index 0 meets just the unit twiddle factor in all stages, so no rounding
    // occurs and the results can be compared exactly.
    re[0] = 1.0f;
    ASSERT_EQ(SpeechDetectorFFT(re.data(), im.data(), 512), 0);
    for (int k = 0; k < 512; ++k) {
        EXPECT_EQ(re[k], 1.0f) << "bin " << k;
        EXPECT_EQ(im[k], 0.0f) << "bin " << k;
    }
}

TEST(SpeechDetectorFFT, RefusesOtherSizesWithoutTouchingTheArrays) {
    // 128 and 2048 are the powers of two next to the accepted range of 256 to 1024, and 255 is not
    // a power of two. The arrays are 2048 long so that even the largest refused size would stay
    // inside them.
    for (int32_t n : {0, 2, 128, 255, 2048}) {
        std::vector<float> re(2048, 0.5f);
        std::vector<float> im(2048, -0.25f);
        EXPECT_EQ(SpeechDetectorFFT(re.data(), im.data(), n), -1) << n;
        for (int k = 0; k < 2048; ++k)
            ASSERT_TRUE(re[k] == 0.5f && im[k] == -0.25f) << "n " << n << " index " << k;
    }
}

// The transform as the stage recurrence computes it, butterfly by butterfly: the plain form
// of SpeechDetectorFFT, which must give the same bits.
void PlainFFT(std::vector<float>& re, std::vector<float>& im) {
    const int32_t n = static_cast<int32_t>(re.size());
    int32_t stages = 0;
    while ((1 << stages) < n)
        ++stages;
    // Row i holds the cosine and negated sine of a quarter turn divided by 2^i, the angle between
    // neighbouring twiddle factors in a stage of span 4 * 2^i. The nine rows reach span 1024; a
    // longer transform would need more rows.
    const float steps[][2] = {{0.0f, -1.0f},
                              {0.70710677f, -0.70710677f},
                              {0.9238795f, -0.38268343f},
                              {0.98078525f, -0.19509032f},
                              {0.9951847f, -0.09801714f},
                              {0.99879545f, -0.049067676f},
                              {0.9996988f, -0.024541229f},
                              {0.9999247f, -0.012271538f},
                              {0.99998116f, -0.0061358847f}};
    // Spans halve from n down to 4. For n = 256 there are 8 stages: the first has span 256 and
    // takes row 6, the last one here has span 4 and takes row 0. The stage of span 2 follows
    // separately.
    for (int32_t g = 0; g <= stages - 2; ++g) {
        const int32_t span = n >> g;
        const int32_t half = span / 2;
        const float c = steps[stages - g - 2][0];
        const float sn = steps[stages - g - 2][1];
        float wr = 1.0f;
        float wi = 0.0f;
        // One twiddle factor serves the same offset j in all groups of the stage, so it is
        // advanced once after the inner loop.
        for (int32_t j = 0; j < half; ++j) {
            for (int32_t p = j; p < n; p += span) {
                const int32_t q = p + half;
                // Both differences must be taken before the sums overwrite the upper elements.
                const float dr = re[p] - re[q];
                const float di = im[p] - im[q];
                re[p] = re[p] + re[q];
                im[p] = im[p] + im[q];
                re[q] = dr * wr - di * wi;
                im[q] = dr * wi + di * wr;
            }
            // The next imaginary part still needs the old real part, hence the temporary. The
            // recurrence collects rounding errors, so replacing it with exact sines would break
            // the bit-for-bit comparison.
            const float nextWr = c * wr - sn * wi;
            wi = sn * wr + c * wi;
            wr = nextWr;
        }
    }
    // In the stage of span 2 the twiddle factor is 1, so sums and differences suffice.
    for (int32_t p = 0; p < n; p += 2) {
        const float ar = re[p];
        const float ai = im[p];
        re[p] = ar + re[p + 1];
        im[p] = ai + im[p + 1];
        re[p + 1] = ar - re[p + 1];
        im[p + 1] = ai - im[p + 1];
    }
    // The stages leave the bins in bit-reversed order. Here j is the bit reversal of i, and
    // swapping when i < j exchanges each pair once instead of swapping it back later.
    for (int32_t i = 0, j = 0; i < n; ++i) {
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
        // Adds one to j from the top bit down, carrying towards the lower bits: for n = 8, j runs
        // 0, 4, 2, 6, 1, 5, 3, 7.
        int32_t bit = n >> 1;
        while (bit > 0 && (j & bit) != 0) {
            j ^= bit;
            bit >>= 1;
        }
        j |= bit;
    }
}

TEST(SpeechDetectorFFT, GivesThePlainStageRecurrenceBitForBit) {
    const uint32_t seed = 17;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-3000.0f, 3000.0f);
    for (int32_t n : {256, 512, 1024}) {
        std::vector<float> re(static_cast<size_t>(n)), im(static_cast<size_t>(n));
        for (int32_t t = 0; t < n; ++t) {
            re[static_cast<size_t>(t)] = dist(rng);
            im[static_cast<size_t>(t)] = t % 3 == 0 ? 0.0f : dist(rng);
        }
        std::vector<float> plainRe = re, plainIm = im;
        ASSERT_EQ(SpeechDetectorFFT(re.data(), im.data(), n), 0);
        PlainFFT(plainRe, plainIm);
        for (int32_t k = 0; k < n; ++k) {
            ASSERT_EQ(re[static_cast<size_t>(k)], plainRe[static_cast<size_t>(k)])
                << "n " << n << " bin " << k << ", seed " << seed;
            ASSERT_EQ(im[static_cast<size_t>(k)], plainIm[static_cast<size_t>(k)])
                << "n " << n << " bin " << k << ", seed " << seed;
        }
    }
}

TEST(SpeechDetectorFFT, MatchesTheDiscreteFourierTransform) {
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (int32_t n : {256, 512, 1024}) {
        std::vector<float> re(n);
        std::vector<float> im(n);
        for (int32_t t = 0; t < n; ++t) {
            re[t] = dist(rng);
            im[t] = dist(rng);
        }
        // The transform works in place, so the input must be copied before it is overwritten.
        const std::vector<float> re0 = re;
        const std::vector<float> im0 = im;
        ASSERT_EQ(SpeechDetectorFFT(re.data(), im.data(), n), 0);
        for (int32_t k = 0; k < n; ++k) {
            // The reference sums the definition directly in double precision, which leaves the
            // float transform as the main source of the difference the tolerance allows for.
            std::complex<double> sum = 0.0;
            for (int32_t t = 0; t < n; ++t)
                sum += std::complex<double>(re0[t], im0[t]) *
                       std::polar(1.0, -2.0 * std::acos(-1.0) * t * k / n);
            ASSERT_NEAR(re[k], sum.real(), 2e-3) << "n " << n << " bin " << k << ", seed 42";
            ASSERT_NEAR(im[k], sum.imag(), 2e-3) << "n " << n << " bin " << k << ", seed 42";
        }
    }
}

class SpeechDetectorRateTest : public ::testing::TestWithParam<int32_t> {};

TEST_P(SpeechDetectorRateTest, SilenceDecidesNoSpeechOnThe21stCall) {
    const int32_t rate = GetParam();
    const int32_t frame = rate / 10;
    DetectorPtr d = MakeDetector(rate, frame);
    EXPECT_EQ(d->decision, -1);
    EXPECT_EQ(d->passCounter, -24);
    const std::vector<float> zeros(static_cast<std::size_t>(frame), 0.0f);
    // The counter starts at -24 and classification runs when it reaches 8, which takes 32 passes.
    // These make 32 * 1024 / 16000 = 2.048 s of audio, or 20.48 calls of 100 ms, so the first 20
    // calls still answer -1.
    for (int call = 1; call <= 20; ++call)
        ASSERT_EQ(SpeechDetectorProcess(d.get(), zeros.data(), frame), -1) << "call " << call;
    EXPECT_EQ(SpeechDetectorProcess(d.get(), zeros.data(), frame), 0);
    for (float f : d->features)
        EXPECT_EQ(f, 0.0f);
    EXPECT_NEAR(d->decisions->scores[0], -0.878530, 1e-6);
    for (int call = 22; call <= 60; ++call)
        ASSERT_EQ(SpeechDetectorProcess(d.get(), zeros.data(), frame), 0) << "call " << call;
}

TEST_P(SpeechDetectorRateTest, ProcessNeverAllocates) {
    const int32_t rate = GetParam();
    const int32_t frame = rate / 10;
    DetectorPtr d = MakeDetector(rate, frame);
    std::vector<float> noise(static_cast<std::size_t>(frame));
    std::mt19937 rng(3);
    std::normal_distribution<float> dist(0.0f, 0.1f);
    // Counting starts here, after the detector and the noise buffer have been allocated, so just
    // the loop below is measured.
    testsupport::AllocationCounter allocations;
    for (int call = 0; call < 30; ++call) {
        for (float& x : noise)
            x = dist(rng);
        SpeechDetectorProcess(d.get(), noise.data(), frame);
    }
    EXPECT_EQ(allocations.Count(), 0u);
    // Proves that a classification ran within the 30 calls, so its code was covered by the count
    // too.
    EXPECT_NE(d->decision, -1);
}

TEST_P(SpeechDetectorRateTest, NonFiniteInputRecoversToTheSilenceDecision) {
    const int32_t rate = GetParam();
    const int32_t frame = rate / 10;
    for (float bad :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        DetectorPtr d = MakeDetector(rate, frame);
        std::vector<float> in(static_cast<std::size_t>(frame), 0.0f);
        for (int call = 0; call < 30; ++call) {
            // One sample in three is bad and the others are a normal tone. The 30 calls go past
            // the 21st, so classification also meets the damaged rings.
            for (std::size_t i = 0; i < in.size(); ++i)
                in[i] = (i % 3 == 0) ? bad : 0.3f * std::sin(0.01f * static_cast<float>(i));
            const int32_t decision = SpeechDetectorProcess(d.get(), in.data(), frame);
            ASSERT_TRUE(decision >= -1 && decision <= 1);
        }
        // Every ring and kept spectrum is overwritten by 10 s of silence.
        std::fill(in.begin(), in.end(), 0.0f);
        for (int call = 0; call < 100; ++call)
            SpeechDetectorProcess(d.get(), in.data(), frame);
        EXPECT_EQ(d->decision, 0) << "after " << bad;
        // A NaN that survived in a ring would fail this, since NaN equals nothing.
        for (float f : d->features)
            EXPECT_EQ(f, 0.0f) << "after " << bad;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, SpeechDetectorRateTest, ::testing::Values(32000, 44100, 48000));

// Every pass appends four values per ring, one per 256-sample quarter of its 16 kHz output: the
// mean square (to both energy rings), the variance, and the zero crossings, whose sign state
// carries on across quarters and passes (a first negative sample counts; exact zeros do not).
TEST(SpeechDetectorPass, SubFrameMeasurementsComeFromTheQuartersOfThePass) {
    // At 48000 Hz a pass takes exactly 3 * 1024 = 3072 samples, so each call below runs one pass
    // and leaves its output readable.
    DetectorPtr d = MakeDetector(48000, 3072);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> dist(-0.2f, 0.2f);
    std::vector<float> in(3072);
    // Declared outside the pass loop because the sign must carry over; 1 stands for negative.
    int32_t sign = 0;
    for (int pass = 0; pass < 3; ++pass) {
        for (float& x : in)
            x = dist(rng);
        // A stretch of exact zeros, which the resampler turns into a run of small values of
        // both signs and, far enough inside, into zeros.
        if (pass == 1)
            std::fill(in.begin(), in.begin() + 1500, 0.0f);
        SpeechDetectorProcess(d.get(), in.data(), 3072);
        for (int k = 0; k < 4; ++k) {
            const float* x = d->output + 256 * k;
            float squares = 0.0f;
            float sum = 0.0f;
            float crossings = 0.0f;
            for (int n = 0; n < 256; ++n) {
                squares += x[n] * x[n];
                sum += x[n];
                // Starting from state 0, the samples -1, 0, 1 give two crossings: the first sample
                // flips the state, the zero changes nothing and the last flips it back.
                if ((sign == 1 && x[n] > 0.0f) || (sign == 0 && x[n] < 0.0f)) {
                    sign = 1 - sign;
                    crossings += 1.0f;
                }
            }
            // The deviations need the finished mean, so the samples are read twice. The order of
            // the additions matters as well, because the results are compared for exact equality.
            const float mean = sum / 256.0f;
            float deviation = 0.0f;
            for (int n = 0; n < 256; ++n)
                deviation += (x[n] - mean) * (x[n] - mean);
            const int slot = 4 * pass + k;
            SCOPED_TRACE(testing::Message() << "seed 5, pass " << pass << ", quarter " << k);
            EXPECT_EQ(d->energyPeriodicity->energyRing[slot], squares / 256.0f);
            EXPECT_EQ(d->energy->ring[slot], squares / 256.0f);
            EXPECT_EQ(d->variance->ring[slot], deviation / 256.0f);
            EXPECT_EQ(d->crossingA->ring[slot], crossings);
            EXPECT_EQ(d->crossingB->ring[slot], crossings);
        }
    }
    EXPECT_EQ(d->crossingA->signState, sign);
    // Three passes add four values each, which gives 12 here. The slope ring gains two values per
    // pass, one for each 512-sample frame, so it stands at 6.
    EXPECT_EQ(d->crossingB->position, 12);
    EXPECT_EQ(d->flux->position, 3);
    EXPECT_EQ(d->slope->slopePosition, 6);
}

TEST(SpeechDetectorPass, SamplesBelowOneStepAreProcessedAsZeros) {
    struct Case {
        float steps; // amplitude in 16-bit steps
        bool silent;
    };
    for (const Case c : {Case{0.99f, true}, Case{1.0f, false}}) {
        DetectorPtr d = MakeDetector(48000, 3072);
        std::vector<float> in(3072);
        for (std::size_t i = 0; i < in.size(); ++i)
            in[i] = (i % 2 == 0 ? c.steps : -c.steps) / 32768.0f;
        // This sample is below one step in both cases. In the silent case it must vanish along
        // with the rest.
        in[100] = 0.5f / 32768.0f;
        SpeechDetectorProcess(d.get(), in.data(), 3072);
        float largest = 0.0f;
        for (int j = 0; j < 1024; ++j)
            largest = std::max(largest, std::fabs(d->output[j]));
        EXPECT_EQ(largest == 0.0f, c.silent) << c.steps << " steps";
        // The alternating input is a 24 kHz tone, above the 8 kHz that a 16 kHz output can carry,
        // so the filter lets little of it through. The checks therefore ask whether anything is
        // left, not how much.
        EXPECT_EQ(d->crossingA->ring[0] == 0.0f, c.silent) << c.steps << " steps";
        EXPECT_EQ(d->energy->ring[0] == 0.0f, c.silent) << c.steps << " steps";
    }
}

TEST(SpeechDetectorSlope, QuietFramesAddZeroAndKeepThePeaks) {
    DetectorPtr d = MakeDetector(48000, 4800);
    SpeechSlopePart& part = *d->slope;
    std::vector<float> frame(512);
    // 9.99 steps on average: just below the gate.
    for (std::size_t n = 0; n < frame.size(); ++n)
        frame[n] = (n % 2 == 0) ? 9.99f : -9.99f;
    // A non-zero value in the slot proves that the quiet frame writes a 0 instead of skipping the
    // slot.
    part.slopeRing[0] = 5.0f;
    SpeechDetectorFrameSlope(&part, frame.data());
    EXPECT_EQ(part.slopeRing[0], 0.0f);
    EXPECT_EQ(part.slopePosition, 1);
    // A quiet frame moves the slope position but not the peak position, so the two rings fall out
    // of step from here on. The peaks keep their initial full-scale value.
    EXPECT_EQ(part.peakPosition, 0);
    for (float p : part.peakRing)
        EXPECT_EQ(p, 32768.0f);

    // A loud low tone: energy falls off towards the high bins.
    for (std::size_t n = 0; n < frame.size(); ++n)
        frame[n] = 8000.0f * std::sin(0.05f * static_cast<float>(n));
    SpeechDetectorFrameSlope(&part, frame.data());
    EXPECT_LT(part.slopeRing[1], 0.0f);
    EXPECT_EQ(part.slopePosition, 2);
    EXPECT_EQ(part.peakPosition, 1);
    // The frame spans about four periods of the tone, so some sample falls close enough to the
    // crest for a tolerance of one step.
    EXPECT_NEAR(part.peakRing[0], 8000.0f, 1.0f);
}

TEST(SpeechDetectorFlux, RepeatedPassHasNoFluxAndAChangeHasSome) {
    DetectorPtr d = MakeDetector(48000, 4800);
    SpeechFluxPart& part = *d->flux;
    std::vector<float> pass(1024);
    for (std::size_t n = 0; n < pass.size(); ++n)
        pass[n] = 1000.0f * std::sin(0.3f * static_cast<float>(n));
    SpeechDetectorFlux(&part, pass.data());
    EXPECT_GT(part.ring[0], 0.0f) << "against the silent start";
    // The same input gives the same spectrum bits, so the difference to the kept spectrum is
    // exactly 0. This also shows that the first call replaced the silent spectrum.
    SpeechDetectorFlux(&part, pass.data());
    EXPECT_EQ(part.ring[1], 0.0f);
    for (std::size_t n = 0; n < pass.size(); ++n)
        pass[n] = 1000.0f * std::sin(0.7f * static_cast<float>(n));
    SpeechDetectorFlux(&part, pass.data());
    EXPECT_GT(part.ring[2], 1.0f);
    EXPECT_EQ(part.position, 3);
}

} // namespace
