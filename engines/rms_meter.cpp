/*
 * Measures RMS, long-term level, sample peak, true peak and crest factor over a selectable group
 * of channels. Weighted samples become one power per frame, which feeds either the plain ring with
 * its long-term sums or, in the loudness mode, two sliding windows and an integrator; unweighted
 * samples feed the peak parts. Process, ProcessPeak and ProcessBallistics take single frames, and
 * ProcessFrames does their work for a whole run. Init must come first, and the getters read
 * relaxed atomics, so two read-outs need not stem from the same frame.
 */
#include "engines/rms_meter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engines/channel_layout.h"
#include "engines/channel_peak.h"
#include "engines/finite_sample.h"
#include "engines/loudness_level.h"
#include "engines/sample_count.h"
#include "engines/vector_lanes.h"

namespace {

constexpr double kMomentaryMs = 200.0;
// The long window keeps this length until SetWindow accepts a new one; the plain ring starts at
// the minimum length instead.
constexpr double kInitialLongWindowMs = 3000.0;
// The loudness read-outs show the mean square's level without the K-weighting offset.
constexpr double kLoudnessOffset = 0.691;

inline double Relaxed(const std::atomic<double>& v) noexcept {
    return v.load(std::memory_order_relaxed);
}

// A NaN fails the comparison and leaves the maximum alone. Load and store are separate steps, so
// this relies on a single writing thread.
void StoreMax(std::atomic<double>& maximum, double v) noexcept {
    if (v > maximum.load(std::memory_order_relaxed))
        maximum.store(v, std::memory_order_relaxed);
}

// The channels a "RMS Channel Config" value selects, as a first channel and a count; any other
// value selects nothing.
struct Selection {
    int32_t first;
    int32_t count;
};

// The value indexes the table unchecked; Select passes valid rows and sends everything else to its
// default.
constexpr Selection SelectionOf(int32_t value) noexcept {
    return {kRmsChannelConfigs[value].firstChannel, kRmsChannelConfigs[value].channelCount};
}

// A switch over the rows lets the compiler build each caller's channel loop for the constants of
// each configuration.
Selection Select(int32_t channelConfig) noexcept {
    static_assert(kRmsChannelConfigCount == 5, "one case for each row of kRmsChannelConfigs");
    switch (channelConfig) {
    case 0:
        return SelectionOf(0);
    case 1:
        return SelectionOf(1);
    case 2:
        return SelectionOf(2);
    case 3:
        return SelectionOf(3);
    case 4:
        return SelectionOf(4);
    default:
        return {0, 0};
    }
}

// Power weights of the six channels by weighting class: "BS1770" weighs by the configuration,
// "Leq(M)" alike for every configuration, every other weighting counts each channel 1.
const double* ChannelWeights(int32_t weightingClass, int32_t channelConfig) noexcept {
    // The returned array is indexed by absolute channel, not by position within the selection. A
    // configuration that names no row falls back to equal weights under "BS1770".
    const RmsChannelConfig* config = FindRmsChannelConfig(channelConfig);
    if (weightingClass == IRMSMeter::kClassBs1770 && config != nullptr)
        return config->bs1770Weights;
    if (weightingClass == IRMSMeter::kClassLeqM)
        return kLeqMChannelWeights;
    return kEqualChannelWeights;
}

double DbFromMeanSquare(double meanSquare) noexcept {
    // The root turns a power into an amplitude, so the floor applies to the RMS value: mean
    // squares up to about 3.98e-15 read as silence.
    return DbFromAmplitude(std::sqrt(meanSquare));
}

} // namespace

