#include "engines/weighting_filter.h"

#include "engines/finite_sample.h"
#include "engines/vector_lanes.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <type_traits>

namespace {

constexpr double kDbToLinear = 0.11512925464970228; // ln(10) / 20

// Output gains in dB by type, lining the weighted level up with the unweighted one at the
// curve's reference frequency.
constexpr double kGainDbBs1770 = -0.671;
constexpr double kGainDbLeqA = 1.99;
constexpr double kGainDbLeqB = 0.2;
constexpr double kGainDbLeqC = 0.1;
constexpr double kGainDbLeqMUpTo48k = 6.2;
constexpr double kGainDbLeqMAbove48k = 6.3;
constexpr double kGainDbLeqAPlus3 = 4.99;

struct SectionDesign {
    int32_t type;
    double f0;
    double q;
    double gainDb;
};

void Design(IBiquadSection& s, const SectionDesign& d, double fs) {
    IBiquadSection::Design(s, d.type, d.f0, d.q, d.gainDb, fs);
}

// The top of the A, B and C chains: two high shelves just below half the sample rate and a
// low-pass, tuned per sample-rate band so the curve holds up to 20 kHz.
void DesignTopSections(IWeightingFilter& f, double fs) {
    const double fH1 = fs * 0.5 - fs * 0.083333;
    const double fH2 = fs * 0.5 - fs * 0.083333 * 0.5;
    SectionDesign s3{5, fH1, 0.5, 0.0};
    SectionDesign s4{5, fH2, 0.5, 0.0};
    SectionDesign s5{1, 12400.0, 0.48, 0.0};
    if (fs <= 44100.0) {
        s4.gainDb = -1.2;
    } else if (fs <= 48000.0) {
        s3.gainDb = 0.5;
        s4.gainDb = -1.0;
        s5.f0 = 12600.0;
    } else if (fs <= 96000.0) {
        s3.gainDb = 8.0;
        s4.gainDb = -3.0;
        s5.q = 0.5;
    } else if (fs <= 192000.0) {
        s3.gainDb = 10.0;
        s4.gainDb = 2.0;
        s5.q = 0.5;
    }
    Design(f.slots[3], s3, fs);
    Design(f.slots[4], s4, fs);
    Design(f.slots[5], s5, fs);
}

void DesignLeqM(IWeightingFilter& f, double fs) {
    if (fs <= 48000.0) {
        Design(f.slots[1], {2, 7100.0, 0.5, 0.0}, fs);
        Design(f.slots[2], {1, 10800.0, 0.82, 0.0}, fs);
        Design(f.slots[3], {1, 10800.0, 0.82, 0.0}, fs);
        Design(f.slots[4], {6, 12300.0, 0.7, -6.0}, fs);
        Design(f.slots[5], {5, 19000.0, 0.64, 8.0}, fs);
        Design(f.slots[6], {6, 16000.0, 0.7, 0.4}, fs);
        f.gain = std::exp(kGainDbLeqMUpTo48k * kDbToLinear);
        return;
    }
    // Above 192 kHz the 96-192 kHz design serves as well, rather than leaving whatever the bank
    // held before: its sections are placed in hertz, so through the audio band the curve stays
    // within 0.4 dB of the one at 192 kHz.
    const bool upTo96k = fs <= 96000.0;
    Design(f.slots[1], {2, 7700.0, 0.5, 0.0}, fs);
    Design(f.slots[2], {1, 10700.0, 0.8, 0.0}, fs);
    Design(f.slots[3], {1, 10700.0, 0.8, 0.0}, fs);
    Design(f.slots[4], {1, 10700.0, 0.8, 0.0}, fs);
    Design(f.slots[5], {5, 30000.0, 0.7, upTo96k ? 24.0 : 12.0}, fs);
    Design(f.slots[6], {6, 15500.0, 0.7, upTo96k ? 0.0 : 1.0}, fs);
    f.gain = std::exp(kGainDbLeqMAbove48k * kDbToLinear);
}

} // namespace

