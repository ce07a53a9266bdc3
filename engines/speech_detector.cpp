#include "engines/speech_detector.h"

#include "engines/speech_classifier.h"
#include "engines/vector_lanes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

constexpr int32_t kOutputRate = 16000;
constexpr std::size_t kPartAlign = 16;

struct ResamplerRow {
    int32_t inputRate;
    int32_t interpolation; // L
    int32_t decimation;    // M
    int32_t taps;          // T
    int32_t inputsPerPass; // ceil(1024 x M / L)
    double cutoff;         // fc in cycles per sample of L x input rate
};

constexpr ResamplerRow kRows[] = {
    {32000, 1, 2, 129, 2048, 0.22412032},
    {44100, 160, 441, 28225, 2823, 0.0010486217},
    {48000, 1, 3, 193, 3072, 0.15516458},
};

const ResamplerRow* FindRow(int32_t sampleRate) {
    for (const ResamplerRow& row : kRows)
        if (row.inputRate == sampleRate)
            return &row;
    return nullptr;
}

int32_t RingSlots(const ResamplerRow& row) {
    const int32_t tapsPerPhase = (row.taps + row.interpolation - 1) / row.interpolation;
    int32_t slots = 1;
    while (slots < tapsPerPhase)
        slots *= 2;
    return slots;
}

double BesselI0(double x) {
    const double q = 0.25 * x * x;
    double term = 1.0;
    double sum = 1.0;
    for (int k = 1; k < 500 && term > 1e-18 * sum; ++k) {
        term *= q / (static_cast<double>(k) * k);
        sum += term;
    }
    return sum;
}

// Kaiser-windowed sinc low-pass with a DC gain of 0.99 x L, so that the interpolated
// output keeps the input's level just below full scale.
template <std::size_t N> std::array<float, N> DesignLowPass(const ResamplerRow& row) {
    std::array<float, N> table{};
    const double beta = 8.6;
    const double i0Beta = BesselI0(beta);
    const double twoFc = 2.0 * row.cutoff;
    const double centre = 0.5 * static_cast<double>(N - 1);
    for (std::size_t n = 0; n < N; ++n) {
        const double x = twoFc * (static_cast<double>(n) - centre);
        const double sinc =
            x == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
        const double r = 2.0 * static_cast<double>(n) / static_cast<double>(N - 1) - 1.0;
        const double w = BesselI0(beta * std::sqrt(std::fmax(0.0, 1.0 - r * r))) / i0Beta;
        table[n] = static_cast<float>(0.99 * row.interpolation * twoFc * sinc * w);
    }
    return table;
}

// Built once on first use, in static storage, so no state block ever owns a copy.
const float* CoefficientTable(int32_t sampleRate) {
    switch (sampleRate) {
    case 32000: {
        static const std::array<float, 129> table = DesignLowPass<129>(kRows[0]);
        return table.data();
    }
    case 44100: {
        static const std::array<float, 28225> table = DesignLowPass<28225>(kRows[1]);
        return table.data();
    }
    case 48000: {
        static const std::array<float, 193> table = DesignLowPass<193>(kRows[2]);
        return table.data();
    }
    default:
        return nullptr;
    }
}

template <std::size_t N> std::array<float, N> HammingWindow() {
    std::array<float, N> h{};
    for (std::size_t n = 0; n < N; ++n)
        h[n] = static_cast<float>(
            0.54 - 0.46 * std::cos(2.0 * std::numbers::pi * (static_cast<double>(n) + 0.5) / N));
    return h;
}

const float* Window512() {
    static const std::array<float, 512> h = HammingWindow<512>();
    return h.data();
}

const float* Window1024() {
    static const std::array<float, 1024> h = HammingWindow<1024>();
    return h.data();
}

std::size_t AlignUp(std::size_t bytes) {
    return (bytes + kPartAlign - 1) / kPartAlign * kPartAlign;
}

std::size_t ResamplerBytes(const ResamplerRow& row) {
    return AlignUp(sizeof(SpeechResampler)) +
           AlignUp(static_cast<std::size_t>(RingSlots(row)) * sizeof(float));
}

// Floats per stream of the resampler without interpolation: the taps - 1 samples before a pass
// and its inputs, split into M streams; 0 where the row interpolates.
int32_t StreamLength(const ResamplerRow& row) {
    if (row.interpolation != 1)
        return 0;
    return (row.taps - 1 + row.inputsPerPass + row.decimation - 1) / row.decimation;
}