void IRMSMeter::Init(IRMSMeter& m, double minimumMs, double maximumMs, double fs) {
    m.fs = fs;
    m.minimumMs = minimumMs;
    m.maximumMs = maximumMs;
    m.capacity = TruncatedSampleCount(maximumMs * 0.001 * fs);
    // The ring is sized for the longest window, but only its first w slots are in use. SetWindow
    // can thus change w without touching the allocation.
    m.ring.assign(static_cast<size_t>(m.capacity), 0.0);
    m.windowMs = minimumMs;
    m.w = std::min(TruncatedSampleCount(minimumMs * 0.001 * fs), m.capacity);
    m.overlap = 0.75;
    for (ITruePeakDetector& d : m.truePeak)
        ITruePeakDetector::Init(d, fs);
    m.rmsOffset.store(0.0, std::memory_order_relaxed);
    m.peakOffset.store(0.0, std::memory_order_relaxed);
    for (int32_t c = 0; c < kChannels; ++c) {
        IPeakBallistics::Init(m.ballistics[c], 0.5, 1.0, fs);
        IEnvelopeFollower::Init(m.clip[c], fs);
    }
    IRMSWindow::Init(m.momentary, kMomentaryMs, fs);
    // Room for the longest window: a new window length, which a host may send on the audio
    // thread, then allocates nothing. Pages that a window never reaches are never touched.
    m.longWindow.ring.reserve(static_cast<size_t>(m.capacity));
    IRMSWindow::Init(m.longWindow, kInitialLongWindowMs, fs);
    IGatedIntegrator::Init(m.integrator, kBlockCapacity);
    // These must follow the integrator's Init, which installs gates of -70 and -10.
    m.integrator.absoluteGate = kSilenceDb;
    m.integrator.relativeGate = kSilenceDb;
    // 10^(-1 / (fs * 0)): an attack of zero time, so a rising value is taken at once.
    m.smoothingAttack = 0.0;
    // Applied once per completed momentary block, not per sample. At 48 kHz the exponent is -1 /
    // 3.6, so the factor is about 0.53 and each block closes roughly 47 % of the gap. A rate of 0
    // or NaN gives 0, which follows falls at once too.
    m.smoothingRelease = fs > 0.0 ? std::pow(10.0, -1.0 / (fs * 7.5e-5)) : 0.0;
    m.smoothedValue = 0.0;
    Reset(m);
}

// Clears what was measured and keeps the settings: mode, window length, offsets and smoothing
// factors survive.
void IRMSMeter::Reset(IRMSMeter& m) noexcept {
    std::fill(m.ring.begin(), m.ring.end(), 0.0);
    m.position = 0;
    m.full = 0;
    m.blockComplete = 0;
    m.blockCounter = 0;
    m.runningSum = 0.0;
    m.leavingValue = 0.0;
    m.currentBlockMean.store(0.0, std::memory_order_relaxed);
    m.maximumBlockMean.store(0.0, std::memory_order_relaxed);
    m.total = 0.0;
    m.totalCount = 0;
    m.longTermMean.store(0.0, std::memory_order_relaxed);
    m.peak = 0.0;
    m.peakMaximum.store(0.0, std::memory_order_relaxed);
    IRMSWindow::Reset(m.momentary);
    IRMSWindow::Reset(m.longWindow);
    IGatedIntegrator::Reset(m.integrator);
    // Written after the integrator's reset, so that both levels start at this meter's floor of
    // -144 rather than at kNoBlock, which is -141.
    m.integrator.ungatedLevel.store(kSilenceDb, std::memory_order_relaxed);
    m.integrator.integratedLevel.store(kSilenceDb, std::memory_order_relaxed);
    m.smoothedValue = 0.0;
    // The getters read the plain ring's values until the next processed frame sets the mode again.
    m.loudnessMode.store(0, std::memory_order_relaxed);
    for (int32_t c = 0; c < kChannels; ++c) {
        ITruePeakDetector::Reset(m.truePeak[c]);
        IPeakBallistics::Reset(m.ballistics[c]);
        IEnvelopeFollower::Reset(m.clip[c]);
    }
}

