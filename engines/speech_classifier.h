#pragma once

#include "engines/speech_detector.h"

#include <cstdint>

// Classification step of the speech detector: reduces the detector's rings to seven features,
// scores them with weighted decision stumps and updates the decision from the last four scores.

struct SpeechStump {
    int32_t feature; // index into F0 .. F6
    float threshold;
    float polarity; // +1: above the threshold speaks for speech, -1: against it
    float weight;
};

inline constexpr int32_t kSpeechStumpCount = 20;

// Evaluated in this order.
inline constexpr SpeechStump kSpeechStumps[kSpeechStumpCount] = {
    {0, 5.694554f, 1.0f, 1.123807f},  {3, 1.44407f, 1.0f, 0.765697f},
    {4, 0.844887f, -1.0f, 0.412701f}, {0, 5.807882f, 1.0f, 0.42657f},
    {6, 0.24544f, -1.0f, 0.458908f},  {5, 0.200922f, -1.0f, 0.32631f},
    {5, 0.196127f, -1.0f, 0.292287f}, {0, 5.82425f, 1.0f, 0.306604f},
    {4, 0.862523f, -1.0f, 0.262362f}, {1, -10.885657f, 1.0f, 0.14712f},
    {2, 6.042284f, 1.0f, 0.084314f},  {0, 5.820881f, 1.0f, 0.077929f},
    {5, 0.194203f, -1.0f, 0.046505f}, {2, 5.974709f, 1.0f, 0.101153f},
    {0, 5.818805f, 1.0f, 0.023984f},  {5, 0.194148f, -1.0f, 0.014321f},
    {4, 0.866923f, -1.0f, 0.045337f}, {5, 0.194921f, -1.0f, 0.022334f},
    {0, 5.820068f, 1.0f, 0.015777f},  {4, 0.868066f, -1.0f, 0.01912f},
};

// F6: peak of the autocorrelation of the last 256 sub-frame energies (lags 30 to 255) over
// its value at lag 0. Moves the energy history on by the 32 oldest ring values.
float SpeechDetectorEnergyPeriodicity(SpeechEnergyPeriodicityPart* part);

// F5: peak of the autocorrelation of the sub-frame variances (lags 10 to 127), smoothed with
// the two previous classifications', over its value at lag 0.
float SpeechDetectorVariancePeriodicity(SpeechVariancePart* part);

// F4: median over mean of the zero-crossing counts.
float SpeechDetectorMedianRatio(SpeechCrossingPartA* part);

// F3: skewness of the zero-crossing counts.
float SpeechDetectorSkewness(SpeechCrossingPartB* part);

// Sum of the stumps' weighted votes for the features; a feature equal to a threshold, or not a
// number, counts as above it.
float SpeechDetectorScore(const float* features);

// Computes F0 .. F6 into the header, adds the score to the decision ring and sets the decision:
// 1 when the last four scores sum to 0 or more (or to not a number), else 0.
void SpeechDetectorClassify(SpeechDetector* state);
