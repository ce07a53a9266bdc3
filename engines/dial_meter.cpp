#include "engines/dial_meter.h"

#include "engines/channel_layout.h"
#include "engines/channel_peak.h"
#include "engines/finite_sample.h"
#include "engines/k_weighting_lanes.h"
#include "engines/layout_case.h"
#include "engines/loudness_level.h"
#include "engines/sample_count.h"
#include "engines/vector_lanes.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kGuard = IAnalogPrototypeSection::kEngineGuard;

// The S-window lengths that "Dial S-Window" allows.
constexpr double kShortestSWindowMs = 10.0;
constexpr double kLongestSWindowMs = 99999.0;

// Inputs outside the layout, and samples that are not finite, are zeroed before anything else,
// so they reach no filter and no sum.
inline void ZeroUnused(int32_t inputs, double& x0, double& x1, double& x2, double& x3, double& x4,
                       double& x5) noexcept {
    x0 = FiniteSample(x0);
    x1 = inputs > 1 ? FiniteSample(x1) : 0.0;
    x2 = inputs > 2 ? FiniteSample(x2) : 0.0;
    x3 = inputs > 3 ? FiniteSample(x3) : 0.0;
    x4 = inputs > 4 ? FiniteSample(x4) : 0.0;
    x5 = inputs > 5 ? FiniteSample(x5) : 0.0;
}

// The measurement of one sample's power and downmix while it runs: both windows (held in locals
// for a run), the speech frames with the speech-gated integrator, and both loudness ranges.
[[gnu::always_inline]] inline void Measure(IDIALMeter& m, ILoudnessWindow::Run& momentary,
                                           ILoudnessWindow::Run& sWindow, double power,
                                           double mono) noexcept {
    constexpr auto relaxed = std::memory_order_relaxed;
    momentary.Push(power);
    sWindow.Push(power);
    ISpeechFrameBuffer::Append(m.frames, mono);
    // Frames and momentary blocks are both a tenth of the rate long and both count from the
    // reset, so a frame ends on the sample that produced the momentary block mean passed here.
    if (m.frames.frameComplete) {
        const ISpeechGatedIntegrator::FrameResult r = ISpeechGatedIntegrator::PushFrame(
            m.speech, m.frames.buffer.data(), m.momentary.currentMean.load(relaxed),
            m.sWindow.currentMean.load(relaxed));
        if (r.speech == 1)
            ILoudnessRange::Push(m.speechRange, r.sWindow);
    }
    if (sWindow.full != 0 && sWindow.blockComplete != 0)
        ILoudnessRange::Push(m.loudnessRange, m.sWindow.currentMean.load(relaxed));
}

// K-weighting of one channel, the high-pass first and then the shelf.
inline double KWeight(IAnalogPrototypeSection& highPass, IAnalogPrototypeSection& shelf,
                      double x) noexcept {
    return IAnalogPrototypeSection::Run(shelf, IAnalogPrototypeSection::Run(highPass, x, kGuard),
                                        kGuard);
}

} // namespace

void IDIALMeter::Init(IDIALMeter& m, double sampleRate, double sWindowMs) {
    for (int32_t c = 0; c < kChannels; ++c) {
        IAnalogPrototypeSection::DesignKShelf(m.shelf[c], sampleRate);
        IAnalogPrototypeSection::DesignKHighPass(m.highPass[c], sampleRate);
    }
    for (ITruePeakDetector& d : m.truePeak)
        ITruePeakDetector::Init(d, sampleRate);
    ILoudnessWindow::Init(m.momentary, 400.0, 0.75, sampleRate);
    ISpeechFrameBuffer::Init(m.frames, sampleRate);
    // Room for the longest S-window: a new length, which a host may send on the audio thread,
    // then allocates nothing. Pages that a length never reaches are never touched.
    m.sWindow.ring.reserve(
        static_cast<size_t>(TruncatedSampleCount(kLongestSWindowMs * 0.001 * sampleRate)));
    InitSWindow(m, sWindowMs, sampleRate);
    ISpeechGatedIntegrator::Init(m.speech, kBlockCapacity, sampleRate, m.frames.frameLength);
    ILoudnessRange::Init(m.loudnessRange, kBlockCapacity, -70.0, -20.0, 10.0, 95.0);
    ILoudnessRange::Init(m.speechRange, kBlockCapacity, -70.0, ILoudnessRange::kNoRelativeGate,
                         10.0, 95.0);
    for (IPeakBallistics& b : m.ballistics)
        IPeakBallistics::Init(b, 0.5, 1.0, sampleRate);
    for (IEnvelopeFollower& e : m.clip)
        IEnvelopeFollower::Init(e, sampleRate);
    Reset(m);
}