// Sending the current length again costs nothing, but an accepted change clears the whole meter,
// peaks and long-term mean included.
void IRMSMeter::SetWindow(IRMSMeter& m, double ms) {
    // Written so that NaN also counts as outside the range.
    if (ms == m.windowMs || !(ms >= m.minimumMs && ms <= m.maximumMs))
        return;
    m.windowMs = ms;
    m.w = std::min(TruncatedSampleCount(ms * 0.001 * m.fs), m.capacity);
    m.overlap = 0.75;
    // The range check above keeps ms within maximumMs, the length for which Init reserved this
    // ring.
    IRMSWindow::Init(m.longWindow, ms, m.fs);
    // The stored powers and the running sum belong to the old wrap length, so they cannot be
    // carried over.
    Reset(m);
}

// The offsets are added by the getters and never enter the stored sums, so switching them does not
// disturb a measurement.
void IRMSMeter::ApplySettings(IRMSMeter& m, int32_t meterMode, double windowMs) {
    SetWindow(m, windowMs);
    m.mode.store(meterMode, std::memory_order_relaxed);
    m.rmsOffset.store(0.0, std::memory_order_relaxed);
    m.peakOffset.store(0.0, std::memory_order_relaxed);
    if (meterMode == kAes17) {
        m.rmsOffset.store(kAes17OffsetDb, std::memory_order_relaxed);
        // Comes after the first SetWindow, so a length within the accepted range replaces windowMs
        // in this mode.
        SetWindow(m, kAes17WindowMs);
    }
}

namespace {

// The combined power of one frame of weighted samples.
[[gnu::always_inline]] inline double FramePower(const double* x, const Selection& sel,
                                                const double* weight, bool average) noexcept {
    double v = 0.0;
    for (int32_t c = sel.first; c < sel.first + sel.count; ++c) {
        // A NaN or infinity must not reach the running sum: subtracting it again when it leaves
        // the window would not remove it.
        const double xc = FiniteSample(x[c]);
        v += xc * xc * weight[c];
    }
    // Two channels with powers 0.5 and 0.1 give 0.6 as a sum and 0.3 as an average. The count test
    // avoids dividing by zero for an empty selection.
    if (average && sel.count > 0)
        v = v / static_cast<double>(sel.count);
    return v;
}

// What Process changes, in locals for a run of frames (see IRMSWindow::Run): the window ring and
// the long-term sums.
struct RingRun {
    // Between construction and Store the meter's own fields are out of date, so nothing else may
    // change them and readers see the old means.
    IRMSMeter& m;
    double* ring;
    int32_t w;
    double wDouble;
    double overlap;
    int32_t position;
    int32_t full;
    int32_t blockComplete;
    int32_t blockCounter;
    double runningSum;
    double leavingValue;
    double currentBlockMean;
    double maximumBlockMean;
    double total;
    int64_t totalCount;

    [[gnu::always_inline]] explicit RingRun(IRMSMeter& meter) noexcept
        : m(meter), ring(meter.ring.data()), w(meter.w), wDouble(static_cast<double>(meter.w)),
          overlap(meter.overlap), position(meter.position), full(meter.full),
          blockComplete(meter.blockComplete), blockCounter(meter.blockCounter),
          runningSum(meter.runningSum), leavingValue(meter.leavingValue),
          currentBlockMean(Relaxed(meter.currentBlockMean)),
          maximumBlockMean(Relaxed(meter.maximumBlockMean)), total(meter.total),
          totalCount(meter.totalCount) {}

    [[gnu::always_inline]] void TakeBlockMean() noexcept {
        // Divides by the whole window even while it fills, so a constant power P reads P / 2 after
        // half a window.
        currentBlockMean = runningSum / wDouble;
        if (currentBlockMean > maximumBlockMean)
            maximumBlockMean = currentBlockMean;
    }