int32_t FifoCapacity(const ResamplerRow& row, int32_t blockSize) {
    return 2 * (blockSize > row.inputsPerPass ? blockSize : row.inputsPerPass);
}

// Byte offsets of the parts inside the state block, in memory order.
struct Layout {
    std::size_t slope, decisions, energyPeriodicity, energy, variance, flux, crossingA, crossingB;
    std::size_t resampler, resamplerRing, streams, input, staging, output, fifo, fifoData, total;
};

Layout MakeLayout(const ResamplerRow& row, int32_t blockSize) {
    Layout l{};
    std::size_t at = AlignUp(sizeof(SpeechDetector));
    auto place = [&at](std::size_t bytes) {
        const std::size_t start = at;
        at += AlignUp(bytes);
        return start;
    };
    l.slope = place(sizeof(SpeechSlopePart));
    l.decisions = place(sizeof(SpeechDecisionRing));
    l.energyPeriodicity = place(sizeof(SpeechEnergyPeriodicityPart));
    l.energy = place(sizeof(SpeechEnergyRing));
    l.variance = place(sizeof(SpeechVariancePart));
    l.flux = place(sizeof(SpeechFluxPart));
    l.crossingA = place(sizeof(SpeechCrossingPartA));
    l.crossingB = place(sizeof(SpeechCrossingPartB));
    l.resampler = at;
    l.resamplerRing = l.resampler + AlignUp(sizeof(SpeechResampler));
    at += ResamplerBytes(row);
    l.streams = place(static_cast<std::size_t>(StreamLength(row)) * row.decimation * sizeof(float));
    l.input = place(static_cast<std::size_t>(blockSize) * sizeof(float));
    l.staging = place(static_cast<std::size_t>(row.inputsPerPass) * sizeof(float));
    l.output = place(kSpeechPassLength * sizeof(float));
    l.fifo = place(sizeof(SpeechFifo));
    l.fifoData = place(static_cast<std::size_t>(FifoCapacity(row, blockSize)) * sizeof(float));
    l.total = at;
    return l;
}

template <typename T> T* PartAt(SpeechDetector* state, std::size_t offset) {
    return reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(state) + offset);
}

template <typename T> void Append(float* ring, int32_t length, int32_t& position, T value) {
    ring[position] = static_cast<float>(value);
    position = (position + 1) % length;
}

float LargestMagnitude(const float* x, int32_t n) {
    float largest = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        const float a = std::fabs(x[i]);
        if (a > largest)
            largest = a;
    }
    return largest;
}

// The FFT's per-stage rotation steps (cos(2 pi / B), -sin(2 pi / B)) for spans B = 4 .. 1024.
struct Rotation {
    float cosine;
    float sine;
};
constexpr Rotation kStageSteps[] = {
    {0.0f, -1.0f},                 // 4
    {0.70710677f, -0.70710677f},   // 8
    {0.9238795f, -0.38268343f},    // 16
    {0.98078525f, -0.19509032f},   // 32
    {0.9951847f, -0.09801714f},    // 64
    {0.99879545f, -0.049067676f},  // 128
    {0.9996988f, -0.024541229f},   // 256
    {0.9999247f, -0.012271538f},   // 512
    {0.99998116f, -0.0061358847f}, // 1024
};

// The FFT's rotations of every stage span B = 4 .. 1024 as the stage's recurrence makes them:
// rotation j of span B, the recurrence's j-th value from (1, 0), is entry B / 2 - 2 + j.
struct StageRotations {
    float cosine[1022];
    float sine[1022];
};

// Built once on first use, in static storage.
const StageRotations& Rotations() {
    static const StageRotations rotations = [] {
        StageRotations r{};
        for (int32_t stage = 0; stage < 9; ++stage) {
            const int32_t half = 2 << stage;
            const Rotation step = kStageSteps[stage];
            float wr = 1.0f;
            float wi = 0.0f;
            for (int32_t j = 0; j < half; ++j) {
                r.cosine[half - 2 + j] = wr;
                r.sine[half - 2 + j] = wi;
                const float nextWr = step.cosine * wr - step.sine * wi;
                wi = step.sine * wr + step.cosine * wi;
                wr = nextWr;
            }
        }
        return r;
    }();
    return rotations;
}