void IDIALMeter::InitSWindow(IDIALMeter& m, double sWindowMs, double sampleRate) {
    // A length the parameter cannot hold (or NaN) would make the overlap meaningless.
    const double ms = sWindowMs >= kShortestSWindowMs ? std::min(sWindowMs, kLongestSWindowMs)
                                                      : kShortestSWindowMs;
    // The overlap makes every length complete a block about every 100 ms.
    ILoudnessWindow::Init(m.sWindow, ms, 1.0 - 100.0 / ms, sampleRate);
}

void IDIALMeter::Reset(IDIALMeter& m) noexcept {
    for (ITruePeakDetector& d : m.truePeak)
        ITruePeakDetector::Reset(d);
    for (IPeakBallistics& b : m.ballistics)
        IPeakBallistics::Reset(b);
    for (IEnvelopeFollower& e : m.clip)
        IEnvelopeFollower::Reset(e);
    for (int32_t c = 0; c < kChannels; ++c) {
        IAnalogPrototypeSection::Reset(m.shelf[c]);
        IAnalogPrototypeSection::Reset(m.highPass[c]);
    }
    ILoudnessWindow::Reset(m.momentary);
    ISpeechFrameBuffer::Reset(m.frames);
    ILoudnessWindow::Reset(m.sWindow);
    ISpeechGatedIntegrator::Reset(m.speech);
    ILoudnessRange::Reset(m.loudnessRange);
    ILoudnessRange::Reset(m.speechRange);
}

void IDIALMeter::Process(IDIALMeter& m, double x0, double x1, double x2, double x3, double x4,
                         double x5, int32_t layout, int32_t run) noexcept {
    // A value beyond the list filters all six inputs, one below it only the first.
    const int32_t inputs = NearestLoudnessLayout(layout).inputs;
    ZeroUnused(inputs, x0, x1, x2, x3, x4, x5);

    // Only the measured channels are K-weighted; the others pass their zeroed input on.
    const double y0 = KWeight(m.highPass[0], m.shelf[0], x0);
    const double y1 = inputs > 1 ? KWeight(m.highPass[1], m.shelf[1], x1) : x1;
    const double y2 = inputs > 2 ? KWeight(m.highPass[2], m.shelf[2], x2) : x2;
    const double y3 = inputs > 3 ? KWeight(m.highPass[3], m.shelf[3], x3) : x3;
    const double y4 = inputs > 4 ? KWeight(m.highPass[4], m.shelf[4], x4) : x4;
    const double y5 = inputs > 5 ? KWeight(m.highPass[5], m.shelf[5], x5) : x5;

    // Weighted power of the K-weighted channels and the plain mean of the inputs (the LFE
    // included) for the speech detector; a value that names no layout measures nothing.
    double power = 0.0;
    double mono = 0.0;
    if (const LoudnessLayout* l = FindLoudnessLayout(layout)) {
        const double* w = l->weights;
        power = y0 * y0 * w[0];
        double sum = x0;
        if (inputs > 1) {
            power += y1 * y1 * w[1];
            sum += x1;
        }
        if (inputs > 2) {
            power += y2 * y2 * w[2];
            sum += x2;
        }
        if (inputs > 3) {
            power += y3 * y3 * w[3];
            sum += x3;
        }
        if (inputs > 4) {
            power += y4 * y4 * w[4];
            sum += x4;
        }
        if (inputs > 5) {
            power += y5 * y5 * w[5];
            sum += x5;
        }
        mono = sum / static_cast<double>(inputs);
    }

    if (run == 0)
        return;
    ILoudnessWindow::Run momentary(m.momentary);
    ILoudnessWindow::Run sWindow(m.sWindow);
    Measure(m, momentary, sWindow, power, mono);
    momentary.Store();
    sWindow.Store();
}