    [[gnu::always_inline]] void Push(double v) noexcept {
        runningSum += v;
        // The old value must be read before the slot is overwritten. While the ring fills it is
        // the 0 left by Reset, so skipping the subtraction then loses nothing.
        leavingValue = ring[position];
        ring[position] = v;
        // These sums have no window: they cover every frame since the last reset.
        total += v;
        totalCount += 1;
        position += 1;
        blockCounter += 1;
        if (position >= w) {
            position = 0;
            // The first full window is measured here, before the leaving value is subtracted. With
            // w = 4 and powers of 1, the means run 0.25, 0.5, 0.75 and then 1.
            if (full == 0) {
                full = 1;
                TakeBlockMean();
            }
        }
        if (full != 0) {
            blockComplete = 0;
            // Rounding errors build up in the sum and could push it just below 0 when silence
            // follows a loud passage; the root of a negative mean would be NaN.
            runningSum -= leavingValue;
            if (runningSum < 0.0)
                runningSum = 0.0;
            // With an overlap of 0.75 a block completes every floor(w / 4) + 1 samples.
            if (static_cast<double>(blockCounter) > (1.0 - overlap) * wDouble) {
                // With w = 4 the limit is 1, so the counter passes it at 2 and a block completes
                // every second sample.
                blockCounter = 0;
                blockComplete = 1;
                TakeBlockMean();
            }
        } else {
            blockComplete = 0;
            // Until the ring is full the mean is refreshed at every sample, so the read-out rises
            // from the start instead of waiting for a block.
            TakeBlockMean();
        }
    }

    [[gnu::always_inline]] void Store() const noexcept {
        m.position = position;
        m.full = full;
        m.blockComplete = blockComplete;
        m.blockCounter = blockCounter;
        m.runningSum = runningSum;
        m.leavingValue = leavingValue;
        m.currentBlockMean.store(currentBlockMean, std::memory_order_relaxed);
        m.maximumBlockMean.store(maximumBlockMean, std::memory_order_relaxed);
        m.total = total;
        m.totalCount = totalCount;
        // The lower bound of 1 makes the mean 0 rather than 0 / 0 when no frame has been counted.
        m.longTermMean.store(total / static_cast<double>(std::max<int64_t>(totalCount, 1)),
                             std::memory_order_relaxed);
    }
};

// What Process changes in the loudness mode, in locals for a run of frames: the two windows,
// and at each 100 ms block the smoothing and the integrator.
struct LoudnessRun {
    // Both windows take every power, but only the momentary one sets the pace of the smoothing and
    // the integrator.
    IRMSMeter& m;
    IRMSWindow::Run momentary;
    IRMSWindow::Run longWindow;

    [[gnu::always_inline]] explicit LoudnessRun(IRMSMeter& meter) noexcept
        : m(meter), momentary(meter.momentary), longWindow(meter.longWindow) {}

    [[gnu::always_inline]] void Push(double v) noexcept {
        momentary.Push(v);
        longWindow.Push(v);
        if (momentary.blockComplete != 0) {
            const double mean = std::fabs(momentary.currentMean);
            const double factor = mean > m.smoothedValue ? m.smoothingAttack : m.smoothingRelease;
            // A rise with factor 0 lands on the mean itself. A fall from 1 to 0 with a factor of
            // 0.53 gives 0.53, then about 0.28.
            m.smoothedValue = mean + (m.smoothedValue - mean) * factor;
            IGatedIntegrator::Push(m.integrator, m.smoothedValue);
            // Both flags stay set over the following pushes, unlike in RingRun, where
            // blockComplete lasts for one.
            m.full = 1;
            m.blockComplete = 1;
        }
    }

    [[gnu::always_inline]] void Store() const noexcept {
        // The smoothed value and the integrator were updated in the meter directly, so just the
        // windows need writing back.
        momentary.Store(m.momentary);
        longWindow.Store(m.longWindow);
    }
};

// Pushes n frame powers into the windows of the mode.
[[gnu::always_inline]] inline void PushPowers(IRMSMeter& m, const double* v, int32_t n,
                                              bool loudness) noexcept {
    // One path is fed per call; the other keeps the state it had.
    if (loudness) {
        LoudnessRun run(m);
        for (int32_t i = 0; i < n; ++i)
            run.Push(v[i]);
        run.Store();
    } else {
        RingRun run(m);
        for (int32_t i = 0; i < n; ++i)
            run.Push(v[i]);
        run.Store();
    }
}

bool Averages(const IRMSMeter& m) noexcept {
    const int32_t mode = m.mode.load(std::memory_order_relaxed);
    return mode == IRMSMeter::kAes17 || mode == IRMSMeter::kAvg;
}

} // namespace