// One butterfly of a decimation-in-frequency stage: a + b, and (a - b) times the rotation.
template <class V>
[[gnu::always_inline]] inline void Butterfly(V& ar, V& ai, V& br, V& bi, V wr, V wi) noexcept {
    const V dr = ar - br;
    const V di = ai - bi;
    ar = ar + br;
    ai = ai + bi;
    br = dr * wr - di * wi;
    bi = dr * wi + di * wr;
}

// A stage of span 8 or 4 (half 4 or 2) over all n values, 16 at a time: the halves of the
// blocks are gathered into two vectors of eight, so that each butterfly computes what it would
// one by one.
[[gnu::always_inline]] inline void ShortSpanStage(float* re, float* im, int32_t n, int32_t half,
                                                  const float* wr, const float* wi) noexcept {
    using lanes::Float8;
    typedef int32_t Int8 __attribute__((vector_size(32)));
    // Where the first and the second halves of the blocks stand in two loaded vectors, and back.
    const Int8 firstHalves =
        half == 4 ? Int8{0, 1, 2, 3, 8, 9, 10, 11} : Int8{0, 1, 4, 5, 8, 9, 12, 13};
    const Int8 secondHalves =
        half == 4 ? Int8{4, 5, 6, 7, 12, 13, 14, 15} : Int8{2, 3, 6, 7, 10, 11, 14, 15};
    const Int8 backLow =
        half == 4 ? Int8{0, 1, 2, 3, 8, 9, 10, 11} : Int8{0, 1, 8, 9, 2, 3, 10, 11};
    const Int8 backHigh =
        half == 4 ? Int8{4, 5, 6, 7, 12, 13, 14, 15} : Int8{4, 5, 12, 13, 6, 7, 14, 15};
    Float8 rotationR;
    Float8 rotationI;
    for (int l = 0; l < 8; ++l) {
        rotationR[l] = wr[l % half];
        rotationI[l] = wi[l % half];
    }
    for (int32_t first = 0; first < n; first += 16) {
        const Float8 r0 = lanes::Load(re + first), r1 = lanes::Load(re + first + 8);
        const Float8 i0 = lanes::Load(im + first), i1 = lanes::Load(im + first + 8);
        Float8 ar = __builtin_shuffle(r0, r1, firstHalves);
        Float8 br = __builtin_shuffle(r0, r1, secondHalves);
        Float8 ai = __builtin_shuffle(i0, i1, firstHalves);
        Float8 bi = __builtin_shuffle(i0, i1, secondHalves);
        Butterfly(ar, ai, br, bi, rotationR, rotationI);
        lanes::Store(re + first, __builtin_shuffle(ar, br, backLow));
        lanes::Store(re + first + 8, __builtin_shuffle(ar, br, backHigh));
        lanes::Store(im + first, __builtin_shuffle(ai, bi, backLow));
        lanes::Store(im + first + 8, __builtin_shuffle(ai, bi, backHigh));
    }
}

// The pairs of indices i < j whose bits are each other's reversed, over `bits` bits: the swaps
// that put an FFT's outputs in order.
struct BitReversal {
    int32_t count = 0;
    uint16_t pairs[512][2] = {};
};

constexpr BitReversal MakeBitReversal(int32_t bits) {
    BitReversal r;
    for (int32_t i = 0; i < (1 << bits); ++i) {
        int32_t j = 0;
        for (int32_t b = 0; b < bits; ++b)
            j |= ((i >> b) & 1) << (bits - 1 - b);
        if (i < j) {
            r.pairs[r.count][0] = static_cast<uint16_t>(i);
            r.pairs[r.count][1] = static_cast<uint16_t>(j);
            ++r.count;
        }
    }
    return r;
}

constexpr BitReversal kBitReversal256 = MakeBitReversal(8);
constexpr BitReversal kBitReversal512 = MakeBitReversal(9);
constexpr BitReversal kBitReversal1024 = MakeBitReversal(10);

