#pragma once

#include <atomic>
#include <cstdint>

// Estimates the inter-sample peak of one channel by polyphase oversampling with a 48-tap
// interpolation filter: 4x up to 48 kHz, 2x up to 96 kHz, none above.
struct ITruePeakDetector {
    static constexpr int32_t kTapCount = 48;
    // Both prototypes are symmetric; entry 4k + p of the 4x table is coefficient k of phase p.
    static const double kTable4x[kTapCount];
    static const double kTable2x[kTapCount];

    const double* taps = nullptr; // the table in use, nullptr without oversampling
    double tapSum = 1.0;          // sum of the table in use (1 without oversampling)
    double gain = 1.0;            // 1 / tapSum
    int32_t factor = 1;           // oversampling factor L: 4, 2 or 1
    int32_t tapCount = kTapCount;
    int32_t position = 0; // newest slot of the history
    // The last 48 / L scaled inputs, newest first from `position`, stored twice so that the
    // window is always one contiguous run.
    double history[kTapCount] = {}; // 2 x at most 24 inputs
    // Coefficients regrouped per delay: phaseTaps[j * L + p] multiplies the input j samples ago
    // in phase p, so all phases of one delay sit side by side.
    double phaseTaps[kTapCount] = {};
    double output = 0.0;                 // linear value of the last Process call
    std::atomic<double> runningMax{0.0}; // largest output since the last reset; read by displays
    double factorAsDouble = 1.0;         // L, the input scale

    // Chooses factor and table for the sample rate (Hz) and resets.
    static void Init(ITruePeakDetector& d, double sampleRate) noexcept;
    static void Reset(ITruePeakDetector& d) noexcept;
    // Runs one input sample (full scale 1.0); read `output` afterwards.
    static void Process(ITruePeakDetector& d, double x) noexcept;
};

// The largest running maximum of six detectors in dB, -144 when none measured anything.
double GetTruePeakMax(const ITruePeakDetector (&detectors)[6]) noexcept;