void IRMSMeter::Process(IRMSMeter& m, double w0, double w1, double w2, double w3, double w4,
                        double w5, int32_t channelConfig, int32_t weightingClass,
                        uint8_t loudness) noexcept {
    // The getters choose their source by this flag, so it has to match the windows fed below.
    m.loudnessMode.store(loudness, std::memory_order_relaxed);
    const double x[kChannels] = {w0, w1, w2, w3, w4, w5};
    const double v = FramePower(x, Select(channelConfig),
                                ChannelWeights(weightingClass, channelConfig), Averages(m));
    PushPowers(m, &v, 1, loudness != 0);
}

// Takes the unweighted samples. The sample peak is measured whether or not the true-peak detectors
// run.
void IRMSMeter::ProcessPeak(IRMSMeter& m, double x0, double x1, double x2, double x3, double x4,
                            double x5, double truePeak, int32_t channelConfig) noexcept {
    const double x[kChannels] = {x0, x1, x2, x3, x4, x5};
    const Selection sel = Select(channelConfig);
    double peak = 0.0;
    for (int32_t c = sel.first; c < sel.first + sel.count; ++c) {
        const double xc = FiniteSample(x[c]);
        if (truePeak != 0.0)
            ITruePeakDetector::Process(m.truePeak[c], xc);
        peak = std::max(peak, std::fabs(xc));
    }
    // This holds the largest channel of the latest frame alone, and peakMaximum keeps the largest
    // since the reset.
    m.peak = peak;
    StoreMax(m.peakMaximum, peak);
}

void IRMSMeter::ProcessBallistics(IRMSMeter& m, double x0, double x1, double x2, double x3,
                                  double x4, double x5, int32_t channelConfig) noexcept {
    const double x[kChannels] = {x0, x1, x2, x3, x4, x5};
    const Selection sel = Select(channelConfig);
    // Channels outside the selection are not touched, so their held peaks do not decay.
    for (int32_t c = sel.first; c < sel.first + sel.count; ++c)
        ProcessChannelPeak(m.truePeak[c], m.ballistics[c], m.clip[c], FiniteSample(x[c]), false);
}