// The last stage, of span 2, whose butterflies need no rotation: each pair p, p + 1 becomes
// their sum and difference, 16 values at a time.
[[gnu::always_inline]] inline void SpanTwoStage(float* re, float* im, int32_t n) noexcept {
    using lanes::Float8;
    typedef int32_t Int8 __attribute__((vector_size(32)));
    const Int8 evens = {0, 2, 4, 6, 8, 10, 12, 14};
    const Int8 odds = {1, 3, 5, 7, 9, 11, 13, 15};
    const Int8 backLow = {0, 8, 1, 9, 2, 10, 3, 11};
    const Int8 backHigh = {4, 12, 5, 13, 6, 14, 7, 15};
    for (float* v : {re, im})
        for (int32_t first = 0; first < n; first += 16) {
            const Float8 v0 = lanes::Load(v + first), v1 = lanes::Load(v + first + 8);
            const Float8 a = __builtin_shuffle(v0, v1, evens);
            const Float8 b = __builtin_shuffle(v0, v1, odds);
            const Float8 sum = a + b;
            const Float8 difference = a - b;
            lanes::Store(v + first, __builtin_shuffle(sum, difference, backLow));
            lanes::Store(v + first + 8, __builtin_shuffle(sum, difference, backHigh));
        }
}

// The FFT's stages, n of 256, 512 or 1024. The butterflies of a stage touch disjoint pairs, so
// they run block by block, eight side by side, each rotation from its table; the blocks of the
// last three stages are too short for that and are gathered into whole vectors.
[[gnu::always_inline]] inline void FftStages(float* re, float* im, int32_t n,
                                             int32_t stages) noexcept {
    using lanes::Float8;
    const StageRotations& rotations = Rotations();
    for (int32_t g = 0; g <= stages - 2; ++g) {
        const int32_t span = n >> g;
        const int32_t half = span / 2;
        const float* wr = rotations.cosine + half - 2;
        const float* wi = rotations.sine + half - 2;
        if (half == 4 || half == 2) {
            ShortSpanStage(re, im, n, half, wr, wi);
            continue;
        }
        for (int32_t first = 0; first < n; first += span) {
            float* re0 = re + first;
            float* im0 = im + first;
            float* re1 = re0 + half;
            float* im1 = im0 + half;
            for (int32_t j = 0; j < half; j += 8) {
                Float8 ar = lanes::Load(re0 + j), ai = lanes::Load(im0 + j);
                Float8 br = lanes::Load(re1 + j), bi = lanes::Load(im1 + j);
                Butterfly(ar, ai, br, bi, lanes::Load(wr + j), lanes::Load(wi + j));
                lanes::Store(re0 + j, ar);
                lanes::Store(im0 + j, ai);
                lanes::Store(re1 + j, br);
                lanes::Store(im1 + j, bi);
            }
        }
    }
    SpanTwoStage(re, im, n);
}

// Produces 1024 outputs from `count` staging samples (plus a pending one carried over).
// With `silence`, every input the pass meets (the ring, a pending sample and the staging) is
// zero: so is every product and every sum, and the outputs are zeros without summing.
void Resample(SpeechResampler& r, const float* staging, int32_t count, float* out, bool silence) {
    const int32_t taps = r.taps;
    const int32_t interpolation = r.interpolation;
    const int32_t mask = r.ringMask;
    const float* table = r.table;
    float* ring = r.ring;
    int32_t phase = r.phase;
    int32_t write = r.writePosition;
    int32_t i = 0;
    if (r.primed == 0) {
        write = 0;
        ring[0] = staging[0];
        r.primed = 1;
        i = 1;
    }
    for (int32_t j = 0; j < r.outputsPerPass; ++j) {
        float acc = 0.0f;
        for (int32_t k = 0, t = phase; !silence && t < taps; ++k, t += interpolation)
            acc += table[t] * ring[(write - k) & mask];
        out[j] = acc;
        phase += r.decimation;
        // Strictly greater: the phase then runs from 1 to L, never back to tap 0.
        while (phase > interpolation) {
            phase -= interpolation;
            write = (write + 1) & mask;
            if (r.pendingFlag != 0) {
                ring[write] = r.pendingSample;
                r.pendingFlag = 0;
            } else {
                ring[write] = staging[i++];
            }
        }
    }
    if (i != count) {
        r.pendingSample = staging[i];
        r.pendingFlag = 1;
    } else {
        r.pendingFlag = 0;
    }
    r.phase = phase;
    r.writePosition = write;
}

// True when the ring and a pending sample hold nothing but zeros.
bool IsSilent(const SpeechResampler& r) {
    if (r.pendingFlag != 0 && r.pendingSample != 0.0f)
        return false;
    for (int32_t k = 0; k < r.ringSlots; ++k)
        if (r.ring[k] != 0.0f)
            return false;
    return true;
}

