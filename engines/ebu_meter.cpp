#include "engines/ebu_meter.h"

#include "engines/channel_peak.h"

namespace {
constexpr double kGuard = IAnalogPrototypeSection::kEngineGuard;
constexpr double kMomentaryMs = 400.0;
constexpr double kMomentaryOverlap = 0.75;
constexpr double kShortTermMs = 3000.0;
constexpr double kShortTermOverlap = 0.9666666666666667;

// Shelf first, then the high-pass, each adding the guard on input and output.
inline double KWeight(IEBUMeter& m, int c, double x) noexcept {
    return IAnalogPrototypeSection::Run(
        m.highPass[c], IAnalogPrototypeSection::Run(m.shelf[c], x, kGuard), kGuard);
}

// Inputs that the layout does not use count as silence: 0 keeps x0, 1 keeps x0 and x1, 2 keeps
// x0 .. x3, 3 keeps x0 .. x4, any other value keeps all six.
inline void ZeroUnused(double (&x)[IEBUMeter::kChannels], int32_t layout) noexcept {
    int used = IEBUMeter::kChannels;
    switch (layout) {
    case 0:
        used = 1;
        break;
    case 1:
        used = 2;
        break;
    case 2:
        used = 4;
        break;
    case 3:
        used = 5;
        break;
    default:
        break;
    }
    for (int c = used; c < IEBUMeter::kChannels; ++c)
        x[c] = 0.0;
}
} // namespace

void IEBUMeter::Init(IEBUMeter& m, double sampleRate) {
    for (int c = 0; c < kChannels; ++c) {
        IAnalogPrototypeSection::DesignKShelf(m.shelf[c], sampleRate);
        IAnalogPrototypeSection::DesignKHighPass(m.highPass[c], sampleRate);
    }
    for (ITruePeakDetector& d : m.truePeak)
        ITruePeakDetector::Init(d, sampleRate);
    ILoudnessWindow::Init(m.momentary, kMomentaryMs, kMomentaryOverlap, sampleRate);
    ILoudnessWindow::Init(m.shortTerm, kShortTermMs, kShortTermOverlap, sampleRate);
    IGatedIntegrator::Init(m.integrator, kBlockCapacity);
    ILoudnessRange::Init(m.range, kBlockCapacity, -70.0, -20.0, 10.0, 95.0);
    for (IPeakBallistics& b : m.ballistics)
        IPeakBallistics::Init(b, 0.5, 1.0, sampleRate);
    for (IEnvelopeFollower& e : m.clip)
        IEnvelopeFollower::Init(e, sampleRate);
    Reset(m);
}

void IEBUMeter::Reset(IEBUMeter& m) noexcept {
    for (int c = 0; c < kChannels; ++c) {
        ITruePeakDetector::Reset(m.truePeak[c]);
        IPeakBallistics::Reset(m.ballistics[c]);
        IEnvelopeFollower::Reset(m.clip[c]);
        IAnalogPrototypeSection::Reset(m.shelf[c]);
        IAnalogPrototypeSection::Reset(m.highPass[c]);
    }
    ILoudnessWindow::Reset(m.momentary);
    ILoudnessWindow::Reset(m.shortTerm);
    IGatedIntegrator::Reset(m.integrator);
    ILoudnessRange::Reset(m.range);
}

void IEBUMeter::Process(IEBUMeter& m, double x0, double x1, double x2, double x3, double x4,
                        double x5, int32_t layout, int32_t run) noexcept {
    double x[kChannels] = {x0, x1, x2, x3, x4, x5};
    ZeroUnused(x, layout);
    // Which channels are weighted follows the layout number alone; a channel that is weighted
    // while zeroed still carries the guard, and that small value is part of the result.
    x[0] = KWeight(m, 0, x[0]);
    x[1] = KWeight(m, 1, x[1]);
    if (layout > 0) {
        x[2] = KWeight(m, 2, x[2]);
        x[3] = KWeight(m, 3, x[3]);
    }
    if (layout > 1)
        x[4] = KWeight(m, 4, x[4]);
    if (layout > 2)
        x[5] = KWeight(m, 5, x[5]);
    m.layout = layout;
    if (run == 0)
        return;
    // Both windows see the same power; it is computed once.
    const double power = ILoudnessWindow::WeightedPower(x[0], x[1], x[2], x[3], x[4], x[5], layout);
    ILoudnessWindow::PushValue(m.momentary, power);
    ILoudnessWindow::PushValue(m.shortTerm, power);
    if (m.momentary.blockComplete != 0)
        IGatedIntegrator::Push(m.integrator,
                               m.momentary.currentMean.load(std::memory_order_relaxed));
    if (m.shortTerm.full.load(std::memory_order_relaxed) != 0 && m.shortTerm.blockComplete != 0)
        ILoudnessRange::Push(m.range, m.shortTerm.currentMean.load(std::memory_order_relaxed));
}

void IEBUMeter::ProcessPeak(IEBUMeter& m, double x0, double x1, double x2, double x3, double x4,
                            double x5, int32_t layout, uint8_t truePeak) noexcept {
    double x[kChannels] = {x0, x1, x2, x3, x4, x5};
    ZeroUnused(x, layout);
    const bool tp = truePeak != 0;
    int active = 1;
    if (layout > 3)
        active = 6;
    else if (layout > 2)
        active = 5;
    else if (layout > 1)
        active = 4;
    else if (layout > 0)
        active = 2;
    for (int c = 0; c < active; ++c)
        ProcessChannelPeak(m.truePeak[c], m.ballistics[c], m.clip[c], x[c], tp);
}

double GetTruePeakMax(const IEBUMeter& m) noexcept { return GetTruePeakMax(m.truePeak); }