void IWeightingFilter::Init(IWeightingFilter& f, int32_t type, double fs) noexcept {
    f.type = type;
    switch (type) {
    case kNone:
        f.gain = 1.0;
        break;
    case kBs1770:
        IAnalogPrototypeSection::DesignKHighPass(f.highPass, fs);
        IAnalogPrototypeSection::DesignKShelf(f.shelf, fs);
        f.gain = std::exp(kGainDbBs1770 * kDbToLinear);
        break;
    case kLeqA:
    case kLeqAPlus3:
        Design(f.slots[0], {4, 30.0, 0.6, 2.0}, fs);
        Design(f.slots[1], {0, 30.0, 0.4, 0.0}, fs);
        Design(f.slots[2], {0, 239.0, 0.29, 0.0}, fs);
        DesignTopSections(f, fs);
        f.gain = std::exp((type == kLeqA ? kGainDbLeqA : kGainDbLeqAPlus3) * kDbToLinear);
        break;
    case kLeqB:
        Design(f.slots[1], {0, 74.0, 0.39, 0.0}, fs);
        DesignTopSections(f, fs);
        f.gain = std::exp(kGainDbLeqB * kDbToLinear);
        break;
    case kLeqC:
        Design(f.slots[0], {4, 10.0, 0.6, -4.0}, fs);
        Design(f.slots[1], {0, 15.0, 0.41, 0.0}, fs);
        DesignTopSections(f, fs);
        f.gain = std::exp(kGainDbLeqC * kDbToLinear);
        break;
    case kLeqM:
        DesignLeqM(f, fs);
        break;
    default:
        break;
    }
}

void IWeightingFilter::Reset(IWeightingFilter& f) noexcept {
    IAnalogPrototypeSection::Reset(f.shelf);
    IAnalogPrototypeSection::Reset(f.highPass);
    for (IBiquadSection& s : f.slots)
        IBiquadSection::Reset(s);
}

double IWeightingFilter::Process(IWeightingFilter& f, double x) noexcept {
    x = FiniteSample(x);
    IBiquadSection* s = f.slots;
    switch (f.type) {
    case kBs1770: {
        constexpr double g = IAnalogPrototypeSection::kBankGuard;
        const double h = IAnalogPrototypeSection::Run(f.highPass, x, g);
        return IAnalogPrototypeSection::Run(f.shelf, h, g) * f.gain;
    }
    case kLeqA:
    case kLeqAPlus3: {
        double y = IBiquadSection::Process(s[0], x);
        y = IBiquadSection::Process(s[1], y);
        y = IBiquadSection::Process(s[2], y);
        y = IBiquadSection::Process(s[3], y);
        y = IBiquadSection::Process(s[4], y);
        return IBiquadSection::Process(s[5], y) * f.gain;
    }
    case kLeqB: {
        double y = IBiquadSection::Process(s[1], x);
        y = IBiquadSection::Process(s[3], y);
        y = IBiquadSection::Process(s[4], y);
        return IBiquadSection::Process(s[5], y) * f.gain;
    }
    case kLeqC: {
        double y = IBiquadSection::Process(s[0], x);
        y = IBiquadSection::Process(s[1], y);
        y = IBiquadSection::Process(s[3], y);
        y = IBiquadSection::Process(s[4], y);
        return IBiquadSection::Process(s[5], y) * f.gain;
    }
    case kLeqM: {
        double y = IBiquadSection::Process(s[1], x);
        y = IBiquadSection::Process(s[2], y);
        y = IBiquadSection::Process(s[3], y);
        y = IBiquadSection::Process(s[4], y);
        y = IBiquadSection::Process(s[5], y);
        return IBiquadSection::Process(s[6], y) * f.gain;
    }
    default:
        return x;
    }
}