// Outputs summed side by side by the resampler without interpolation: eight vectors of eight.
constexpr int32_t kOutputsPerStep = 64;

// True when the pass can take the resampler without interpolation: primed, at phase 1 (where
// every pass after the first starts) and with no sample pending, so that output j is the sum
// over k = 0 .. taps - 2 of table[1 + k] times the input M j - k samples after the newest one
// before the pass, and the pass takes M inputs per output. The rows without interpolation
// decimate by 2 or 3.
bool DecimatesOnly(const SpeechResampler& r, int32_t count) {
    return r.streams != nullptr && r.interpolation == 1 && r.primed != 0 && r.phase == 1 &&
           r.pendingFlag == 0 && (r.decimation == 2 || r.decimation == 3) &&
           count == r.outputsPerPass * r.decimation && r.outputsPerPass % kOutputsPerStep == 0;
}

// The same outputs as Resample for such a pass, each sum added in the same order, with
// kOutputsPerStep outputs summed side by side: the inputs are split into M streams of every
// M-th sample, in which neighbouring outputs read neighbouring samples.
template <int32_t kM>
[[gnu::always_inline]] inline void ResampleDecimating(SpeechResampler& r, const float* staging,
                                                      float* out, bool silence) noexcept {
    using lanes::Float8;
    const int32_t history = r.taps - 1;
    const int32_t count = r.inputsPerPass;
    const int32_t length = (history + count + kM - 1) / kM;
    float* streams = r.streams;
    // Sample n of the run (the history first, its oldest at 0) goes to stream n % M at n / M.
    int32_t stream = 0;
    int32_t at = 0;
    const auto put = [&](float v) {
        streams[stream * length + at] = v;
        if (++stream == kM) {
            stream = 0;
            ++at;
        }
    };
    for (int32_t n = 0; n < history; ++n)
        put(r.ring[(r.writePosition - (history - 1 - n)) & r.ringMask]);
    // The staging samples, stream by stream: every M-th of them from the first that falls in it.
    for (int32_t s = 0; s < kM; ++s) {
        const int32_t n = history + (s - history % kM + kM) % kM;
        float* to = streams + s * length;
        for (int32_t i = n - history, a = n / kM; i < count; i += kM, ++a)
            to[a] = staging[i];
    }

    const float* taps = r.table + 1;
    for (int32_t first = 0; first < r.outputsPerPass; first += kOutputsPerStep) {
        if (silence) {
            std::fill(out + first, out + first + kOutputsPerStep, 0.0f);
            continue;
        }
        Float8 acc[kOutputsPerStep / 8] = {};
        for (int32_t k = 0; k < history; ++k) {
            // Output first + l reads sample n + M (first + l) of the run, n = history - 1 - k,
            // which is entry n / M + first + l of stream n % M.
            const int32_t n = history - 1 - k;
            const float* s = streams + (n % kM) * length + n / kM + first;
            const float c = taps[k];
            const Float8 tap = Float8{c, c, c, c, c, c, c, c};
            for (int v = 0; v < kOutputsPerStep / 8; ++v)
                acc[v] = acc[v] + tap * lanes::Load(s + 8 * v);
        }
        for (int v = 0; v < kOutputsPerStep / 8; ++v)
            lanes::Store(out + first + 8 * v, acc[v]);
    }

    // The pass's inputs go to the ring in turn; only the last ringSlots of them stay.
    const int32_t kept = count < r.ringSlots ? count : r.ringSlots;
    int32_t write = (r.writePosition + (count - kept)) & r.ringMask;
    for (int32_t i = count - kept; i < count; ++i) {
        write = (write + 1) & r.ringMask;
        r.ring[write] = staging[i];
    }
    r.writePosition = write;
}

template <typename CrossingPart> void CountCrossings(CrossingPart& part, const float* x) {
    int32_t count = 0;
    int32_t state = part.signState;
    for (int32_t n = 0; n < kSpeechSubFrame; ++n) {
        if (state == 1 && x[n] > 0.0f) {
            state = 0;
            ++count;
        } else if (state == 0 && x[n] < 0.0f) {
            state = 1;
            ++count;
        }
    }
    part.signState = state;
    Append(part.ring, 128, part.position, count);
}

