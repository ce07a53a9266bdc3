#include "engines/dial_meter.h"

#include "engines/channel_peak.h"
#include "engines/finite_sample.h"
#include "engines/loudness_level.h"

#include <algorithm>

namespace {

constexpr double kGuard = IAnalogPrototypeSection::kEngineGuard;
constexpr double kSurroundWeight = 1.41;

// The S-window lengths that "Dial S-Window" allows.
constexpr double kShortestSWindowMs = 10.0;
constexpr double kLongestSWindowMs = 99999.0;

// Inputs outside the layout, and samples that are not finite, are zeroed before anything else,
// so they reach no filter and no sum. Layouts beyond "5.1" keep all six.
void ZeroUnused(int32_t layout, double& x0, double& x1, double& x2, double& x3, double& x4,
                double& x5) noexcept {
    x0 = FiniteSample(x0);
    x1 = layout < 1 ? 0.0 : FiniteSample(x1);
    x2 = layout < 2 ? 0.0 : FiniteSample(x2);
    x3 = layout < 2 ? 0.0 : FiniteSample(x3);
    x4 = layout < 3 ? 0.0 : FiniteSample(x4);
    x5 = layout < 4 ? 0.0 : FiniteSample(x5);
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
    ZeroUnused(layout, x0, x1, x2, x3, x4, x5);

    const double y0 = KWeight(m.highPass[0], m.shelf[0], x0);
    double y1 = x1, y2 = x2, y3 = x3, y4 = x4, y5 = x5;
    if (layout > 0)
        y1 = KWeight(m.highPass[1], m.shelf[1], x1);
    if (layout > 1) {
        y2 = KWeight(m.highPass[2], m.shelf[2], x2);
        y3 = KWeight(m.highPass[3], m.shelf[3], x3);
    }
    if (layout > 2)
        y4 = KWeight(m.highPass[4], m.shelf[4], x4);
    if (layout > 3)
        y5 = KWeight(m.highPass[5], m.shelf[5], x5);

    // Weighted power of the K-weighted channels and the plain mean of the inputs (the LFE
    // included) for the speech detector.
    double power = 0.0;
    double mono = 0.0;
    switch (layout) {
    case 0:
        power = y0 * y0;
        mono = x0;
        break;
    case 1:
        power = y0 * y0 + y1 * y1;
        mono = (x0 + x1) * 0.5;
        break;
    case 2:
        power = y0 * y0 + y1 * y1 + y2 * y2 * kSurroundWeight + y3 * y3 * kSurroundWeight;
        mono = (x0 + x1 + x2 + x3) * 0.25;
        break;
    case 3:
        power = y0 * y0 + y1 * y1 + y2 * y2 * kSurroundWeight + y3 * y3 * kSurroundWeight +
                y4 * y4 * 0.0;
        mono = (x0 + x1 + x2 + x3 + x4) / 5.0;
        break;
    case 4:
        power = y0 * y0 + y1 * y1 + y2 * y2 + y3 * y3 * 0.0 + y4 * y4 * kSurroundWeight +
                y5 * y5 * kSurroundWeight;
        mono = (x0 + x1 + x2 + x3 + x4 + x5) / 6.0;
        break;
    default:
        break;
    }

    if (run == 0)
        return;
    ILoudnessWindow::PushValue(m.momentary, power);
    ILoudnessWindow::PushValue(m.sWindow, power);
    ISpeechFrameBuffer::Append(m.frames, mono);

    constexpr auto relaxed = std::memory_order_relaxed;
    // Frames and momentary blocks are both a tenth of the rate long and both count from the
    // reset, so a frame ends on the sample that produced the momentary block mean passed here.
    if (m.frames.frameComplete) {
        const ISpeechGatedIntegrator::FrameResult r = ISpeechGatedIntegrator::PushFrame(
            m.speech, m.frames.buffer.data(), m.momentary.currentMean.load(relaxed),
            m.sWindow.currentMean.load(relaxed));
        if (r.speech == 1)
            ILoudnessRange::Push(m.speechRange, r.sWindow);
    }
    if (m.sWindow.full.load(relaxed) && m.sWindow.blockComplete)
        ILoudnessRange::Push(m.loudnessRange, m.sWindow.currentMean.load(relaxed));
}

void IDIALMeter::ProcessPeak(IDIALMeter& m, double x0, double x1, double x2, double x3, double x4,
                             double x5, int32_t layout, uint8_t truePeak) noexcept {
    ZeroUnused(layout, x0, x1, x2, x3, x4, x5);
    const bool tp = truePeak != 0;
    ProcessChannelPeak(m.truePeak[0], m.ballistics[0], m.clip[0], x0, tp);
    if (layout > 0)
        ProcessChannelPeak(m.truePeak[1], m.ballistics[1], m.clip[1], x1, tp);
    if (layout > 1) {
        ProcessChannelPeak(m.truePeak[2], m.ballistics[2], m.clip[2], x2, tp);
        ProcessChannelPeak(m.truePeak[3], m.ballistics[3], m.clip[3], x3, tp);
    }
    if (layout > 2)
        ProcessChannelPeak(m.truePeak[4], m.ballistics[4], m.clip[4], x4, tp);
    if (layout > 3)
        ProcessChannelPeak(m.truePeak[5], m.ballistics[5], m.clip[5], x5, tp);
}

double IDIALMeter::GetIntegrated(const IDIALMeter& m) noexcept {
    return RoundToTenth(LevelFromMeanSquare(m.speech.speechMean.load(std::memory_order_relaxed)));
}

double GetTruePeakMax(const IDIALMeter& m) noexcept { return GetTruePeakMax(m.truePeak); }