namespace {

// The settings of a call, resolved once and valid for all its frames. The peak parts read inputs
// and the power reads weighted, both indexed by absolute channel and then by frame.
struct RmsRun {
    const double* const* inputs;
    const double* const* weighted;
    int32_t frames;
    Selection sel;
    const double* weight;
    bool average;
    bool loudness;
    bool truePeak;
    // When false, the channel ballistics still advance while the power, sample-peak and true-peak
    // measurements stand still.
    bool run;
};

// The run of ProcessFrames for kCount selected channels: each part of the engine takes the whole
// run in turn, as it does frame by frame, since no part reads another's state.
template <int kCount>
[[gnu::always_inline]] inline void RmsFramesOf(IRMSMeter& m, const RmsRun& r) noexcept {
    // A configuration that names none selects no channel; its frames still count, as silence.
    constexpr int kSlots = kCount > 0 ? kCount : 1;
    // The meter's arrays are shifted by the first channel, so index c below counts within the
    // selection.
    const int32_t first = r.sel.first;
    const double* in[kSlots];
    for (int c = 0; c < kCount; ++c)
        in[c] = r.inputs[first + c];

    RunChannelPeaks<kCount, PeakOf::kFiniteMagnitude>(m.ballistics + first, m.clip + first,
                                                      r.frames, in);
    if (!r.run)
        return;

    ITruePeakDetector* detectors = m.truePeak + first;
    if (r.truePeak) {
        for (int c = 0; c < kCount; ++c) {
            // The run version serves a factor of 4; detectors with another factor take their
            // samples one by one.
            if (detectors[c].factor != 4) {
                for (int32_t i = 0; i < r.frames; ++i)
                    ITruePeakDetector::Process(detectors[c], FiniteSample(in[c][i]));
                continue;
            }
            // The detector takes the run in parts of finite samples.
            constexpr int32_t kPart = 256;
            double x[kPart];
            double out[kPart];
            // Fixed parts keep the buffers on the stack: 600 frames go through as 256, 256 and 88.
            // The contents of out are not used here.
            for (int32_t start = 0; start < r.frames; start += kPart) {
                const int32_t n = std::min(kPart, r.frames - start);
                for (int32_t i = 0; i < n; ++i)
                    x[i] = FiniteSample(in[c][start + i]);
                ITruePeakDetector::ProcessFourTimesRun(detectors[c], x, n, out);
            }
        }
    }

    double peak = m.peak;
    double peakMaximum = Relaxed(m.peakMaximum);
    int32_t frame = 0;
    if constexpr (kCount > 0) {
        // Four frames side by side, each lane taking the channels in order as below.
        using lanes::Double4;
        const Double4 zero = {0.0, 0.0, 0.0, 0.0};
        Double4 largest = {peakMaximum, peakMaximum, peakMaximum, peakMaximum};
        // Ten frames make two groups of four here, and the scalar loop below takes frames 8 and 9.
        for (; frame + 4 <= r.frames; frame += 4) {
            Double4 p = zero;
            for (int c = 0; c < kCount; ++c) {
                const Double4 a = lanes::Abs(lanes::Load(in[c] + frame));
                // NaN fails this comparison and infinity exceeds DBL_MAX, so both count as 0.
                const Double4 v = a <= DBL_MAX ? a : zero;
                p = p < v ? v : p;
            }
            largest = largest < p ? p : largest;
            // Lane 3 is the newest frame of the group, which is what m.peak must hold if no scalar
            // frame follows.
            peak = p[3];
        }
        // Each lane has its own maximum, so the four are merged before the scalar loop carries on.
        for (int l = 0; l < 4; ++l)
            if (largest[l] > peakMaximum)
                peakMaximum = largest[l];
    }
    for (int32_t i = frame; i < r.frames; ++i) {
        peak = 0.0;
        for (int c = 0; c < kCount; ++c)
            peak = std::max(peak, std::fabs(FiniteSample(in[c][i])));
        if (peak > peakMaximum)
            peakMaximum = peak;
    }
    m.peak = peak;
    m.peakMaximum.store(peakMaximum, std::memory_order_relaxed);

    m.loudnessMode.store(r.loudness ? 1 : 0, std::memory_order_relaxed);
    constexpr int32_t kPart = 256;
    double power[kPart];
    // PushPowers reloads and stores the window state for each part, so splitting the run does not
    // change the result.
    for (int32_t start = 0; start < r.frames; start += kPart) {
        const int32_t n = std::min(kPart, r.frames - start);
        // FramePower with the channel count fixed.
        const double* w[kSlots];
        double weight[kSlots];
        for (int c = 0; c < kCount; ++c) {
            // The pointers move to the start of the part, and pointers and weights are regrouped
            // so that both use the index within the selection.
            w[c] = r.weighted[first + c] + start;
            weight[c] = r.weight[first + c];
        }
        for (int32_t i = 0; i < n; ++i) {
            double v = 0.0;
            for (int c = 0; c < kCount; ++c) {
                const double xc = FiniteSample(w[c][i]);
                v += xc * xc * weight[c];
            }
            if (r.average && kCount > 0)
                v = v / static_cast<double>(kCount);
            power[i] = v;
        }
        PushPowers(m, power, n, r.loudness);
    }
}

template <int kCount> struct RmsFrames {
    static void Run(IRMSMeter& m, const RmsRun& r) noexcept {
        lanes::Builds<&RmsFramesOf<kCount>>::Run(m, r);
    }
};

} // namespace