namespace {

using V4 = lanes::Double4;

// The sections of a type's chain in order: a slot number, or kHighPassSection and kShelfSection
// for the K-weighting sections of "BS1770". A double-rate section runs two steps per sample.
constexpr int32_t kHighPassSection = -1;
constexpr int32_t kShelfSection = -2;
constexpr int32_t kMostSections = 6;

struct ChainShape {
    int32_t count;
    int32_t sections[kMostSections];
    bool doubleRate[kMostSections];
};

constexpr ChainShape kBs1770Chain{2, {kHighPassSection, kShelfSection}, {}};
constexpr ChainShape kLeqAChain{6, {0, 1, 2, 3, 4, 5}, {false, false, false, false, false, true}};
constexpr ChainShape kLeqBChain{4, {1, 3, 4, 5}, {false, false, false, true}};
constexpr ChainShape kLeqCChain{5, {0, 1, 3, 4, 5}, {false, false, false, false, true}};
// Up to 48 kHz two low-passes run at the double rate, above it three.
constexpr ChainShape kLeqMChain{6, {1, 2, 3, 4, 5, 6}, {false, true, true, false, false, false}};
constexpr ChainShape kLeqMHighRateChain{
    6, {1, 2, 3, 4, 5, 6}, {false, true, true, true, false, false}};

// Every section record holds its state and coefficients under these names.
template <class Section> Section* SectionOf(IWeightingFilter& f, int32_t section) noexcept;
template <> IBiquadSection* SectionOf(IWeightingFilter& f, int32_t section) noexcept {
    return &f.slots[section];
}
template <> IAnalogPrototypeSection* SectionOf(IWeightingFilter& f, int32_t section) noexcept {
    return section == kHighPassSection ? &f.highPass : &f.shelf;
}

using M4 = lanes::Mask4;

static_assert(IAnalogPrototypeSection::kBankGuard == IBiquadSection::kGuard);

// Four lanes of sections: coefficients and state.
struct SectionLanes {
    V4 b0, b1, b2, a0, a1, a2;
    V4 x1, x2, y1, y2;
};

// The section steps of IBiquadSection::Process (and of IAnalogPrototypeSection::Run, whose
// guard is the same) on four lanes, each lane with the scalar order of operations: the lanes in
// `doubleRate` run the double-rate step, which kAnyDouble and kAllDouble say of the vector at
// compile time. With kMasked only the lanes in `active` take the step; the others keep their
// state.
template <bool kAnyDouble, bool kAllDouble, bool kMasked>
[[gnu::always_inline]] inline V4 StepLanes(SectionLanes& s, V4 x, M4 doubleRate,
                                           M4 active) noexcept {
    constexpr double g = IBiquadSection::kGuard;
    const V4 in = x + g;
    const V4 y = (s.b0 * in + s.b1 * s.x1 + s.b2 * s.x2 - s.a1 * s.y1 - s.a2 * s.y2) / s.a0 + g;
    V4 x1 = in, x2 = s.x1, y1 = y, y2 = s.y1, out = y;
    if constexpr (kAnyDouble) {
        // The second step of a double-rate section takes a zero input that carries the guard.
        const V4 second = (s.b0 * g + s.b1 * in + s.b2 * s.x1 - s.a1 * y - s.a2 * s.y1) / s.a0 + g;
        const V4 guard = V4{g, g, g, g};
        if constexpr (kAllDouble) {
            x1 = guard;
            x2 = in;
            y1 = second;
            y2 = y;
            out = 2.0 * second;
        } else {
            x1 = doubleRate != 0 ? guard : in;
            x2 = doubleRate != 0 ? in : s.x1;
            y1 = doubleRate != 0 ? second : y;
            y2 = doubleRate != 0 ? y : s.y1;
            out = doubleRate != 0 ? 2.0 * second : y;
        }
    } else {
        (void)doubleRate;
    }
    if constexpr (kMasked) {
        s.x1 = active != 0 ? x1 : s.x1;
        s.x2 = active != 0 ? x2 : s.x2;
        s.y1 = active != 0 ? y1 : s.y1;
        s.y2 = active != 0 ? y2 : s.y2;
    } else {
        (void)active;
        s.x1 = x1;
        s.x2 = x2;
        s.y1 = y1;
        s.y2 = y2;
    }
    return out;
}

// A group of up to four banks; lanes past `lanes` are padding that is never stored.
struct Group {
    IWeightingFilter* banks[4];
    const double* in[4];
    double* out[4];
    int lanes;
};

// A chain of kShape's sections for kChannels banks (1, 2 or 4) side by side as a wavefront:
// section k runs one sample behind section k - 1, so that in each step every section takes what
// the step before computed and none waits for another within the step. Section k of bank c
// sits in vector k % kVectors at lane (k / kVectors) * kChannels + c: each vector's outputs are
// the next vector's inputs in the same lanes, and the last vector's move one block up into the
// first.
template <ChainShape kShape, int kChannels> struct Wavefront {
    using Section =
        std::conditional_t<(kShape.sections[0] < 0), IAnalogPrototypeSection, IBiquadSection>;
    static constexpr int kSections = kShape.count;
    static constexpr int kChannelCount = kChannels;
    static constexpr int kBlocks = 4 / kChannels;
    static constexpr int kVectors = (kSections + kBlocks - 1) / kBlocks;
    // A padding lane's section number: far ahead of every step, so it never runs.
    static constexpr long long kPadding = 1LL << 40;

    static constexpr long long SectionAt(int v, int lane) {
        const int k = lane / kChannels * kVectors + v;
        return k < kSections ? k : kPadding;
    }
    static constexpr bool DoubleAt(int v, int lane) {
        const long long k = SectionAt(v, lane);
        return k != kPadding && kShape.doubleRate[k];
    }
    static constexpr bool AnyDouble(int v) {
        return DoubleAt(v, 0) || DoubleAt(v, 1) || DoubleAt(v, 2) || DoubleAt(v, 3);
    }
    // Padding lanes take whichever step the others take.
    static constexpr bool AllDouble(int v) {
        for (int lane = 0; lane < 4; ++lane)
            if (SectionAt(v, lane) != kPadding && !DoubleAt(v, lane))
                return false;
        return true;
    }
    static constexpr M4 Sections(int v) {
        return M4{SectionAt(v, 0), SectionAt(v, 1), SectionAt(v, 2), SectionAt(v, 3)};
    }
    static constexpr M4 DoubleLanes(int v) {
        return M4{DoubleAt(v, 0) ? -1 : 0, DoubleAt(v, 1) ? -1 : 0, DoubleAt(v, 2) ? -1 : 0,
                  DoubleAt(v, 3) ? -1 : 0};
    }

    SectionLanes s[kVectors];
    V4 out[kVectors] = {}; // the outputs of the last step

    [[gnu::always_inline]] explicit Wavefront(const Group& g) noexcept {
        for (int v = 0; v < kVectors; ++v) {
            for (int lane = 0; lane < 4; ++lane) {
                const long long k = SectionAt(v, lane);
                if (k == kPadding) {
                    // Silence through a section of nothing but its guard.
                    s[v].b0[lane] = s[v].b1[lane] = s[v].b2[lane] = 0.0;
                    s[v].a0[lane] = 1.0;
                    s[v].a1[lane] = s[v].a2[lane] = 0.0;
                    s[v].x1[lane] = s[v].x2[lane] = s[v].y1[lane] = s[v].y2[lane] = 0.0;
                    continue;
                }
                // A padding bank filters with the first bank's designs.
                const int c = lane % kChannels < g.lanes ? lane % kChannels : 0;
                const Section& sec = *SectionOf<Section>(*g.banks[c], kShape.sections[k]);
                s[v].b0[lane] = sec.b0;
                s[v].b1[lane] = sec.b1;
                s[v].b2[lane] = sec.b2;
                s[v].a0[lane] = sec.a0;
                s[v].a1[lane] = sec.a1;
                s[v].a2[lane] = sec.a2;
                s[v].x1[lane] = sec.x1;
                s[v].x2[lane] = sec.x2;
                s[v].y1[lane] = sec.y1;
                s[v].y2[lane] = sec.y2;
            }
        }
    }

    [[gnu::always_inline]] void Store(const Group& g) const noexcept {
        for (int v = 0; v < kVectors; ++v) {
            for (int lane = 0; lane < 4; ++lane) {
                const long long k = SectionAt(v, lane);
                if (k == kPadding || lane % kChannels >= g.lanes)
                    continue;
                Section& sec = *SectionOf<Section>(*g.banks[lane % kChannels], kShape.sections[k]);
                sec.x1 = s[v].x1[lane];
                sec.x2 = s[v].x2[lane];
                sec.y1 = s[v].y1[lane];
                sec.y2 = s[v].y2[lane];
            }
        }
    }

    // The first vector's inputs: the banks' samples in block 0, the last vector's outputs one
    // block further up.
    [[gnu::always_inline]] V4 FirstInputs(V4 samples) const noexcept {
        const V4 last = out[kVectors - 1];
        if constexpr (kChannels == 1)
            return __builtin_shufflevector(samples, last, 0, 4, 5, 6);
        else if constexpr (kChannels == 2)
            return __builtin_shufflevector(samples, last, 0, 1, 4, 5);
        else
            return samples;
    }

    // Step t: section k takes sample t - k where that is one of the run's frames.
    template <bool kMasked>
    [[gnu::always_inline]] void StepAt(V4 samples, long long t, long long frames) noexcept {
        V4 next[kVectors];
        StepVectors<0, kMasked>(next, FirstInputs(samples), t, frames);
        for (int v = 0; v < kVectors; ++v)
            out[v] = next[v];
    }

    template <int kV, bool kMasked>
    [[gnu::always_inline]] void StepVectors(V4 (&next)[kVectors], V4 x, long long t,
                                            long long frames) noexcept {
        M4 active = {};
        if constexpr (kMasked) {
            const M4 sample = M4{t, t, t, t} - Sections(kV);
            active = (sample >= 0) & (sample < frames);
        }
        next[kV] =
            StepLanes<AnyDouble(kV), AllDouble(kV), kMasked>(s[kV], x, DoubleLanes(kV), active);
        if constexpr (kV + 1 < kVectors)
            StepVectors<kV + 1, kMasked>(next, out[kV], t, frames);
    }

    // The chain's output of bank c after a step: the lane of the last section.
    [[gnu::always_inline]] double Output(int c) const noexcept {
        constexpr int kLast = kSections - 1;
        return out[kLast % kVectors][kLast / kVectors * kChannels + c];
    }
};

// One step of a run through a group's chain: the samples of frame t go in (while there are
// any), and the frame that left the last section comes out.
template <class Front, bool kMasked>
[[gnu::always_inline]] inline void RunStep(Front& front, Group& g, const double* const* in,
                                           const double* gain, long long t,
                                           long long frames) noexcept {
    constexpr int kChannels = Front::kChannelCount;
    constexpr int kDelay = Front::kSections - 1;
    V4 samples = {};
    if (t < frames)
        for (int c = 0; c < kChannels; ++c)
            samples[c] = in[c][t];
    samples = lanes::Abs(samples) <= DBL_MAX ? samples : V4{0.0, 0.0, 0.0, 0.0};
    front.template StepAt<kMasked>(samples, t, frames);
    const long long done = t - kDelay;
    if (done >= 0 && done < frames)
        for (int c = 0; c < kChannels; ++c)
            if (c < g.lanes)
                g.out[c][done] = front.Output(c) * gain[c];
}

// A run through one group's chain as a wavefront: kSections - 1 steps fill it and as many empty
// it, so that every section has taken every frame when the run ends.
template <ChainShape kShape, int kChannels>
[[gnu::always_inline]] inline void RunChain(Group& g, int32_t frames) noexcept {
    using Front = Wavefront<kShape, kChannels>;
    Front front(g);
    const double* in[4];
    double gain[4];
    for (int c = 0; c < 4; ++c) {
        // Padding banks read the first bank's samples; their lanes are never stored.
        in[c] = g.in[c < g.lanes ? c : 0];
        gain[c] = g.banks[c < g.lanes ? c : 0]->gain;
    }
    constexpr long long kDelay = Front::kSections - 1;
    const long long last = static_cast<long long>(frames) + kDelay; // steps 0 .. last - 1
    // Every section takes a frame in the steps from kDelay to frames - 1.
    const long long filled = std::min(kDelay, last);
    for (long long t = 0; t < filled; ++t)
        RunStep<Front, true>(front, g, in, gain, t, frames);
    for (long long t = kDelay; t < frames; ++t)
        RunStep<Front, false>(front, g, in, gain, t, frames);
    for (long long t = std::max<long long>(filled, frames); t < last; ++t)
        RunStep<Front, true>(front, g, in, gain, t, frames);
    front.Store(g);
}

template <ChainShape kShape, int kChannels> struct ChainRun {
    static void Run(Group& g, int32_t frames) noexcept {
        lanes::Builds<&RunChain<kShape, kChannels>>::Run(g, frames);
    }
};

template <ChainShape kShape> void RunShape(Group& g, int32_t frames) noexcept {
    if (g.lanes == 1)
        ChainRun<kShape, 1>::Run(g, frames);
    else if (g.lanes == 2)
        ChainRun<kShape, 2>::Run(g, frames);
    else
        ChainRun<kShape, 4>::Run(g, frames);
}

// The chain a bank runs: the shape of its type, when its slots hold the designs that shape
// expects; nullptr for "---", an unknown type or a design out of place.
const ChainShape* ShapeOf(const IWeightingFilter& f) noexcept {
    const ChainShape* shape = nullptr;
    switch (f.type) {
    case IWeightingFilter::kBs1770:
        return &kBs1770Chain;
    case IWeightingFilter::kLeqA:
    case IWeightingFilter::kLeqAPlus3:
        shape = &kLeqAChain;
        break;
    case IWeightingFilter::kLeqB:
        shape = &kLeqBChain;
        break;
    case IWeightingFilter::kLeqC:
        shape = &kLeqCChain;
        break;
    case IWeightingFilter::kLeqM:
        shape = f.slots[4].type == IBiquadSection::kLowPassDoubleRate ? &kLeqMHighRateChain
                                                                      : &kLeqMChain;
        break;
    default:
        return nullptr;
    }
    for (int k = 0; k < shape->count; ++k)
        if ((f.slots[shape->sections[k]].type == IBiquadSection::kLowPassDoubleRate) !=
            shape->doubleRate[k])
            return nullptr;
    return shape;
}

// "---" and any unknown type: Process hands the sample on.
bool PassesThrough(const IWeightingFilter& f) noexcept {
    switch (f.type) {
    case IWeightingFilter::kBs1770:
    case IWeightingFilter::kLeqA:
    case IWeightingFilter::kLeqB:
    case IWeightingFilter::kLeqC:
    case IWeightingFilter::kLeqM:
    case IWeightingFilter::kLeqAPlus3:
        return false;
    default:
        return true;
    }
}

void RunGroup(Group& g, const ChainShape* shape, int32_t frames) noexcept {
    if (shape == &kBs1770Chain)
        RunShape<kBs1770Chain>(g, frames);
    else if (shape == &kLeqAChain)
        RunShape<kLeqAChain>(g, frames);
    else if (shape == &kLeqBChain)
        RunShape<kLeqBChain>(g, frames);
    else if (shape == &kLeqCChain)
        RunShape<kLeqCChain>(g, frames);
    else if (shape == &kLeqMChain)
        RunShape<kLeqMChain>(g, frames);
    else
        RunShape<kLeqMHighRateChain>(g, frames);
}

} // namespace