// The mean squares and the variances of the four quarters of a pass. Each quarter's sums add
// their terms in order; the four quarters' sums run side by side.
void QuarterMeanSquares(const float* x, float (&meanSquare)[4]) {
    float sum[4] = {};
    for (int32_t n = 0; n < kSpeechSubFrame; ++n)
        for (int32_t k = 0; k < 4; ++k) {
            const float v = x[k * kSpeechSubFrame + n];
            sum[k] += v * v;
        }
    for (int32_t k = 0; k < 4; ++k)
        meanSquare[k] = sum[k] / static_cast<float>(kSpeechSubFrame);
}

void QuarterVariances(const float* x, float (&variance)[4]) {
    float sum[4] = {};
    for (int32_t n = 0; n < kSpeechSubFrame; ++n)
        for (int32_t k = 0; k < 4; ++k)
            sum[k] += x[k * kSpeechSubFrame + n];
    float mean[4];
    for (int32_t k = 0; k < 4; ++k)
        mean[k] = sum[k] / static_cast<float>(kSpeechSubFrame);
    float squares[4] = {};
    for (int32_t n = 0; n < kSpeechSubFrame; ++n)
        for (int32_t k = 0; k < 4; ++k) {
            const float d = x[k * kSpeechSubFrame + n] - mean[k];
            squares[k] += d * d;
        }
    for (int32_t k = 0; k < 4; ++k)
        variance[k] = squares[k] / static_cast<float>(kSpeechSubFrame);
}

void MeasurePass(SpeechDetector* s) {
    const float* out = s->output;
    SpeechDetectorFrameSlope(s->slope, out);
    SpeechDetectorFrameSlope(s->slope, out + kSpeechSlopeFrame);
    // Both energy rings take the same four mean squares.
    float meanSquare[4];
    QuarterMeanSquares(out, meanSquare);
    for (int32_t k = 0; k < 4; ++k) {
        SpeechEnergyPeriodicityPart& ep = *s->energyPeriodicity;
        Append(ep.energyRing, 128, ep.position, meanSquare[k]);
    }
    for (int32_t k = 0; k < 4; ++k)
        Append(s->energy->ring, 128, s->energy->position, meanSquare[k]);
    float variance[4];
    QuarterVariances(out, variance);
    for (int32_t k = 0; k < 4; ++k)
        Append(s->variance->ring, 128, s->variance->position, variance[k]);
    SpeechDetectorFlux(s->flux, out);
    for (int32_t k = 0; k < 4; ++k)
        CountCrossings(*s->crossingA, out + k * kSpeechSubFrame);
    for (int32_t k = 0; k < 4; ++k)
        CountCrossings(*s->crossingB, out + k * kSpeechSubFrame);
}

int32_t Available(const SpeechFifo& f) {
    const int32_t n = f.writePosition - f.readPosition;
    return n < 0 ? n + f.capacity : n;
}

} // namespace

int32_t SpeechDetectorGetMemSize(int32_t sampleRate, int32_t* inputsPerPass) {
    const ResamplerRow* row = FindRow(sampleRate);
    if (row == nullptr)
        return 0;
    if (inputsPerPass != nullptr)
        *inputsPerPass = row->inputsPerPass;
    return static_cast<int32_t>(ResamplerBytes(*row));
}

std::size_t SpeechDetectorBlockSize(int32_t sampleRate, int32_t blockSize) {
    const ResamplerRow* row = FindRow(sampleRate);
    if (row == nullptr || blockSize < 1)
        return 0;
    return MakeLayout(*row, blockSize).total;
}