void IRMSMeter::ProcessFrames(IRMSMeter& m, const double* const* inputs,
                              const double* const* weighted, int32_t frames, int32_t channelConfig,
                              int32_t weightingClass, uint8_t loudness, double truePeak,
                              int32_t run) noexcept {
    // Returns before anything is stored, the loudness flag included.
    if (frames <= 0)
        return;
    const Selection sel = Select(channelConfig);
    const RmsRun r{inputs,
                   weighted,
                   frames,
                   sel,
                   ChannelWeights(weightingClass, channelConfig),
                   Averages(m),
                   loudness != 0,
                   truePeak != 0.0,
                   run != 0};
    // Each channel count in kRmsChannelConfigs needs a case here, since the default processes its
    // frames as silence.
    switch (sel.count) {
    case 1:
        RmsFrames<1>::Run(m, r);
        break;
    case 2:
        RmsFrames<2>::Run(m, r);
        break;
    case 4:
        RmsFrames<4>::Run(m, r);
        break;
    case 6:
        RmsFrames<6>::Run(m, r);
        break;
    default:
        RmsFrames<0>::Run(m, r);
        break;
    }
}

double IRMSMeter::GetRMS(const IRMSMeter& m) noexcept {
    const double offset = Relaxed(m.rmsOffset);
    // LevelFromMeanSquare subtracts 0.691, which is added back after the rounding: a mean square
    // of 0.01 gives -20.691, then -20.7, then -20.009. The plain ring gives -20.0 for it.
    if (m.loudnessMode.load(std::memory_order_relaxed) != 0)
        return RoundToTenth(LevelFromMeanSquare(Relaxed(m.longWindow.currentMean))) +
               kLoudnessOffset + offset;
    return RoundToTenth(DbFromMeanSquare(Relaxed(m.currentBlockMean))) + offset;
}

double IRMSMeter::GetRMSMax(const IRMSMeter& m) noexcept {
    const double offset = Relaxed(m.rmsOffset);
    if (m.loudnessMode.load(std::memory_order_relaxed) != 0)
        return RoundToTenth(LevelFromMeanSquare(Relaxed(m.longWindow.maximumMean))) +
               kLoudnessOffset + offset;
    return RoundToTenth(DbFromMeanSquare(Relaxed(m.maximumBlockMean))) + offset;
}

namespace {

// The long-term level before the offset; the loudness mode is always rounded.
double LongTermLevel(const IRMSMeter& m, bool rounded) noexcept {
    // The loudness mode reads the integrator's result; otherwise the level comes from the mean of
    // all frames since the reset, including silent ones.
    if (m.loudnessMode.load(std::memory_order_relaxed) != 0)
        return RoundToTenth(Relaxed(m.integrator.integratedLevel)) + kLoudnessOffset;
    const double level = DbFromMeanSquare(Relaxed(m.longTermMean));
    return rounded ? RoundToTenth(level) : level;
}

} // namespace

double IRMSMeter::GetIntegrated(const IRMSMeter& m, uint8_t rounded) noexcept {
    return LongTermLevel(m, rounded != 0) + Relaxed(m.rmsOffset);
}

double IRMSMeter::GetPeakMax(const IRMSMeter& m) noexcept {
    // The whole detector array is passed, whatever channels are selected now.
    return RoundToTenth(GetTruePeakMax(m.truePeak)) + Relaxed(m.peakOffset);
}

double IRMSMeter::GetSamplePeakMax(const IRMSMeter& m) noexcept {
    return RoundToTenth(DbFromAmplitude(Relaxed(m.peakMaximum))) + Relaxed(m.peakOffset);
}

double IRMSMeter::GetCrest(const IRMSMeter& m) noexcept {
    if (GetIntegrated(m, 1) <= kSilenceDb)
        return 0.0;
    const double peakDb = DbFromAmplitude(Relaxed(m.peakMaximum)) + Relaxed(m.peakOffset);
    const double integratedDb = LongTermLevel(m, false) + Relaxed(m.rmsOffset);
    // Outside the loudness mode the rounding happens once, on the difference: -3.04 against -20.06
    // gives 17.0, while rounding both first would give 17.1.
    return RoundToTenth(peakDb - integratedDb);
}