void IDIALMeter::ProcessPeak(IDIALMeter& m, double x0, double x1, double x2, double x3, double x4,
                             double x5, int32_t layout, uint8_t truePeak) noexcept {
    // Only the measured channels are metered, a sample that is not finite as silence; a value
    // beyond the list meters all six, one below it only the first.
    const int32_t inputs = NearestLoudnessLayout(layout).inputs;
    const bool tp = truePeak != 0;
    ProcessChannelPeak(m.truePeak[0], m.ballistics[0], m.clip[0], FiniteSample(x0), tp);
    if (inputs > 1)
        ProcessChannelPeak(m.truePeak[1], m.ballistics[1], m.clip[1], FiniteSample(x1), tp);
    if (inputs > 2)
        ProcessChannelPeak(m.truePeak[2], m.ballistics[2], m.clip[2], FiniteSample(x2), tp);
    if (inputs > 3)
        ProcessChannelPeak(m.truePeak[3], m.ballistics[3], m.clip[3], FiniteSample(x3), tp);
    if (inputs > 4)
        ProcessChannelPeak(m.truePeak[4], m.ballistics[4], m.clip[4], FiniteSample(x4), tp);
    if (inputs > 5)
        ProcessChannelPeak(m.truePeak[5], m.ballistics[5], m.clip[5], FiniteSample(x5), tp);
}

namespace {

using klanes::KCoef;
using klanes::KStage;
using klanes::KState;
using lanes::Double4;
using lanes::Mask4;

// How the run-of-frames entry treats the layout values of class kCase (see layout_case.h): a
// value beyond the list filters and meters all six inputs, one below it only the first; only a
// listed layout adds power and a downmix.
template <int kCase> struct DialLayout {
    static constexpr bool kListed = kCase >= 0 && kCase < kLoudnessLayoutCount;
    static constexpr const LoudnessLayout& kNearest = NearestLoudnessLayout(kCase);
    static constexpr int kInputs = kNearest.inputs;
};

// The K-weighting of the measured channels, the high-pass first and then the shelf, in lanes:
// channels 0 .. 3 and 4 .. 5.
struct DialKWeighting {
    KCoef highPassLo, highPassHi, shelfLo, shelfHi;
    KState highPassLoState, highPassHiState, shelfLoState, shelfHiState;

    [[gnu::always_inline]] DialKWeighting(const IDIALMeter& m, int inputs) noexcept {
        klanes::LoadSections(m.highPass, std::min(inputs, 4), highPassLo, highPassLoState);
        klanes::LoadSections(m.shelf, std::min(inputs, 4), shelfLo, shelfLoState);
        klanes::LoadSections(m.highPass + 4, std::max(inputs - 4, 0), highPassHi, highPassHiState);
        klanes::LoadSections(m.shelf + 4, std::max(inputs - 4, 0), shelfHi, shelfHiState);
    }

    [[gnu::always_inline]] void Store(IDIALMeter& m, int inputs) const noexcept {
        klanes::StoreSections(m.highPass, std::min(inputs, 4), highPassLoState);
        klanes::StoreSections(m.shelf, std::min(inputs, 4), shelfLoState);
        klanes::StoreSections(m.highPass + 4, std::max(inputs - 4, 0), highPassHiState);
        klanes::StoreSections(m.shelf + 4, std::max(inputs - 4, 0), shelfHiState);
    }