int32_t SpeechDetectorInit(SpeechDetector* state, int32_t sampleRate, int32_t blockSize) {
    const ResamplerRow* row = FindRow(sampleRate);
    if (state == nullptr || row == nullptr || blockSize < 1)
        return 0;
    const Layout l = MakeLayout(*row, blockSize);
    std::memset(static_cast<void*>(state), 0, l.total);

    state->slope = PartAt<SpeechSlopePart>(state, l.slope);
    state->decisions = PartAt<SpeechDecisionRing>(state, l.decisions);
    state->energyPeriodicity = PartAt<SpeechEnergyPeriodicityPart>(state, l.energyPeriodicity);
    state->energy = PartAt<SpeechEnergyRing>(state, l.energy);
    state->variance = PartAt<SpeechVariancePart>(state, l.variance);
    state->flux = PartAt<SpeechFluxPart>(state, l.flux);
    state->crossingA = PartAt<SpeechCrossingPartA>(state, l.crossingA);
    state->crossingB = PartAt<SpeechCrossingPartB>(state, l.crossingB);
    state->resampler = PartAt<SpeechResampler>(state, l.resampler);
    state->input = PartAt<float>(state, l.input);
    state->staging = PartAt<float>(state, l.staging);
    state->output = PartAt<float>(state, l.output);
    state->fifo = PartAt<SpeechFifo>(state, l.fifo);
    state->passCounter = kSpeechFirstPassCounter;
    state->decision = -1;

    // Until 16 loud frames have passed, the full-scale peaks keep early frames' spectra small.
    for (float& peak : state->slope->peakRing)
        peak = 32768.0f;

    SpeechResampler& r = *state->resampler;
    r.interpolation = row->interpolation;
    r.decimation = row->decimation;
    r.outputsPerPass = kSpeechPassLength;
    r.inputsPerPass = row->inputsPerPass;
    r.taps = row->taps;
    r.ringSlots = RingSlots(*row);
    r.ringMask = r.ringSlots - 1;
    r.table = CoefficientTable(sampleRate);
    r.ring = PartAt<float>(state, l.resamplerRing);
    r.streams = StreamLength(*row) > 0 ? PartAt<float>(state, l.streams) : nullptr;

    SpeechFifo& f = *state->fifo;
    f.data = PartAt<float>(state, l.fifoData);
    f.capacity = FifoCapacity(*row, blockSize);
    return 0;
}

int32_t SpeechDetectorProcess(SpeechDetector* state, const float* samples, int32_t count) {
    SpeechFifo& f = *state->fifo;
    SpeechResampler& r = *state->resampler;
    float* input = state->input;
    for (int32_t i = 0; i < count; ++i)
        input[i] = samples[i] * 32768.0f;
    // Into the FIFO in the parts before and after its end.
    float* data = f.data;
    for (int32_t i = 0; i < count;) {
        const int32_t part = std::min(count - i, f.capacity - f.writePosition);
        std::memcpy(data + f.writePosition, input + i,
                    static_cast<std::size_t>(part) * sizeof(float));
        i += part;
        f.writePosition += part;
        if (f.writePosition == f.capacity)
            f.writePosition = 0;
    }

    int32_t available = Available(f);
    while (available >= r.inputsPerPass - r.pendingFlag) {
        const int32_t take = r.inputsPerPass - r.pendingFlag;
        float* staging = state->staging;
        int32_t loud = 0; // a flag in an integer, so that the loop runs on whole vectors
        for (int32_t i = 0; i < take;) {
            const int32_t part = std::min(take - i, f.capacity - f.readPosition);
            const float* from = data + f.readPosition;
            for (int32_t k = 0; k < part; ++k) {
                const float x = from[k];
                staging[i + k] = x;
                // Written as a negated test so that a NaN sample is not taken for silence.
                loud |= std::fabs(x) < 1.0f ? 0 : 1;
            }
            i += part;
            f.readPosition += part;
            if (f.readPosition == f.capacity)
                f.readPosition = 0;
        }
        // Below one 16-bit step everywhere: treat as digital silence so dither cannot look
        // like a signal.
        const bool silent = loud == 0;
        if (silent)
            std::memset(state->staging, 0, static_cast<std::size_t>(take) * sizeof(float));

        const bool silence = silent && IsSilent(r);
        // Built for the baseline instruction set and for AVX2, with eight outputs to a register.
        if (DecimatesOnly(r, take) && r.decimation == 2)
            lanes::Builds<&ResampleDecimating<2>>::Run(r, state->staging, state->output, silence);
        else if (DecimatesOnly(r, take))
            lanes::Builds<&ResampleDecimating<3>>::Run(r, state->staging, state->output, silence);
        else
            Resample(r, state->staging, take, state->output, silence);
        MeasurePass(state);

        if (++state->passCounter == kSpeechPassesPerDecision) {
            SpeechDetectorClassify(state);
            state->passCounter = 0;
        }
        available = Available(f);
    }
    return state->decision;
}