void IWeightingFilter::ProcessFrames(IWeightingFilter* banks, uint32_t channels,
                                     const double* const* in, double* const* out,
                                     int32_t frames) noexcept {
    // Banks run side by side in groups of four (0 .. 3 and 4 .. 5) when every bank of a group
    // has the same type and runs a known chain; "---" and unknown types pass their samples on,
    // and any other bank runs on its own, sample by sample.
    for (int first = 0; first < 6; first += 4) {
        Group g{};
        const ChainShape* shape = nullptr;
        bool together = true;
        for (int c = first; c < std::min(first + 4, 6); ++c) {
            if ((channels & (1u << c)) == 0)
                continue;
            if (ShapeOf(banks[c]) == nullptr && PassesThrough(banks[c])) {
                for (int32_t i = 0; i < frames; ++i)
                    out[c][i] = FiniteSample(in[c][i]);
                continue;
            }
            if (g.lanes == 0)
                shape = ShapeOf(banks[c]);
            together = together && shape != nullptr && ShapeOf(banks[c]) == shape &&
                       (g.lanes == 0 || banks[c].type == g.banks[0]->type);
            g.banks[g.lanes] = &banks[c];
            g.in[g.lanes] = in[c];
            g.out[g.lanes] = out[c];
            ++g.lanes;
        }
        if (g.lanes == 0)
            continue;
        if (!together) {
            for (int k = 0; k < g.lanes; ++k)
                for (int32_t i = 0; i < frames; ++i)
                    g.out[k][i] = Process(*g.banks[k], g.in[k][i]);
            continue;
        }
        RunGroup(g, shape, frames);
    }
}