    // Lanes at and past kInputs are filtered too, from the state they were loaded with, but
    // nothing reads their outputs and Store leaves them out: the records of the channels the
    // layout does not filter stay as they were.
    template <int kInputs> [[gnu::always_inline]] void Weigh(Double4& lo, Double4& hi) noexcept {
        const Mask4 all = {};
        lo = KStage<false>(shelfLo, shelfLoState,
                           KStage<false>(highPassLo, highPassLoState, lo, all), all);
        if constexpr (kInputs > 4)
            hi = KStage<false>(shelfHi, shelfHiState,
                               KStage<false>(highPassHi, highPassHiState, hi, all), all);
    }
};

constexpr int32_t kChunk = 64;

// The run of ProcessFrames for one class of layout values: each chunk of frames goes through the
// peak meters and then through the loudness path, which share no state; the 4x detectors take a
// channel's chunk at once, the filters and windows keep their state in locals for the run.
template <class Layout>
[[gnu::always_inline]] inline void DialFramesOf(IDIALMeter& m, const double* const* in,
                                                int32_t frames, bool truePeak,
                                                int32_t run) noexcept {
    constexpr int kInputs = Layout::kInputs;
    DialKWeighting k(m, kInputs);
    ILoudnessWindow::Run momentary(m.momentary);
    ILoudnessWindow::Run sWindow(m.sWindow);
    for (int32_t first = 0; first < frames; first += kChunk) {
        const int32_t n = std::min(kChunk, frames - first);
        // The measured inputs, a sample that is not finite as silence, a missing input zeros.
        double x[kInputs][kChunk];
        for (int c = 0; c < kInputs; ++c)
            for (int32_t i = 0; i < n; ++i)
                x[c][i] = in[c] != nullptr ? FiniteSample(in[c][first + i]) : 0.0;
        // The other channels are silence.
        const auto sample = [&x](int c, int32_t i) {
            return c < kInputs ? x[c < kInputs ? c : 0][i] : 0.0;
        };

        if (truePeak) {
            double peak[kInputs][kChunk];
            TruePeaks<kInputs>(m.truePeak, x, n, peak);
            const double* rows[kInputs];
            for (int c = 0; c < kInputs; ++c)
                rows[c] = peak[c];
            RunChannelPeaks<kInputs, PeakOf::kValue>(m.ballistics, m.clip, n, rows);
        } else {
            const double* rows[kInputs];
            for (int c = 0; c < kInputs; ++c)
                rows[c] = x[c];
            RunChannelPeaks<kInputs, PeakOf::kMagnitude>(m.ballistics, m.clip, n, rows);
        }

        // The filters first, then the measurement: each loop keeps its own state in registers.
        double power[kChunk];
        double mono[kChunk];
        for (int32_t i = 0; i < n; ++i) {
            Double4 lo = Double4{sample(0, i), sample(1, i), sample(2, i), sample(3, i)};
            Double4 hi = Double4{sample(4, i), sample(5, i), 0.0, 0.0};
            k.Weigh<kInputs>(lo, hi);
            // The weighted power of the K-weighted channels and the plain mean of the inputs (the
            // LFE included) for the speech detector; a value that names no layout measures
            // nothing.
            power[i] = 0.0;
            mono[i] = 0.0;
            if constexpr (Layout::kListed) {
                const double y[IDIALMeter::kChannels] = {lo[0], lo[1], lo[2], lo[3], hi[0], hi[1]};
                const double* w = Layout::kNearest.weights;
                double p = y[0] * y[0] * w[0];
                double sum = x[0][i];
                for (int c = 1; c < kInputs; ++c) {
                    p += y[c] * y[c] * w[c];
                    sum += x[c][i];
                }
                power[i] = p;
                mono[i] = sum / static_cast<double>(kInputs);
            }
        }
        for (int32_t i = 0; run != 0 && i < n;) {
            // Between the pushes that wrap a ring or complete a block and the sample that
            // completes a speech frame, both full windows and the frame take their values
            // without the tests for any of them.
            if (momentary.full != 0 && sWindow.full != 0) {
                const int32_t quiet =
                    std::min({n - i, momentary.QuietPushes(), sWindow.QuietPushes(),
                              ISpeechFrameBuffer::QuietAppends(m.frames)});
                for (const int32_t end = i + quiet; i < end; ++i) {
                    momentary.PushQuiet(power[i]);
                    sWindow.PushQuiet(power[i]);
                    ISpeechFrameBuffer::AppendQuiet(m.frames, mono[i]);
                }
                if (i == n)
                    break;
            }
            Measure(m, momentary, sWindow, power[i], mono[i]);
            ++i;
        }
    }
    momentary.Store();
    sWindow.Store();
    k.Store(m, kInputs);
}

// Built per class of layout values, and each of those twice (lanes::Builds), for the baseline
// instruction set and for AVX2.
template <class Layout> struct DialFramesStep {
    static void Run(IDIALMeter& m, const double* const* in, int32_t frames, bool truePeak,
                    int32_t run) noexcept {
        lanes::Builds<&DialFramesOf<Layout>>::Run(m, in, frames, truePeak, run);
    }
};

} // namespace

void IDIALMeter::ProcessFrames(IDIALMeter& m, const double* const* inputs, int32_t frames,
                               int32_t layout, uint8_t truePeak, int32_t run) noexcept {
    ByLayoutCase<DialFramesStep, DialLayout>(layout, m, inputs, frames, truePeak != 0, run);
}

double IDIALMeter::GetIntegrated(const IDIALMeter& m) noexcept {
    return RoundToTenth(LevelFromMeanSquare(m.speech.speechMean.load(std::memory_order_relaxed)));
}

double GetTruePeakMax(const IDIALMeter& m) noexcept { return GetTruePeakMax(m.truePeak); }
