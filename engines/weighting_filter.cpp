#include "engines/weighting_filter.h"

#include "engines/finite_sample.h"

#include <cmath>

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
