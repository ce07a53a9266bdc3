#pragma once

#include <cstddef>
#include <cstdint>

// Speech detector: decides whether the last few seconds of a mono signal are speech.
//
// A C-style module working on one state block that the caller allocates and owns:
//   int32_t inputsPerPass = 0;
//   if (SpeechDetectorGetMemSize(rate, &inputsPerPass) > 0) {
//       auto* d = static_cast<SpeechDetector*>(std::malloc(SpeechDetectorBlockSize(rate, n)));
//       SpeechDetectorInit(d, rate, n);
//       int32_t decision = SpeechDetectorProcess(d, samples, count); // count <= n
//   }
// The input (32000, 44100 or 48000 Hz, full scale 1.0) is resampled to 16 kHz and cut into
// passes of 1024 samples; every pass adds measurements to the rings below and every eighth
// pass the classifier (speech_classifier.h) updates the decision. All arithmetic is single
// precision. Nothing allocates after the caller's block.

inline constexpr int32_t kSpeechPassLength = 1024; // 16 kHz samples per pass (64 ms)
inline constexpr int32_t kSpeechSlopeFrame = 512;  // two slope frames per pass
inline constexpr int32_t kSpeechSubFrame = 256;    // four sub-frames per pass
inline constexpr int32_t kSpeechPassesPerDecision = 8;
inline constexpr int32_t kSpeechFirstPassCounter = -24; // first classification after 32 passes
inline constexpr int32_t kSpeechFeatureCount = 7;

// Rings are filled in slot order; the slot at the position is the oldest value.
struct SpeechSlopePart {
    float slopeRing[64];
    int32_t slopePosition;
    float peakRing[16];
    int32_t peakPosition;
    float real[512];
    float imag[512];
};

struct SpeechDecisionRing {
    float scores[4]; // scores of the last four classifications
    int32_t position;
};

struct SpeechEnergyPeriodicityPart {
    float energyRing[128];
    int32_t position;
    float history[128]; // the 128 sub-frame energies before the ring's oldest one
    float real[512];
    float imag[512];
};

struct SpeechEnergyRing {
    float ring[128];
    int32_t position;
};

struct SpeechVariancePart {
    float ring[128];
    int32_t position;
    float previous[128]; // autocorrelation of the previous classification
    float before[128];   // autocorrelation of the classification before that
    float real[256];
    float imag[256];
};

struct SpeechFluxPart {
    float ring[32];
    int32_t position;
    float previous[512]; // magnitude spectrum of the previous pass
    float real[1024];
    float imag[1024];
};

struct SpeechCrossingPartA {
    float ring[128];
    int32_t position;
    int32_t signState; // 1 after a negative sample, 0 after a positive one
    float sorted[128]; // scratch of the median ratio
};

struct SpeechCrossingPartB {
    float ring[128];
    int32_t position;
    int32_t signState;
};

// Polyphase FIR from the input rate to 16 kHz (interpolation L, decimation M). Followed in
// the block by its ring of ringSlots floats.
struct SpeechResampler {
    int32_t interpolation;
    int32_t decimation;
    int32_t outputsPerPass;
    int32_t inputsPerPass;
    int32_t taps;
    int32_t ringSlots;
    int32_t ringMask;
    int32_t phase;
    int32_t writePosition;
    int32_t pendingFlag; // one input left over from the previous pass waits in pendingSample
    const float* table;  // taps coefficients, a low-pass prototype at L x input rate
    float* ring;
    float pendingSample;
    int32_t primed;
    // Without interpolation (L = 1): room for the taps - 1 samples before a pass and the pass's
    // inputs, split into M streams of every M-th sample, so that neighbouring outputs read
    // neighbouring samples. nullptr where L > 1.
    float* streams;
};

// Input FIFO; followed in the block by its capacity floats of data.
struct SpeechFifo {
    float* data;
    int32_t capacity; // 2 x max(block size, inputs per pass)
    int32_t writePosition;
    int32_t readPosition;
};

// The header of the state block; the parts follow it inside the same allocation.
struct SpeechDetector {
    SpeechSlopePart* slope;
    SpeechEnergyPeriodicityPart* energyPeriodicity;
    SpeechEnergyRing* energy;
    SpeechVariancePart* variance;
    SpeechFluxPart* flux;
    SpeechCrossingPartA* crossingA;
    SpeechCrossingPartB* crossingB;
    SpeechFifo* fifo;
    SpeechDecisionRing* decisions;
    SpeechResampler* resampler;
    float features[kSpeechFeatureCount]; // F0 .. F6 of the last classification
    float* staging;                      // inputs per pass floats: the inputs of one pass
    float* output;                       // 1024 floats: the 16 kHz samples of one pass
    int32_t passCounter;                 // the classification runs when it reaches 8
    float* input;                        // block-size floats: the scaled samples of one call
    int32_t decision;                    // -1 none yet, 0 no speech, 1 speech
};

// Byte size of the resampler part (its fields and ring) for the rate, storing the inputs per
// pass into *inputsPerPass. 0 for a rate other than 32000, 44100 or 48000, leaving
// *inputsPerPass untouched.
int32_t SpeechDetectorGetMemSize(int32_t sampleRate, int32_t* inputsPerPass);

// Byte size of the whole state block for the rate and the largest count one
// SpeechDetectorProcess call will pass; 0 for an unsupported rate or a block size below 1.
std::size_t SpeechDetectorBlockSize(int32_t sampleRate, int32_t blockSize);

// Lays out a block of at least SpeechDetectorBlockSize bytes and sets every initial value.
// Always returns 0. The rate must be one that SpeechDetectorBlockSize accepts.
int32_t SpeechDetectorInit(SpeechDetector* state, int32_t sampleRate, int32_t blockSize);

// Feeds count samples (count <= the block size given to Init; 0 only runs pending passes) and
// returns the decision after the call: -1 none yet, 0 no speech, 1 speech.
int32_t SpeechDetectorProcess(SpeechDetector* state, const float* samples, int32_t count);

// In-place forward transform X[k] = sum x[t] e^(-2 pi i t k / n) for n = 256, 512 or 1024;
// returns 0. Any other n returns -1 and leaves the arrays untouched.
int32_t SpeechDetectorFFT(float* re, float* im, int32_t n);

// Appends the spectral slope of a 512-sample frame (16-bit scale) to the slope ring.
void SpeechDetectorFrameSlope(SpeechSlopePart* part, const float* frame);

// Appends the spectral flux of a 1024-sample pass against the previous pass to the flux ring.
void SpeechDetectorFlux(SpeechFluxPart* part, const float* pass);