int32_t SpeechDetectorFFT(float* re, float* im, int32_t n) {
    int32_t stages = 0;
    switch (n) {
    case 256:
        stages = 8;
        break;
    case 512:
        stages = 9;
        break;
    case 1024:
        stages = 10;
        break;
    default:
        return -1;
    }

    lanes::Builds<&FftStages>::Run(re, im, n, stages);
    const BitReversal& reversal = n == 256   ? kBitReversal256
                                  : n == 512 ? kBitReversal512
                                             : kBitReversal1024;
    for (int32_t k = 0; k < reversal.count; ++k) {
        const int32_t i = reversal.pairs[k][0];
        const int32_t j = reversal.pairs[k][1];
        std::swap(re[i], re[j]);
        std::swap(im[i], im[j]);
    }
    return 0;
}

void SpeechDetectorFrameSlope(SpeechSlopePart* part, const float* frame) {
    // Both sums in one loop, their chains side by side; each adds its terms in order.
    float sumAbs = 0.0f;
    float sum = 0.0f;
    for (int32_t n = 0; n < kSpeechSlopeFrame; ++n) {
        sumAbs += std::fabs(frame[n]);
        sum += frame[n];
    }
    // Quiet frames (an average below 10 16-bit steps) carry no usable spectrum.
    if (sumAbs < 5120.0f) {
        Append(part->slopeRing, 64, part->slopePosition, 0.0f);
        return;
    }

    const float mean = sum / static_cast<float>(kSpeechSlopeFrame);
    const float peak = std::fmax(1.0f, LargestMagnitude(frame, kSpeechSlopeFrame));
    Append(part->peakRing, 16, part->peakPosition, peak);
    const float normaliser = std::fmax(1.0f, LargestMagnitude(part->peakRing, 16));

    const float* h = Window512();
    for (int32_t n = 0; n < kSpeechSlopeFrame; ++n) {
        part->real[n] = (frame[n] - mean) * h[n] / normaliser;
        part->imag[n] = 0.0f;
    }
    SpeechDetectorFFT(part->real, part->imag, kSpeechSlopeFrame);

    float sumLevel = 0.0f;
    float sumBinLevel = 0.0f;
    for (int32_t b = 0; b < kSpeechSlopeFrame / 2; ++b) {
        const float power = part->real[b] * part->real[b] + part->imag[b] * part->imag[b];
        const float level = power > 0.0f
                                ? static_cast<float>(10.0 * static_cast<double>(std::log10(power)))
                                : -120.0f;
        sumLevel += level;
        sumBinLevel += static_cast<float>(b) * level;
    }
    // Least-squares slope of level against bin: 32640 is the sum of the bins 0 .. 255 and
    // 357908480 = 256 x sum of b^2 - (sum of b)^2.
    const float slope = (256.0f * sumBinLevel - sumLevel * 32640.0f) / 357908480.0f;
    Append(part->slopeRing, 64, part->slopePosition, slope);
}

void SpeechDetectorFlux(SpeechFluxPart* part, const float* pass) {
    const float peak = std::fmax(1.0f, LargestMagnitude(pass, kSpeechPassLength));
    const float* h = Window1024();
    for (int32_t n = 0; n < kSpeechPassLength; ++n) {
        part->real[n] = pass[n] / peak * h[n];
        part->imag[n] = 0.0f;
    }
    SpeechDetectorFFT(part->real, part->imag, kSpeechPassLength);

    constexpr int32_t kBins = kSpeechPassLength / 2;
    float energy = 0.0f;
    for (int32_t b = 0; b < kBins; ++b) {
        const float power = part->real[b] * part->real[b] + part->imag[b] * part->imag[b];
        part->real[b] = power > 0.0f ? std::sqrt(power) : 0.0f;
        energy += part->previous[b] * part->previous[b] + part->real[b] * part->real[b];
    }
    const float meanPower = energy / static_cast<float>(kSpeechPassLength);
    const float c = meanPower > 0.0f ? std::sqrt(meanPower) : 1.0f;

    // Bins below 7 (about 110 Hz) and from 500 (above the resampler's cut-off) are left out.
    float flux = 0.0f;
    for (int32_t b = 0; b < kBins; ++b) {
        const float mag = part->real[b];
        if (b >= 7 && b < 500) {
            const float d = (mag - part->previous[b]) / c;
            flux += d * d;
        }
        part->previous[b] = mag;
    }
    Append(part->ring, 32, part->position, flux);
}
