#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "engines/envelope_follower.h"
#include "engines/gated_integrator.h"
#include "engines/peak_ballistics.h"
#include "engines/rms_window.h"
#include "engines/true_peak_detector.h"

// The engine of the RMS measurement type. Per sample it combines the weighted channels that the
// channel configuration selects into one power ("SUM", or averaged for "AES17" and "AVG") and
// keeps a sliding window with its maximum and a long-term mean since the reset, plus the
// sample-peak and true-peak maxima and the six channel strips. With the "Leq(M)" weighting it
// switches to a loudness mode fed by two IRMSWindow windows and a long-term integrator.
//
// Per sample while RMS is the active type the plug-in calls ProcessBallistics; while the
// measurement runs it then calls ProcessPeak, runs the six samples through the six
// IWeightingFilter banks and calls Process with the filtered samples. The read-outs are for the
// idle thread: the fields they use are atomic. A sample that is not finite is measured as 0.
struct IRMSMeter {
    static constexpr int32_t kChannels = 6;

    // "RMS Channel Config" values.
    static constexpr int32_t kStereo = 0;
    static constexpr int32_t kLeft = 1;
    static constexpr int32_t kRight = 2;
    static constexpr int32_t kFourChannels = 3;
    static constexpr int32_t kSixChannels = 4;

    // "RMS Meter Mode" values.
    static constexpr int32_t kSum = 0;
    static constexpr int32_t kAes17 = 1;
    static constexpr int32_t kAvg = 2;

    // Weighting classes passed to Process: they choose the power weights of channels 3 to 5.
    static constexpr int32_t kClassOther = 0;
    static constexpr int32_t kClassBs1770 = 1;
    static constexpr int32_t kClassLeqM = 2;

    static constexpr double kAes17OffsetDb = 3.0103; // a sine's RMS reads as its peak level
    static constexpr double kAes17WindowMs = 600.0;
    static constexpr int32_t kBlockCapacity = 36000; // one hour of 100 ms blocks

    double fs = 0.0;
    std::vector<double> ring;  // capacity combined powers, sized in Init
    int32_t capacity = 1;      // the longest window in samples
    int32_t position = 0;      // next ring slot, 0 .. w - 1
    int32_t full = 0;          // 1 once the window has wrapped
    int32_t blockComplete = 0; // 1 during the push that completed a block
    int32_t blockCounter = 0;  // pushes since the last block
    double runningSum = 0.0;   // sum of the last w powers
    double leavingValue = 0.0; // the entry the last push overwrote
    std::atomic<double> currentBlockMean{0.0};
    std::atomic<double> maximumBlockMean{0.0};
    double total = 0.0;     // sum of all powers since the reset
    int64_t totalCount = 0; // pushes since the reset (64 bits: 32 would wrap after 12 h at 48 kHz)
    std::atomic<double> longTermMean{0.0};
    double peak = 0.0;                    // largest |x| of the selected channels, last sample
    std::atomic<double> peakMaximum{0.0}; // the "Peak Max" read-out, linear
    double minimumMs = 10.0;
    double maximumMs = 10000.0;
    double windowMs = 10.0;
    int32_t w = 1; // window in samples
    double overlap = 0.75;
    std::atomic<double> rmsOffset{0.0};  // added to every RMS read-out: 0, or 3.0103 in "AES17"
    std::atomic<double> peakOffset{0.0}; // added to the peak read-outs: always 0
    std::atomic<int32_t> mode{kSum};
    ITruePeakDetector truePeak[kChannels];
    IPeakBallistics ballistics[kChannels];
    IEnvelopeFollower clip[kChannels];
    IRMSWindow momentary;        // 200 ms (loudness mode)
    IRMSWindow longWindow;       // the current window length (3000 ms until SetWindow)
    IGatedIntegrator integrator; // long-term loudness mode level; gates at -144 keep every block
    double smoothingAttack = 0.0;
    double smoothingRelease = 0.0; // per 100 ms block
    double smoothedValue = 0.0;
    std::atomic<uint8_t> loudnessMode{0}; // 1 while the weighting is "Leq(M)"

    // Allocates the ring for maximumMs (and the windows and the integrator), sets up the peak
    // parts for fs and resets. The window starts at minimumMs. The plug-in passes 10, 10000.
    static void Init(IRMSMeter& m, double minimumMs, double maximumMs, double fs);
    // Empties every measurement; window, mode and offsets stay.
    static void Reset(IRMSMeter& m) noexcept;
    // Changes the window and resets, unless ms is the current window or outside minimum ..
    // maximum, in which case nothing changes. Reallocates the long window: not for the audio
    // thread.
    static void SetWindow(IRMSMeter& m, double ms);
    // The plug-in's settings step (creation and parameter changes): stores the mode, sets the
    // window and the offsets; "AES17" adds 3.0103 dB and always measures over 600 ms.
    static void ApplySettings(IRMSMeter& m, int32_t meterMode, double windowMs);

    // One sample of the six weighted channels.
    static void Process(IRMSMeter& m, double w0, double w1, double w2, double w3, double w4,
                        double w5, int32_t channelConfig, int32_t weightingClass,
                        uint8_t loudness) noexcept;
    // Sample-peak maximum and, when truePeak is not 0.0, the true-peak detectors.
    static void ProcessPeak(IRMSMeter& m, double x0, double x1, double x2, double x3, double x4,
                            double x5, double truePeak, int32_t channelConfig) noexcept;
    // The channel strips: peak ballistics and clip lights of the selected channels.
    static void ProcessBallistics(IRMSMeter& m, double x0, double x1, double x2, double x3,
                                  double x4, double x5, int32_t channelConfig) noexcept;
    // A run of frames, with the same results as ProcessBallistics for every frame in turn and,
    // while run is not 0, ProcessPeak and Process after it. inputs[c] and weighted[c] hold
    // channel c's samples and its weighting bank's outputs; only the selected channels' are
    // read.
    static void ProcessFrames(IRMSMeter& m, const double* const* inputs,
                              const double* const* weighted, int32_t frames, int32_t channelConfig,
                              int32_t weightingClass, uint8_t loudness, double truePeak,
                              int32_t run) noexcept;

    // Read-outs in dB, rounded to 0.1 before the offset is added ("Leq(M)" also adds 0.691 after
    // the rounding, so those read-outs keep its last digits).
    static double GetRMS(const IRMSMeter& m) noexcept;
    static double GetRMSMax(const IRMSMeter& m) noexcept;
    static double GetIntegrated(const IRMSMeter& m, uint8_t rounded) noexcept;
    static double GetPeakMax(const IRMSMeter& m) noexcept;       // true-peak maximum
    static double GetSamplePeakMax(const IRMSMeter& m) noexcept; // "Peak Max"
    static double GetCrest(const IRMSMeter& m) noexcept;
};

// Weighting class of a "RMS Weighting Filer Mode" value (IWeightingFilter type) for Process.
inline int32_t RmsWeightingClass(int32_t weightingType) noexcept {
    return weightingType == 1
               ? IRMSMeter::kClassBs1770
               : (weightingType == 5 ? IRMSMeter::kClassLeqM : IRMSMeter::kClassOther);
}
